// Setting the debug level in the text of a configuration file.
#include "DemoConfigText.h"

#include <cctype>
#include <cstddef>
#include <vector>

#include "QarnDayFile.h"

namespace {
// sLine without the spaces and tabs at either end.
std::string Trimmed(const std::string& sLine)
{
    const std::size_t nFirst = sLine.find_first_not_of(" \t");
    if (nFirst == std::string::npos) {
        return {};
    }
    return sLine.substr(nFirst, sLine.find_last_not_of(" \t") - nFirst + 1);
}

bool SameIgnoringCase(const std::string& sText, const char* pcWord)
{
    std::size_t n = 0;
    for (; n < sText.size() && pcWord[n] != '\0'; ++n) {
        if (std::tolower(static_cast<unsigned char>(sText[n])) !=
            std::tolower(static_cast<unsigned char>(pcWord[n]))) {
            return false;
        }
    }
    return n == sText.size() && pcWord[n] == '\0';
}

// One line of the file: its text without the spaces at either end, and its line end.
struct CConfigLine
{
    std::string sWhole;
    std::string sText;
    std::string sEnd;
};

// The lines of sText; the last one may have no line end.
std::vector<CConfigLine> SplitLines(const std::string& sText)
{
    std::vector<CConfigLine> vLines;
    std::size_t nStart = 0;
    while (nStart < sText.size()) {
        const std::size_t nFeed = sText.find('\n', nStart);
        const std::size_t nEnd = nFeed == std::string::npos ? sText.size() : nFeed + 1;
        CConfigLine line;
        line.sWhole = sText.substr(nStart, nEnd - nStart);
        std::size_t nBody = line.sWhole.size();
        while (nBody > 0 && (line.sWhole[nBody - 1] == '\n' || line.sWhole[nBody - 1] == '\r')) {
            --nBody;
        }
        line.sEnd = line.sWhole.substr(nBody);
        line.sText = Trimmed(line.sWhole.substr(0, nBody));
        vLines.push_back(line);
        nStart = nEnd;
    }
    return vLines;
}

// Whether the line is a section header, and then whether it is the [General] one.
bool IsHeader(const CConfigLine& line, bool* pbGeneral)
{
    const std::string& sLine = line.sText;
    if (sLine.size() < 2 || sLine.front() != '[' || sLine.back() != ']') {
        return false;
    }
    *pbGeneral = SameIgnoringCase(Trimmed(sLine.substr(1, sLine.size() - 2)), QARN_CONFIG_SECTION);
    return true;
}

bool IsDebugLevel(const CConfigLine& line)
{
    const std::size_t nEquals = line.sText.find('=');
    return nEquals != std::string::npos &&
           SameIgnoringCase(Trimmed(line.sText.substr(0, nEquals)), QARN_CONFIG_DEBUG_LEVEL_KEY);
}
}  // namespace

std::string SetDebugLevelInConfig(const std::string& sText, int nLevel)
{
    const std::string sSetting =
        std::string(QARN_CONFIG_DEBUG_LEVEL_KEY) + "=" + std::to_string(nLevel);
    const std::vector<CConfigLine> vLines = SplitLines(sText);
    // Whether [General] has the key already: its lines then get the new value where they are.
    bool bHasKey = false;
    bool bInGeneral = false;
    for (const CConfigLine& line : vLines) {
        if (!IsHeader(line, &bInGeneral)) {
            bHasKey = bHasKey || (bInGeneral && IsDebugLevel(line));
        }
    }
    std::string sResult;
    bool bSet = false;
    bInGeneral = false;
    for (const CConfigLine& line : vLines) {
        if (IsHeader(line, &bInGeneral)) {
            sResult += line.sWhole;
            if (bInGeneral && !bHasKey && !bSet) {
                sResult += (line.sEnd.empty() ? "\n" : "") + sSetting +
                           (line.sEnd.empty() ? "\n" : line.sEnd);
                bSet = true;
            }
        } else if (bInGeneral && IsDebugLevel(line)) {
            sResult += sSetting + (line.sEnd.empty() ? "\n" : line.sEnd);
            bSet = true;
        } else {
            sResult += line.sWhole;
        }
    }
    if (!bSet) {
        if (!sResult.empty() && sResult.back() != '\n') {
            sResult += '\n';
        }
        sResult += "[" + std::string(QARN_CONFIG_SECTION) + "]\n" + sSetting + "\n";
    }
    return sResult;
}
