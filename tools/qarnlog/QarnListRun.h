// The state of one run of "list": what has been printed and counted so far. Its first reading
// is in QarnListCommand.cpp, its following (--follow) in QarnFollow.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "QarnDayFileReader.h"
#include "QarnFileIdentity.h"
#include "QarnFileWatch.h"
#include "QarnToolOptions.h"
#include "QarnToolOutput.h"

class CQarn_ListRun
{
public:
    CQarn_ListRun(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr);
    CQarn_ListRun(const CQarn_ListRun&) = delete;
    CQarn_ListRun& operator=(const CQarn_ListRun&) = delete;

    // The whole command; its exit status.
    int Run();

private:
    // A file replaced while it was read is read again, a few times at most.
    static constexpr int READ_ATTEMPTS = 3;

    // The whole file, read again should it be replaced meanwhile; notes its identity.
    CQarn_ReadOutcome ReadWholeFile(std::vector<CQarn_ToolRecord>& rRecords);
    // The heading, the records in the order asked for, the status line. The table makes the
    // records' texts terminal lines in place.
    void PrintFirstRecords(std::vector<CQarn_ToolRecord>& records);
    // The rows of records that the table measured, in the order asked for, counted.
    void PrintReadyRecords(const std::vector<CQarn_ToolRecord>& records,
                           const std::vector<CQarn_TableWidths>& widths);
    int ReportOpenFailure(int nOpen);
    bool IsNotADayFile(const CQarn_ReadOutcome& rOutcome);
    void PrintRecord(const CQarn_ToolRecord& rRecord);
    // Waits for changes and prints what they bring until a stop signal; the exit status.
    int Follow(CQarn_FileWatch& rWatch);
    // Prints the records beyond those printed, or all of a new file's.
    void ReadNewRecords();
    // Prints the records inserted since the last reading, read alone; false when the file is
    // no longer the one read and must be read whole.
    bool ReadAddedRecords();

    const CQarn_ToolOptions& m_rOptions;
    std::FILE* m_pOut;
    std::FILE* m_pErr;
    int m_lTypeFilter;
    CQarn_ToolParser m_parser;
    CQarn_RecordTable m_table;
    CQarn_RecordTally m_tally;
    std::size_t m_nPrinted;  // records of the file at m_identity already printed
    CQarn_FileIdentity m_identity;
    bool m_bRecreated;  // the directory saw the file's name come anew since the last reading
};
