// Temporary directories, fixture day files and a strict JSON reader for qarnlog's tests.
#include "ToolFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Builds the file in two passes: first the XML text with plain line feeds, then a copy with CR LF
// line ends. An empty vector still gives the declaration and an empty messages element.
std::string DayFileBytes(const std::vector<FixtureRecord>& records)
{
    std::string sText = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n";
    for (const FixtureRecord& r : records) {
        // The text stands on lines of its own between the tags, so a reader sees a line end before
        // and after it, and a blank line follows each record.
        sText += "<msg timestamp=\"" + r.sTimeStamp + "\" class=\"" + r.sClass + "\" method=\"" +
                 r.sMethod + "\" threadid=\"" + std::to_string(r.lThreadId) + "\" type=\"" +
                 std::to_string(r.lType) + "\" id=\"" + std::to_string(r.lId) + "\">\n" + r.sText +
                 "\n</msg>\n\n";
    }
    // No line end follows the root's end tag, so the file's last byte is '>'.
    sText += "</messages>";
    std::string sDisk;
    // Every line feed gets a carriage return, those inside a record's text too. Texts should
    // therefore carry plain "\n": one that already holds "\r\n" comes out as "\r\r\n".
    for (const char c : sText) {
        if (c == '\n') {
            sDisk += '\r';
        }
        sDisk += c;
    }
    return sDisk;
}

