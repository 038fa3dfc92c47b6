// qarnlog's readings of day files through the log parser.
#include "QarnDayFileReader.h"

#include <memory>

// Reads one day file from start to end through the parser and reports how it went. QarnReadDayFile
// sets the filters, opens, pulls records until a nonzero result and releases the document; the
// override counts the logged failures that mark passed-over elements, and that count joins the
// outcome.
int CQarn_ToolParser::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    if (nMsgId >= QARN_PARSER_ATTRIBUTES_FAILED && nMsgId <= QARN_PARSER_NO_ATTRIBUTES) {
        ++m_nPassedOver;
    }
    return CQarn_LogParser::GetMessageTemplate(nMsgId, pcMsgTemplate);
}

CQarn_ReadOutcome QarnReadDayFile(CQarn_ToolParser& rParser, const std::string& sFile,
                                  int lTypeFilter, const std::string& sDateFilter,
                                  std::size_t nSkip,
                                  const std::function<void(const LogElement&)>& rOnRecord,
                                  bool bBeforeDamage)
{
    CQarn_ReadOutcome outcome;
    // The counter lives in the parser and outlasts a reading, so a reused parser would otherwise
    // add the previous file's count.
    rParser.ResetPassedOver();
    rParser.SetFilter("date", sDateFilter.c_str());
    rParser.SetFilter("type", static_cast<long>(lTypeFilter));
    outcome.nOpen =
        bBeforeDamage ? rParser.OpenBeforeDamage(sFile.c_str()) : rParser.Open(sFile.c_str());
    if (outcome.nOpen != 0) {
        rParser.ReleaseDocument();  // what a failed Open may have left
        return outcome;
    }
    if (bBeforeDamage) {
        outcome.llDamageLine = rParser.GetDamageLine();
        outcome.llDamageColumn = rParser.GetDamageColumn();
    }
    // One record buffer for the whole file: a LogElement is over 4 KB.
    auto pElement = std::make_unique<LogElement>();
    while ((outcome.nEnd = rParser.GetLogElement(*pElement)) == 0) {
        // With nSkip 3 and five records, indexes 3 and 4 are handed over and nRecords ends at 5.
        // The buffer is reused, so the callback must copy what it keeps.
        if (outcome.nRecords >= nSkip) {
            rOnRecord(*pElement);
        }
        ++outcome.nRecords;
    }
    rParser.ReleaseDocument();
    outcome.nPassedOver = rParser.PassedOver();
    return outcome;
}
