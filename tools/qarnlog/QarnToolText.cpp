// Terminal texts of qarnlog: display widths by the locale, control characters, wrapping.
#include "QarnToolText.h"

#include <algorithm>
#include <cwchar>

#include "QarnUtf8.h"

namespace {
constexpr std::size_t TAB_STOP = 8;

struct CharCells
{
    std::size_t nBytes;
    std::size_t nColumns;
    bool bC1Control;  // U+0080 to U+009F, such as the 8-bit CSI 0x9B that terminals obey
};

// The first character of s (not empty): its bytes and its terminal columns.
CharCells NextChar(std::string_view s)
{
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (c0 < 0x80) {
        // ASCII, the most of every record: one byte, one column in every locale
        return {1, 1, false};
    }
    std::mbstate_t stState{};
    wchar_t wc = 0;
    const std::size_t nBytes = std::mbrtowc(&wc, s.data(), s.size(), &stState);
    if (nBytes == 0 || nBytes == static_cast<std::size_t>(-1) ||
        nBytes == static_cast<std::size_t>(-2)) {
        // Not a character of this locale: a UTF-8 sequence counts as one column, any other
        // byte as one. A lone byte 0x80 to 0x9F is a C1 control to a terminal in 8-bit mode.
        const std::size_t nUtf8 = QarnUtf8SequenceLength(s);
        if (nUtf8 == 0) {
            return {1, 1, QarnIsC1Control(c0)};
        }
        return {nUtf8, 1, QarnIsC1Control(QarnUtf8CodePoint(s, nUtf8))};
    }
    // Wide characters are code points in every locale of the C library (ISO 10646), so
    // U+0080 to U+009F are the C1 controls whether they came as C2 80 in UTF-8 or as the
    // single byte 0x80 in ISO-8859-1.
    const int nWidth = wcwidth(wc);
    return {nBytes, nWidth < 0 ? 1 : static_cast<std::size_t>(nWidth),
            QarnIsC1Control(static_cast<unsigned long>(wc))};
}

bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Appends QarnTerminalLine(sLine) to rsOut; its columns.
std::size_t AppendTerminalLine(std::string_view sLine, std::string& rsOut)
{
    std::size_t nColumn = 0;
    while (!sLine.empty()) {
        const auto c = static_cast<unsigned char>(sLine[0]);
        if (IsPrintableAscii(c)) {
            // A run of printable ASCII: one column a byte, copied at once.
            std::size_t nRun = 1;
            while (nRun < sLine.size() &&
                   IsPrintableAscii(static_cast<unsigned char>(sLine[nRun]))) {
                ++nRun;
            }
            rsOut.append(sLine.data(), nRun);
            nColumn += nRun;
            sLine.remove_prefix(nRun);
            continue;
        }
        if (c == '\t') {
            const std::size_t nSpaces = TAB_STOP - nColumn % TAB_STOP;
            rsOut.append(nSpaces, ' ');
            nColumn += nSpaces;
            sLine.remove_prefix(1);
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            rsOut.push_back(' ');
            ++nColumn;
            sLine.remove_prefix(1);
            continue;
        }
        const CharCells cells = NextChar(sLine);
        if (cells.bC1Control) {
            rsOut.push_back(' ');
            ++nColumn;
        } else {
            rsOut.append(sLine.data(), cells.nBytes);
            nColumn += cells.nColumns;
        }
        sLine.remove_prefix(cells.nBytes);
    }
    return nColumn;
}

// Splits one terminal line into pieces of at most nWidth columns.
void WrapLine(std::string_view sLine, std::size_t nWidth, std::vector<std::string>& rPieces)
{
    bool bFirst = true;
    while (bFirst || !sLine.empty()) {
        if (!bFirst) {
            while (!sLine.empty() && sLine[0] == ' ') {
                sLine.remove_prefix(1);
            }
            if (sLine.empty()) {
                break;
            }
        }
        bFirst = false;
        if (nWidth == 0 || QarnDisplayWidth(sLine) <= nWidth) {
            rPieces.emplace_back(sLine);
            QarnTrimRight(rPieces.back());
            return;
        }
        std::size_t nPosition = 0;
        std::size_t nColumns = 0;
        std::size_t nBreak = 0;  // just after the last space that follows a visible character
        bool bSeenVisible = false;
        while (nPosition < sLine.size()) {
            const CharCells cells = NextChar(sLine.substr(nPosition));
            if (nColumns + cells.nColumns > nWidth) {
                break;
            }
            if (sLine[nPosition] == ' ') {
                if (bSeenVisible) {
                    nBreak = nPosition + 1;
                }
            } else {
                bSeenVisible = true;
            }
            nColumns += cells.nColumns;
            nPosition += cells.nBytes;
        }
        if (nPosition < sLine.size() && sLine[nPosition] == ' ' && bSeenVisible) {
            nBreak = nPosition;  // the words so far fill the column exactly
        }
        std::size_t nCut = nBreak > 0 ? nBreak : nPosition;
        if (nCut == 0) {
            nCut = NextChar(sLine).nBytes;  // one character wider than the column
        }
        rPieces.emplace_back(sLine.substr(0, nCut));
        QarnTrimRight(rPieces.back());
        sLine.remove_prefix(nCut);
    }
}
}  // namespace