std::vector<std::string> Lines(const std::string& sText)
{
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    // An empty text gives no lines, while an empty line between two line feeds is kept: "a\n\nb\n"
    // gives "a", "" and "b". A carriage return before the line feed stays in the line.
    while (nStart < sText.size()) {
        const std::size_t nEnd = sText.find('\n', nStart);
        if (nEnd == std::string::npos) {
            lines.push_back(sText.substr(nStart));
            break;
        }
        lines.push_back(sText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return lines;
}

void ToolTest::SetUp()
{
    const char* pcTemp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is set and not empty; otherwise the directory goes under /tmp.
    std::string sTemplate = std::string(pcTemp != nullptr && *pcTemp != '\0' ? pcTemp : "/tmp") +
                            "/qarnlog-test-XXXXXX";
    // mkdtemp overwrites the six X in place, so it needs the string's own writable buffer, and
    // sTemplate holds the real path only afterwards. A failed ASSERT leaves SetUp before
    // m_sDirectory is set.
    ASSERT_NE(mkdtemp(sTemplate.data()), nullptr);
    m_sDirectory = sTemplate;
}

void ToolTest::TearDown()
{
    std::error_code error;
    // The error_code overload doesn't throw, and the code is ignored, so a directory that can't be
    // removed doesn't fail the test.
    std::filesystem::remove_all(m_sDirectory, error);
}

std::string ToolTest::WriteFile(const std::string& sName, const std::string& sBytes) const
{
    std::string sPath = PathOf(sName);
    // Binary mode keeps the bytes as given, so that line ends reach the disk just as the test
    // wrote them.
    std::ofstream file(sPath, std::ios::binary);
    file << sBytes;
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value;
    // the path is returned even after a failure.
    EXPECT_TRUE(file.good()) << sPath;
    return sPath;
}

// ------------------------------------------------------------------------------------------
// JSON

namespace {
// Recursive descent over one text with a single shared cursor, m_n. Value looks at the first
// character and hands over to the method for that kind; Object and Array call Value again for
// their contents. Each parsing method starts on the first character of its element and, on
// success, leaves the cursor just behind it. The first false ends the whole parse, with the reason
// in m_sError.
class CJsonReader
{
public:
    explicit CJsonReader(const std::string& s) : m_s(s), m_n(0) {}

    bool Document(JsonValue& rValue, std::string& rsError)
    {
        SkipSpace();
        if (!Value(rValue, 0)) {
            // The offset is where the cursor stood when parsing gave up, counted in bytes from 0,
            // so no method may move the cursor after a failure.
            rsError = m_sError + " at offset " + std::to_string(m_n);
            return false;
        }
        SkipSpace();
        // A text must hold exactly one value: "{} {}" fails here at offset 3.
        if (m_n != m_s.size()) {
            rsError = "text after the value at offset " + std::to_string(m_n);
            return false;
        }
        return true;
    }

private:
    // Returns false so that a caller can write "return Fail(...)". A later call replaces the
    // reason, so an outer method may put its own wording over an inner one.
    bool Fail(const char* pcWhy)
    {
        m_sError = pcWhy;
        return false;
    }
    void SkipSpace()
    {
        while (m_n < m_s.size() &&
               (m_s[m_n] == ' ' || m_s[m_n] == '\t' || m_s[m_n] == '\n' || m_s[m_n] == '\r')) {
            ++m_n;
        }
    }
    bool Literal(const char* pcWord)
    {
        const std::string sWord = pcWord;
        // compare stops at the end of the text, so a cut "tru" is a mismatch and not a read past
        // the end. "truex" passes here, but the caller then finds the x where a comma, a bracket
        // or the end must stand.
        if (m_s.compare(m_n, sWord.size(), sWord) != 0) {
            return Fail("unknown literal");
        }
        m_n += sWord.size();
        return true;
    }

    bool Value(JsonValue& rValue, int nDepth)
    {
        // Limits the recursion, and with it the stack used. The outermost value has depth 0, so 65
        // nested arrays are accepted and a 66th fails.
        if (nDepth > 64) {
            return Fail("nested too deeply");
        }
        if (m_n >= m_s.size()) {
            return Fail("value expected");
        }
        const char c = m_s[m_n];
        if (c == '{') {
            return Object(rValue, nDepth);
        }
        if (c == '[') {
            return Array(rValue, nDepth);
        }
        if (c == '"') {
            rValue.eKind = JsonValue::STRING;
            return String(rValue.sValue);
        }
        if (c == 't' || c == 'f') {
            rValue.eKind = JsonValue::BOOLEAN;
            rValue.bValue = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            rValue.eKind = JsonValue::NUL;
            return Literal("null");
        }
        // Whatever is left must be a number; a stray character such as ']' after a comma is thus
        // reported as "number expected".
        rValue.eKind = JsonValue::NUMBER;
        return Number(rValue.sNumber);
    }

    bool Object(JsonValue& rValue, int nDepth)
    {
        rValue.eKind = JsonValue::OBJECT;
        ++m_n;
        SkipSpace();
        // The empty object is settled before the loop, because inside it a name is required. That
        // is also what rejects a trailing comma, as in {"a":1,}.
        if (m_n < m_s.size() && m_s[m_n] == '}') {
            ++m_n;
            return true;
        }
        while (true) {
            SkipSpace();
            std::string sName;
            // The tests must keep this order: String skips the opening quote unseen. A fault
            // inside the name is reported as "member name expected", in place of String's own
            // reason.
            if (m_n >= m_s.size() || m_s[m_n] != '"' || !String(sName)) {
                return Fail("member name expected");
            }
            SkipSpace();
            if (m_n >= m_s.size() || m_s[m_n] != ':') {
                return Fail("colon expected");
            }
            ++m_n;
            SkipSpace();
            JsonValue member;
            if (!Value(member, nDepth + 1)) {
                return false;
            }
            if (rValue.members.count(sName) != 0) {
                return Fail("member given twice");
            }
            // The map sorts by name, so the order in the text is kept separately; both must be
            // filled together.
            rValue.memberOrder.push_back(sName);
            rValue.members.emplace(sName, std::move(member));
            SkipSpace();
            if (m_n < m_s.size() && m_s[m_n] == ',') {
                ++m_n;
                continue;
            }
            if (m_n < m_s.size() && m_s[m_n] == '}') {
                ++m_n;
                return true;
            }
            return Fail("comma or end of object expected");
        }
    }

    bool Array(JsonValue& rValue, int nDepth)
    {
        rValue.eKind = JsonValue::ARRAY;
        ++m_n;
        SkipSpace();
        // As with objects, only an array without items may close here; after a comma another value
        // must follow.
        if (m_n < m_s.size() && m_s[m_n] == ']') {
            ++m_n;
            return true;
        }
        while (true) {
            SkipSpace();
            JsonValue item;
            if (!Value(item, nDepth + 1)) {
                return false;
            }
            rValue.items.push_back(std::move(item));
            SkipSpace();
            if (m_n < m_s.size() && m_s[m_n] == ',') {
                ++m_n;
                continue;
            }
            if (m_n < m_s.size() && m_s[m_n] == ']') {
                ++m_n;
                return true;
            }
            return Fail("comma or end of array expected");
        }
    }

    bool Digits()
    {
        const std::size_t nStart = m_n;
        while (m_n < m_s.size() && m_s[m_n] >= '0' && m_s[m_n] <= '9') {
            ++m_n;
        }
        return m_n > nStart;
    }

    bool Number(std::string& rsNumber)
    {
        const std::size_t nStart = m_n;
        if (m_n < m_s.size() && m_s[m_n] == '-') {
            ++m_n;
        }
        // A leading zero stands alone: from "01" only the 0 is taken, and the caller then rejects
        // the 1.
        if (m_n < m_s.size() && m_s[m_n] == '0') {
            ++m_n;
        } else if (!Digits()) {
            return Fail("number expected");
        }
        if (m_n < m_s.size() && m_s[m_n] == '.') {
            ++m_n;
            if (!Digits()) {
                return Fail("digits expected after the point");
            }
        }
        if (m_n < m_s.size() && (m_s[m_n] == 'e' || m_s[m_n] == 'E')) {
            ++m_n;
            if (m_n < m_s.size() && (m_s[m_n] == '+' || m_s[m_n] == '-')) {
                ++m_n;
            }
            if (!Digits()) {
                return Fail("digits expected in the exponent");
            }
        }
        // The text is kept unconverted, so a test can tell "1.50" from "1.5" and loses no digits
        // of a large integer.
        rsNumber = m_s.substr(nStart, m_n - nStart);
        return true;
    }

    bool Hex4(unsigned& ruCode)
    {
        if (m_n + 4 > m_s.size()) {
            return Fail("four hex digits expected");
        }
        ruCode = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_s[m_n++];
            // Each digit shifts the earlier ones up by four bits: "00e9" goes through 0, 0, 0xE
            // and ends as 0xE9.
            ruCode <<= 4;
            if (c >= '0' && c <= '9') {
                ruCode |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                ruCode |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                ruCode |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return Fail("hex digit expected");
            }
        }
        return true;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, which String sees to before the
    // call. Example: 0xE9 takes the two-byte branch and gives 0xC3 0xA9.
    static void AppendUtf8(std::string& rs, unsigned long ulCode)
    {
        if (ulCode < 0x80) {
            rs += static_cast<char>(ulCode);
        } else if (ulCode < 0x800) {
            rs += static_cast<char>(0xC0 | (ulCode >> 6));
            rs += static_cast<char>(0x80 | (ulCode & 0x3F));
        } else if (ulCode < 0x10000) {
            rs += static_cast<char>(0xE0 | (ulCode >> 12));
            rs += static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
            rs += static_cast<char>(0x80 | (ulCode & 0x3F));
        } else {
            rs += static_cast<char>(0xF0 | (ulCode >> 18));
            rs += static_cast<char>(0x80 | ((ulCode >> 12) & 0x3F));
            rs += static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
            rs += static_cast<char>(0x80 | (ulCode & 0x3F));
        }
    }

    // A raw UTF-8 sequence inside a string, checked as strictly as qarnlog must write it.
    bool Utf8(std::string& rs)
    {
        // String calls this only with the cursor on a byte of 0x80 or more, so the index is valid.
        const auto c0 = static_cast<unsigned char>(m_s[m_n]);
        std::size_t nLength = 0;
        unsigned long ulCode = 0;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. Bytes
        // 0x80 to 0xBF are continuation bytes, and those above 0xF4 would exceed 0x10FFFF.
        if (c0 >= 0xC2 && c0 <= 0xDF) {
            nLength = 2;
            ulCode = c0 & 0x1F;
        } else if (c0 >= 0xE0 && c0 <= 0xEF) {
            nLength = 3;
            ulCode = c0 & 0x0F;
        } else if (c0 >= 0xF0 && c0 <= 0xF4) {
            nLength = 4;
            ulCode = c0 & 0x07;
        } else {
            return Fail("invalid UTF-8 lead byte");
        }
        if (m_n + nLength > m_s.size()) {
            return Fail("UTF-8 sequence cut off");
        }
        for (std::size_t i = 1; i < nLength; ++i) {
            const auto c = static_cast<unsigned char>(m_s[m_n + i]);
            if ((c & 0xC0) != 0x80) {
                return Fail("invalid UTF-8 continuation byte");
            }
            ulCode = (ulCode << 6) | (c & 0x3F);
        }
        const unsigned long ulMin = nLength == 2 ? 0x80 : nLength == 3 ? 0x800 : 0x10000;
        // The lead byte alone doesn't rule out overlong forms: 0xE0 0x9F 0xBF decodes to 0x7FF,
        // below the three-byte minimum of 0x800. Encoded surrogates are refused as well.
        if (ulCode < ulMin || ulCode > 0x10FFFF || (ulCode >= 0xD800 && ulCode <= 0xDFFF)) {
            return Fail("overlong or invalid UTF-8 code point");
        }
        rs.append(m_s, m_n, nLength);
        // The cursor moves only after all checks, so the offset in an error names the sequence's
        // lead byte.
        m_n += nLength;
        return true;
    }

    // Appends to rs without clearing it, so callers pass an empty string. The closing quote is
    // consumed too.
    bool String(std::string& rs)
    {
        ++m_n;  // the opening quote
        while (true) {
            if (m_n >= m_s.size()) {
                return Fail("string not closed");
            }
            // Unsigned, because a plain char may be signed; a byte of 0x80 or more would then be
            // negative and be taken for a control character.
            const auto c = static_cast<unsigned char>(m_s[m_n]);
            if (c == '"') {
                ++m_n;
                return true;
            }
            if (c < 0x20) {
                return Fail("control character in a string");
            }
            if (c >= 0x80) {
                if (!Utf8(rs)) {
                    return false;
                }
                continue;
            }
            if (c != '\\') {
                rs += static_cast<char>(c);
                ++m_n;
                continue;
            }
            if (++m_n >= m_s.size()) {
                return Fail("escape cut off");
            }
            const char e = m_s[m_n++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    rs += e;
                    break;
                case 'b':
                    rs += '\b';
                    break;
                case 'f':
                    rs += '\f';
                    break;
                case 'n':
                    rs += '\n';
                    break;
                case 'r':
                    rs += '\r';
                    break;
                case 't':
                    rs += '\t';
                    break;
                case 'u': {
                    unsigned uCode = 0;
                    if (!Hex4(uCode)) {
                        return false;
                    }
                    unsigned long ulCode = uCode;
                    if (uCode >= 0xD800 && uCode <= 0xDBFF) {
                        unsigned uLow = 0;
                        if (m_s.compare(m_n, 2, "\\u") != 0) {
                            return Fail("lone high surrogate");
                        }
                        m_n += 2;
                        // uLow is tested only after Hex4 succeeded; bad digits and a value outside
                        // the low range end in the same reason.
                        if (!Hex4(uLow) || uLow < 0xDC00 || uLow > 0xDFFF) {
                            return Fail("high surrogate without its low one");
                        }
                        ulCode = 0x10000 + ((uCode - 0xD800) << 10) + (uLow - 0xDC00);
                    } else if (uCode >= 0xDC00 && uCode <= 0xDFFF) {
                        return Fail("lone low surrogate");
                    }
                    AppendUtf8(rs, ulCode);
                    break;
                }
                default:
                    return Fail("unknown escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the reader.
    const std::string& m_s;
    std::size_t m_n;
    std::string m_sError;
};
}  // namespace

bool ParseJson(const std::string& sText, JsonValue& rValue, std::string& rsError)
{
    // Clears what an earlier parse left. Otherwise strings would be appended to old ones and old
    // members would count as given twice. After a failure rValue may hold the part parsed so far.
    rValue = JsonValue{};
    CJsonReader reader(sText);
    return reader.Document(rValue, rsError);
}
