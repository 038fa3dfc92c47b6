// qarnlog's readings of day files through the log parser.
#include "QarnDayFileReader.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "CQarn_LogWriter.h"
#include "QarnParserCodes.h"

namespace {
constexpr const char* SCRATCH_NAME = "qarnlog";

// Removes the scratch directory of QarnOpenFailureText with the day files in it.
void RemoveScratch(const std::string& sDirectory)
{
    if (DIR* pDir = ::opendir(sDirectory.c_str())) {
        while (const struct dirent* pEntry = ::readdir(pDir)) {
            if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0) {
                static_cast<void>(::unlink((sDirectory + "/" + pEntry->d_name).c_str()));
            }
        }
        static_cast<void>(::closedir(pDir));
    }
    static_cast<void>(::rmdir(sDirectory.c_str()));
}
}  // namespace

int CQarn_ToolParser::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    if (nMsgId >= QARNLOG_PARSER_FIRST_ELEMENT_FAILURE &&
        nMsgId <= QARNLOG_PARSER_LAST_ELEMENT_FAILURE) {
        ++m_nPassedOver;
    }
    return CQarn_LogParser::GetMessageTemplate(nMsgId, pcMsgTemplate);
}

CQarn_ReadOutcome QarnReadDayFile(CQarn_ToolParser& rParser, const std::string& sFile,
                                  int lTypeFilter, const std::string& sDateFilter,
                                  std::size_t nSkip,
                                  const std::function<void(const LogElement&)>& rOnRecord)
{
    CQarn_ReadOutcome outcome;
    rParser.ResetPassedOver();
    rParser.SetFilter("date", sDateFilter.c_str());
    rParser.SetFilter("type", static_cast<long>(lTypeFilter));
    outcome.nOpen = rParser.Open(sFile.c_str());
    if (outcome.nOpen != 0) {
        rParser.ReleaseDocument();  // what a failed Open may have left
        return outcome;
    }
    // One record buffer for the whole file: a LogElement is over 4 KB.
    auto pElement = std::make_unique<LogElement>();
    while ((outcome.nEnd = rParser.GetLogElement(*pElement)) == 0) {
        if (outcome.nRecords >= nSkip) {
            rOnRecord(*pElement);
        }
        ++outcome.nRecords;
    }
    rParser.ReleaseDocument();
    outcome.nPassedOver = rParser.PassedOver();
    return outcome;
}

std::string QarnOpenFailureText(const std::string& sFile)
{
    const char* pcTemp = std::getenv("TMPDIR");
    std::string sTemplate =
        std::string(pcTemp != nullptr && *pcTemp != '\0' ? pcTemp : "/tmp") + "/qarnlog-XXXXXX";
    std::vector<char> pcDirectory(sTemplate.begin(), sTemplate.end());
    pcDirectory.push_back('\0');
    if (::mkdtemp(pcDirectory.data()) == nullptr) {
        return "";
    }
    const std::string sDirectory = pcDirectory.data();
    std::string sText;
    // The parser logs the failure with the customer bit, so it lands in the customer file.
    if (theLogWriter.SetDirectory(sDirectory.c_str()) == 0 &&
        theLogWriter.SetName(SCRATCH_NAME) == 0) {
        {
            CQarn_LogParser failing;
            failing.Open(sFile.c_str());
        }
        const std::string sLogFile = theLogWriter.GetPath();
        theLogWriter.SetDirectory("");  // nothing else goes there
        CQarn_LogParser reader;
        if (!sLogFile.empty() && reader.Open(sLogFile.c_str()) == 0) {
            auto pElement = std::make_unique<LogElement>();
            while (reader.GetLogElement(*pElement) == 0) {
                sText = pElement->pcText;
            }
        }
        reader.ReleaseDocument();
    }
    theLogWriter.SetDirectory("");
    RemoveScratch(sDirectory);
    return sText;
}
