// QarnPlanSplit: the prolog, the document element's start tag and the record starts of a file.
#include "QarnSplitPlan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {
// Encodings in which every ASCII byte stands for itself and no other byte looks like one.
constexpr std::string_view SPLIT_ENCODINGS[] = {"UTF-8", "US-ASCII", "ISO-8859-1", "ISO-8859-15",
                                                "windows-1252"};
constexpr std::string_view RECORD_START = "\n<msg";
constexpr std::string_view RECORD_END = "</msg>";
constexpr std::string_view EMPTY_END = "/>";
// The largest header that every piece repeats. Beyond it each piece would scan it again (a
// 30 MB comment in the prolog took 171 ms sequentially, 2,875 ms in 64 pieces), so such a
// file is not split; the header is only looked for within this many bytes.
constexpr std::size_t MAX_HEADER_BYTES = std::size_t{64} * 1024;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameIgnoringCase(std::string_view s1, std::string_view s2)
{
    return s1.size() == s2.size() &&
           std::equal(s1.begin(), s1.end(), s2.begin(), [](char c1, char c2) {
               const auto Lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return Lower(c1) == Lower(c2);
           });
}

// The bytes of a file as a text, for searching.
class CByteText
{
public:
    CByteText(const unsigned char* pcBytes, std::size_t nSize)
        : m_text(reinterpret_cast<const char*>(pcBytes), nSize)
    {
    }

    std::size_t Size() const { return m_text.size(); }
    unsigned char At(std::size_t n) const { return static_cast<unsigned char>(m_text[n]); }
    bool StartsWith(std::size_t n, std::string_view s) const
    {
        return m_text.size() >= n && m_text.substr(n).substr(0, s.size()) == s;
    }
    // Where s next begins at or after n; npos when nowhere.
    std::size_t Find(std::string_view s, std::size_t n) const { return m_text.find(s, n); }
    std::string_view Span(std::size_t nFrom, std::size_t nTo) const
    {
        return m_text.substr(nFrom, nTo - nFrom);
    }

private:
    std::string_view m_text;
};

// The value of the encoding in an XML declaration's text: empty when none is declared, "?"
// when the word is there but no value can be read.
std::string_view DeclaredEncoding(std::string_view sDeclaration)
{
    constexpr std::string_view NAME = "encoding";
    bool bNamed = false;
    for (std::size_t nName = sDeclaration.find(NAME); nName != std::string_view::npos;
         nName = sDeclaration.find(NAME, nName + 1)) {
        bNamed = true;
        std::size_t n = nName + NAME.size();
        const auto SkipSpace = [&] {
            while (n < sDeclaration.size() &&
                   IsSpace(static_cast<unsigned char>(sDeclaration[n]))) {
                ++n;
            }
        };
        SkipSpace();
        if (n >= sDeclaration.size() || sDeclaration[n] != '=') {
            continue;
        }
        ++n;
        SkipSpace();
        if (n >= sDeclaration.size() || (sDeclaration[n] != '"' && sDeclaration[n] != '\'')) {
            continue;
        }
        const std::size_t nClose = sDeclaration.find(sDeclaration[n], n + 1);
        if (nClose != std::string_view::npos) {
            return sDeclaration.substr(n + 1, nClose - n - 1);
        }
    }
    return bNamed ? "?" : "";
}

// Past the byte order mark and the XML declaration, when the file's encoding allows a split:
// where the rest of the prolog begins, else npos.
std::size_t AfterDeclaration(const CByteText& text)
{
    std::size_t n = 0;
    if (text.StartsWith(0, "\xEF\xBB\xBF")) {
        n = 3;
    }
    // Without a declaration the parser guesses the encoding from the first bytes: a zero byte
    // among them means UTF-16 or UTF-32, which never split.
    for (std::size_t i = n; i < n + 4 && i < text.Size(); ++i) {
        if (text.At(i) == 0) {
            return std::string_view::npos;
        }
    }
    if (!text.StartsWith(n, "<?xml") || n + 5 >= text.Size() || !IsSpace(text.At(n + 5))) {
        // No declaration (a UTF-16 mark, 0xFE 0xFF or 0xFF 0xFE, is no prolog byte either).
        return n;
    }
    const std::size_t nEnd = text.Find("?>", n);
    if (nEnd == std::string_view::npos) {
        return std::string_view::npos;
    }
    const std::string_view sEncoding = DeclaredEncoding(text.Span(n, nEnd));
    if (!sEncoding.empty() &&
        std::none_of(std::begin(SPLIT_ENCODINGS), std::end(SPLIT_ENCODINGS),
                     [&](std::string_view s) { return SameIgnoringCase(s, sEncoding); })) {
        return std::string_view::npos;
    }
    return nEnd + 2;
}

