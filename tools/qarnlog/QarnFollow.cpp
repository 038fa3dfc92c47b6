// qarnlog list --follow: the records that the writer inserts after the first reading.
#include <cstring>
#include <memory>
#include <vector>

#include "QarnListRun.h"
#include "QarnToolPrint.h"

bool CQarn_ListRun::ReadAddedRecords()
{
    if (m_bRecreated) {
        return false;  // the name came anew: the whole file, whatever its inode says
    }
    const int nRead = m_parser.ReadAdded();
    if (nRead == QARN_PARSER_PARSE_FAILED) {
        return true;  // locked or unreadable for now: the next change tries again
    }
    if (nRead != QARN_PARSER_OK) {
        return false;  // replaced, cut or rewritten, or never read whole: read it whole
    }
    // One record buffer for all of them: a LogElement is over 4 KB.
    auto pElement = std::make_unique<LogElement>();
    int nEnd = 0;
    while ((nEnd = m_parser.GetLogElement(*pElement)) == 0) {
        PrintRecord(QarnToolRecordOf(*pElement));
        ++m_nPrinted;
    }
    m_parser.ReleaseDocument();
    QarnFlush(m_pOut);
    if (nEnd > 0) {
        QarnPrintF(m_pErr, "Error getting log element (error %d)\n", nEnd);
    }
    return true;
}

void CQarn_ListRun::ReadNewRecords()
{
    // Only what was inserted since the last reading, when the file is still the one read.
    if (ReadAddedRecords()) {
        return;
    }
    for (int nAttempt = 0; nAttempt < READ_ATTEMPTS; ++nAttempt) {
        const CQarn_FileIdentity identity = QarnFileIdentityOf(m_rOptions.sFile);
        if (!identity.bKnown) {
            return;  // gone for now: its directory tells when it is back
        }
        // A new file (the writer replaced last month's) is printed from its first record.
        const bool bSameFile = identity == m_identity && !(m_bRecreated && !identity.bBirthKnown);
        const std::size_t nSkip = bSameFile ? m_nPrinted : 0;
        std::vector<CQarn_ToolRecord> fresh;
        const CQarn_ReadOutcome outcome = QarnReadDayFile(
            m_parser, m_rOptions.sFile, m_lTypeFilter, m_rOptions.sDate, nSkip,
            [&fresh](const LogElement& st) { fresh.push_back(QarnToolRecordOf(st)); });
        if (QarnFileIdentityOf(m_rOptions.sFile) != identity) {
            continue;  // replaced while it was read: read the new one
        }
        if (outcome.nOpen != 0) {
            return;  // caught between creation and its first record: the next change serves
        }
        for (const CQarn_ToolRecord& rRecord : fresh) {
            PrintRecord(rRecord);
        }
        QarnFlush(m_pOut);
        m_identity = identity;
        m_bRecreated = false;
        m_nPrinted = outcome.nRecords;  // fewer than before if the file was cut
        if (outcome.nEnd > 0) {
            QarnPrintF(m_pErr, "Error getting log element (error %d)\n", outcome.nEnd);
        }
        return;
    }
}

int CQarn_ListRun::Follow(CQarn_FileWatch& rWatch)
{
    while (true) {
        switch (rWatch.Wait()) {
            case CQarn_FileWatch::CHANGED:
                m_bRecreated = rWatch.TakeRecreated() || m_bRecreated;
                ReadNewRecords();
                break;
            case CQarn_FileWatch::STOPPED:
                if (!m_rOptions.bJson) {
                    QarnPrint(m_pOut, m_tally.StatusLine() + "\n");
                }
                QarnFlush(m_pOut);
                return QARN_EXIT_OK;
            case CQarn_FileWatch::FAILED:
                QarnPrintF(m_pErr, "qarnlog: waiting for %s failed: %s\n", m_rOptions.sFile.c_str(),
                           std::strerror(rWatch.Error()));
                return QARN_EXIT_FAILURE;
        }
    }
}
