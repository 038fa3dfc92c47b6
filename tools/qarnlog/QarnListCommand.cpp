// qarnlog list: the first reading of the day file, its rows or JSON lines, the status line.
#include "QarnListCommand.h"

#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "QarnListRun.h"
#include "QarnMergedList.h"
#include "QarnReadableFile.h"
#include "QarnToolPrint.h"

CQarn_ListRun::CQarn_ListRun(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
    : m_rOptions(rOptions),
      m_pOut(pOut),
      m_pErr(pErr),
      m_lTypeFilter(QarnToolFilterWord(rOptions)),
      m_table(QarnOutputWidth(pOut)),
      m_nPrinted(0),
      m_bRecreated(false)
{
}

int CQarn_ListRun::ReportOpenFailure(int nOpen)
{
    QarnPrintF(m_pErr, "Error opening log file (error %d)\n", nOpen);
    if (m_rOptions.sFile.empty()) {
        QarnPrintF(m_pErr, "qarnlog: the file name is empty\n");
    } else {
        // Why, from the failed Open's own words as the parser logged them.
        QarnPrint(m_pErr, QarnOpenFailureLine(m_rOptions.sFile, m_parser.GetLastFailureText()));
    }
    return QARN_EXIT_FAILURE;
}

// A document whose elements were all passed over, none of them a record: not a day file. With
// filters, the records they hid count too, so the file is read once more without them.
bool CQarn_ListRun::IsNotADayFile(const CQarn_ReadOutcome& rOutcome)
{
    if (rOutcome.nPassedOver == 0 || rOutcome.nRecords > 0) {
        return false;
    }
    if (m_lTypeFilter == 0 && m_rOptions.sDate.empty()) {
        return true;
    }
    const CQarn_ReadOutcome all =
        QarnReadDayFile(m_parser, m_rOptions.sFile, 0, "", 0, [](const LogElement&) {});
    return all.nOpen == 0 && all.nRecords == 0;
}

void CQarn_ListRun::PrintRecord(const CQarn_ToolRecord& rRecord)
{
    m_tally.Add(rRecord.nCategory);
    if (m_rOptions.bJson) {
        QarnPrint(m_pOut, QarnJsonRecord(rRecord) + "\n");
    } else {
        QarnPrint(m_pOut, m_table.Rows(rRecord));
    }
}

void CQarn_ListRun::PrintReadyRecords(const std::vector<CQarn_ToolRecord>& records,
                                      const std::vector<CQarn_TableWidths>& widths)
{
    // The rows go out a few hundred kilobytes at a time.
    constexpr std::size_t OUTPUT_CHUNK = std::size_t{256} << 10;
    std::string sOut;
    sOut.reserve(2 * OUTPUT_CHUNK);
    const auto PrintAt = [&](std::size_t i) {
        m_tally.Add(records[i].nCategory);
        m_table.AppendRows(records[i], widths[i], sOut);
        if (sOut.size() >= OUTPUT_CHUNK) {
            QarnPrint(m_pOut, sOut);
            sOut.clear();
        }
    };
    if (m_rOptions.bOldestFirst) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            PrintAt(i);
        }
    } else {
        for (std::size_t i = records.size(); i-- > 0;) {
            PrintAt(i);
        }
    }
    QarnPrint(m_pOut, sOut);
}

