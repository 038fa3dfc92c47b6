// Reading a day file for qarnlog: every record through the parser, the elements it passed
// over counted, and the text of an Open that failed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "CQarn_LogParser.h"

// A log parser that also counts the record elements it passed over: every failure the parser
// logs goes through GetMessageTemplate, and ids 1005 to 1009 are the elements that are not
// records.
class CQarn_ToolParser : public CQarn_LogParser
{
public:
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;
    std::size_t PassedOver() const { return m_nPassedOver; }
    void ResetPassedOver() { m_nPassedOver = 0; }

private:
    std::size_t m_nPassedOver = 0;
};

// One reading of a day file: Open, the two filters, GetLogElement to the end, ReleaseDocument.
struct CQarn_ReadOutcome
{
    int nOpen = 0;                // the result of Open
    int nEnd = QARN_PARSER_END;   // what ended the records, or the failure's id
    std::size_t nRecords = 0;     // records that passed the filters
    std::size_t nPassedOver = 0;  // elements that are not records
    // Where the damage lies when only the records before it were read (line 0: whole file).
    unsigned long long llDamageLine = 0;
    unsigned long long llDamageColumn = 0;
};

// Reads sFile with rParser; hands every record that passes the filters to rOnRecord, from the
// record at index nSkip on (the earlier ones are only counted). With bBeforeDamage, a file that
// is not well-formed gives the records before its damage (OpenBeforeDamage).
CQarn_ReadOutcome QarnReadDayFile(CQarn_ToolParser& rParser, const std::string& sFile,
                                  int lTypeFilter, const std::string& sDateFilter,
                                  std::size_t nSkip,
                                  const std::function<void(const LogElement&)>& rOnRecord,
                                  bool bBeforeDamage = false);