// Past comments, processing instructions and white space: where the document element's
// start tag begins, else npos (a document type declaration, text, the end of the file).
std::size_t PrologEnd(const CByteText& text, std::size_t n)
{
    while (n < text.Size()) {
        if (IsSpace(text.At(n))) {
            ++n;
        } else if (text.StartsWith(n, "<!--")) {
            const std::size_t nEnd = text.Find("-->", n + 4);
            if (nEnd == std::string_view::npos) {
                return nEnd;
            }
            n = nEnd + 3;
        } else if (text.StartsWith(n, "<?")) {
            const std::size_t nEnd = text.Find("?>", n + 2);
            if (nEnd == std::string_view::npos) {
                return nEnd;
            }
            n = nEnd + 2;
        } else if (text.At(n) == '<' && n + 1 < text.Size()) {
            const unsigned char c = text.At(n + 1);
            const bool bNameStart = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                                    c == ':' || c >= 0x80;
            return bNameStart ? n : std::string_view::npos;
        } else {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// Past the start tag that begins at nTag, quotes respected; npos when it does not end.
std::size_t StartTagEnd(const CByteText& text, std::size_t nTag)
{
    unsigned char cQuote = 0;
    for (std::size_t n = nTag + 1; n < text.Size(); ++n) {
        const unsigned char c = text.At(n);
        if (cQuote != 0) {
            cQuote = c == cQuote ? 0 : cQuote;
        } else if (c == '"' || c == '\'') {
            cQuote = c;
        } else if (c == '>') {
            return n + 1;
        }
    }
    return std::string_view::npos;
}

// The first record start at or after nFrom, at the "<"; npos when there is none.
std::size_t NextRecordStart(const CByteText& text, std::size_t nFrom)
{
    for (std::size_t n = text.Find(RECORD_START, nFrom - 1); n != std::string_view::npos;
         n = text.Find(RECORD_START, n + 1)) {
        const std::size_t nAfter = n + RECORD_START.size();
        if (nAfter >= text.Size() || !IsSpace(text.At(nAfter))) {
            continue;
        }
        std::size_t nBefore = n;
        while (nBefore > 0 && IsSpace(text.At(nBefore - 1))) {
            --nBefore;
        }
        const std::string_view sBefore = text.Span(0, nBefore);
        const bool bAfterRecord =
            sBefore.size() >= RECORD_END.size() &&
            (sBefore.substr(sBefore.size() - RECORD_END.size()) == RECORD_END ||
             sBefore.substr(sBefore.size() - EMPTY_END.size()) == EMPTY_END);
        if (bAfterRecord) {
            return n + 1;
        }
    }
    return std::string_view::npos;
}
}  // namespace

QarnSplitPlan QarnPlanHeader(const unsigned char* pcBytes, std::size_t nSize)
{
    QarnSplitPlan plan;
    // A header that does not end within its bound is not found: no plan.
    const CByteText header(pcBytes, std::min(nSize, MAX_HEADER_BYTES));
    std::size_t nTag = AfterDeclaration(header);
    if (nTag != std::string_view::npos) {
        nTag = PrologEnd(header, nTag);
    }
    const std::size_t nHeaderEnd =
        nTag == std::string_view::npos ? nTag : StartTagEnd(header, nTag);
    if (nHeaderEnd == std::string_view::npos || header.At(nHeaderEnd - 2) == '/') {
        return plan;
    }
    plan.nHeaderEnd = nHeaderEnd;
    plan.nSize = nSize;
    plan.pcRootName = pcBytes + nTag + 1;
    while (plan.nRootLength < nHeaderEnd - nTag - 2) {
        const unsigned char c = plan.pcRootName[plan.nRootLength];
        if (IsSpace(c) || c == '/' || c == '>') {
            break;
        }
        ++plan.nRootLength;
    }
    return plan;
}

QarnSplitPlan QarnPlanSplit(const unsigned char* pcBytes, std::size_t nSize, std::size_t nPieces)
{
    if (nPieces < 2) {
        return QarnSplitPlan{};
    }
    QarnSplitPlan plan = QarnPlanHeader(pcBytes, nSize);
    if (plan.nHeaderEnd == 0) {
        return plan;
    }
    const CByteText text(pcBytes, nSize);
    const std::size_t nHeaderEnd = plan.nHeaderEnd;
    // Each cut is the first record start at or after its equal share, and past the cut before.
    // The body's record starts all lie before a share when it has fewer records than pieces.
    const std::size_t nBody = nSize - nHeaderEnd;
    std::size_t nFrom = nHeaderEnd + 1;
    std::size_t nNoneAfter = nSize;  // no record start lies at or after this byte
    for (std::size_t i = 1; i < nPieces; ++i) {
        const std::size_t nShare = nHeaderEnd + nBody / nPieces * i;
        std::size_t nStart = std::string_view::npos;
        if (std::max(nShare, nFrom) < nNoneAfter) {
            nStart = NextRecordStart(text, std::max(nShare, nFrom));
            if (nStart == std::string_view::npos) {
                nNoneAfter = std::max(nShare, nFrom);
            }
        }
        if (nStart == std::string_view::npos && nFrom < nNoneAfter) {
            // None after the share (a small file): the first after the cut before will do.
            // Each byte is searched once: this search stops before nNoneAfter or ends the plan.
            nStart = NextRecordStart(text, nFrom);
        }
        if (nStart == std::string_view::npos) {
            break;
        }
        plan.anStarts.push_back(nStart);
        nFrom = nStart + 1;
    }
    return plan;
}