int CQarn_ListRun::Run()
{
    if (m_rOptions.bJson && std::setlocale(LC_CTYPE, QARN_UTF8_LOCALE) == nullptr) {
        QarnPrintF(m_pErr, "qarnlog: the locale %s is missing: texts keep the locale's code set\n",
                   QARN_UTF8_LOCALE);
    }
    // A file that cannot be read at all is the system's failure, told as such, and a FIFO or a
    // device never reaches the parser; the parser judges the rest.
    const std::string sUnreadable = QarnUnreadableReason(m_rOptions.sFile);
    if (!sUnreadable.empty()) {
        QarnPrintF(m_pErr, "qarnlog: %s: %s\n", m_rOptions.sFile.c_str(), sUnreadable.c_str());
        return QARN_EXIT_FAILURE;
    }
    // Watching starts before the first reading, so that no record written meanwhile is missed.
    std::unique_ptr<CQarn_FileWatch> pWatch;
    if (m_rOptions.bFollow) {
        pWatch = std::make_unique<CQarn_FileWatch>();
        const int nWatch = pWatch->Start(m_rOptions.sFile);
        if (nWatch != 0) {
            QarnPrintF(m_pErr, "qarnlog: %s cannot be watched: %s\n", m_rOptions.sFile.c_str(),
                       std::strerror(nWatch));
            return QARN_EXIT_FAILURE;
        }
    }

    std::vector<CQarn_ToolRecord> records;
    const CQarn_ReadOutcome outcome = ReadWholeFile(records);
    if (outcome.nOpen != 0) {
        return ReportOpenFailure(outcome.nOpen);
    }
    if (IsNotADayFile(outcome)) {
        QarnPrintF(m_pErr,
                   "qarnlog: %s is not a day file: none of its %zu elements is a log record\n",
                   m_rOptions.sFile.c_str(), outcome.nPassedOver);
        return QARN_EXIT_FAILURE;
    }

    if (pWatch) {
        // From here on an interruption ends the following with the counts, not the process.
        const int nSignals = pWatch->CatchStopSignals();
        if (nSignals != 0) {
            QarnPrintF(m_pErr, "qarnlog: cannot wait for signals: %s\n", std::strerror(nSignals));
            return QARN_EXIT_FAILURE;
        }
    }
    PrintFirstRecords(records);
    records = std::vector<CQarn_ToolRecord>();  // what follows needs them no more
    if (outcome.nEnd > 0) {
        QarnPrintF(m_pErr, "Error getting log element (error %d)\n", outcome.nEnd);
        return QARN_EXIT_FAILURE;
    }
    if (outcome.nPassedOver > 0) {
        QarnPrintF(m_pErr, "qarnlog: %s: %zu elements that are not log records were passed over\n",
                   m_rOptions.sFile.c_str(), outcome.nPassedOver);
    }
    if (outcome.llDamageLine > 0) {
        QarnPrintF(m_pErr,
                   "qarnlog: %s is damaged at line %llu, column %llu: only the records before "
                   "the damage were listed\n",
                   m_rOptions.sFile.c_str(), outcome.llDamageLine, outcome.llDamageColumn);
    }
    return pWatch ? Follow(*pWatch) : QARN_EXIT_OK;
}

CQarn_ReadOutcome CQarn_ListRun::ReadWholeFile(std::vector<CQarn_ToolRecord>& rRecords)
{
    CQarn_ReadOutcome outcome;
    for (int nAttempt = 0; nAttempt < READ_ATTEMPTS; ++nAttempt) {
        rRecords.clear();
        m_identity = QarnFileIdentityOf(m_rOptions.sFile);
        outcome = QarnReadDayFile(
            m_parser, m_rOptions.sFile, m_lTypeFilter, m_rOptions.sDate, 0,
            [&rRecords](const LogElement& st) { rRecords.push_back(QarnToolRecordOf(st)); },
            m_rOptions.bBeforeDamage);
        if (QarnFileIdentityOf(m_rOptions.sFile) == m_identity) {
            break;  // else replaced while it was read: read the new one
        }
    }
    return outcome;
}

void CQarn_ListRun::PrintFirstRecords(std::vector<CQarn_ToolRecord>& records)
{
    if (!m_rOptions.bJson) {
        // One pass over the texts makes them terminal lines and measures them for the columns.
        std::vector<CQarn_TableWidths> widths;
        widths.reserve(records.size());
        for (CQarn_ToolRecord& rRecord : records) {
            widths.push_back(m_table.Measure(rRecord));
        }
        m_table.SetOpenEnded(m_rOptions.bFollow);
        if (!records.empty() || m_rOptions.bFollow) {
            QarnPrint(m_pOut, m_table.Heading());
        }
        // Records come oldest first; the viewer puts each new one at the top unless asked not to.
        PrintReadyRecords(records, widths);
        m_nPrinted = records.size();
        QarnPrint(m_pOut, m_tally.StatusLine() + "\n");
        QarnFlush(m_pOut);
        return;
    }
    // Records come oldest first; the viewer puts each new one at the top unless asked not to.
    if (m_rOptions.bOldestFirst) {
        for (const CQarn_ToolRecord& rRecord : records) {
            PrintRecord(rRecord);
        }
    } else {
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            PrintRecord(*it);
        }
    }
    m_nPrinted = records.size();
    if (!m_rOptions.bJson) {
        QarnPrint(m_pOut, m_tally.StatusLine() + "\n");
    }
    QarnFlush(m_pOut);
}

int QarnRunList(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
{
    if (rOptions.files.size() > 1 || rOptions.bDay) {
        return QarnRunMergedList(rOptions, pOut, pErr);
    }
    CQarn_ListRun run(rOptions, pOut, pErr);
    return run.Run();
}