std::size_t QarnDisplayWidth(std::string_view sText)
{
    std::size_t nColumns = 0;
    while (!sText.empty()) {
        const CharCells cells = NextChar(sText);
        nColumns += cells.nColumns;
        sText.remove_prefix(cells.nBytes);
    }
    return nColumns;
}

std::string QarnTerminalLine(std::string_view sLine)
{
    std::string sOut;
    sOut.reserve(sLine.size());
    std::size_t nColumn = 0;
    while (!sLine.empty()) {
        const auto c = static_cast<unsigned char>(sLine[0]);
        if (c == '\t') {
            const std::size_t nSpaces = TAB_STOP - nColumn % TAB_STOP;
            sOut.append(nSpaces, ' ');
            nColumn += nSpaces;
            sLine.remove_prefix(1);
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            sOut.push_back(' ');
            ++nColumn;
            sLine.remove_prefix(1);
            continue;
        }
        const CharCells cells = NextChar(sLine);
        if (cells.bC1Control) {
            sOut.push_back(' ');
            ++nColumn;
        } else {
            sOut.append(sLine.substr(0, cells.nBytes));
            nColumn += cells.nColumns;
        }
        sLine.remove_prefix(cells.nBytes);
    }
    return sOut;
}

std::size_t QarnMakeTerminalLine(std::string& rsLine)
{
    std::size_t nClean = 0;
    while (nClean < rsLine.size() && IsPrintableAscii(static_cast<unsigned char>(rsLine[nClean]))) {
        ++nClean;
    }
    if (nClean == rsLine.size()) {
        return nClean;
    }
    std::string sOut;
    sOut.reserve(rsLine.size());
    const std::size_t nColumns = AppendTerminalLine(rsLine, sOut);
    rsLine.swap(sOut);
    return nColumns;
}

std::size_t QarnMakeTerminalLines(std::string& rsText, std::size_t& rnFirst)
{
    // Printable ASCII and line feeds only: the widths are the distances between line feeds.
    std::size_t nLongest = 0;
    std::size_t nStart = 0;
    bool bFirst = true;
    std::size_t i = 0;
    for (; i < rsText.size(); ++i) {
        const auto c = static_cast<unsigned char>(rsText[i]);
        if (c == '\n') {
            nLongest = std::max(nLongest, i - nStart);
            if (bFirst) {
                rnFirst = i - nStart;
                bFirst = false;
            }
            nStart = i + 1;
        } else if (!IsPrintableAscii(c)) {
            break;
        }
    }
    if (i == rsText.size()) {
        nLongest = std::max(nLongest, i - nStart);
        if (bFirst) {
            rnFirst = i - nStart;
        }
        return nLongest;
    }
    // Something to change or to decode: every line anew.
    std::string sOut;
    sOut.reserve(rsText.size() + 8);
    std::string_view sRest(rsText);
    nLongest = 0;
    bFirst = true;
    while (true) {
        const std::size_t nEnd = sRest.find('\n');
        const std::size_t nColumns = AppendTerminalLine(sRest.substr(0, nEnd), sOut);
        nLongest = std::max(nLongest, nColumns);
        if (bFirst) {
            rnFirst = nColumns;
            bFirst = false;
        }
        if (nEnd == std::string_view::npos) {
            break;
        }
        sOut.push_back('\n');
        sRest.remove_prefix(nEnd + 1);
    }
    rsText.swap(sOut);
    return nLongest;
}

std::vector<std::string> QarnWrapText(std::string_view sText, std::size_t nWidth)
{
    std::vector<std::string> pieces;
    while (true) {
        const std::size_t nEnd = sText.find('\n');
        WrapLine(QarnTerminalLine(sText.substr(0, nEnd)), nWidth, pieces);
        if (nEnd == std::string_view::npos) {
            return pieces;
        }
        sText.remove_prefix(nEnd + 1);
    }
}

void QarnTrimRight(std::string& rs)
{
    while (!rs.empty() && rs.back() == ' ') {
        rs.pop_back();
    }
}
