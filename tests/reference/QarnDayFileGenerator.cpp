// Generated day files: bulk files in the writer's layout, and small files of every shape.
#include "QarnDayFileGenerator.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {
// ---------------------------------------------------------------------------------------------
// Bulk files

const char* const BULK_WORDS[] = {"order",   "file",    "session", "user",    "payment", "queue",
                                  "timeout", "retry",   "config",  "network", "cache",   "worker",
                                  "report",  "invoice", "printer", "export",  "backup",  "server"};
// Letters as the writer writes them: numeric references (é à ü ß ö ç).
const char* const BULK_LATIN1[] = {"&#233;", "&#224;", "&#252;", "&#223;", "&#246;", "&#231;"};
// XML predefines these names, so a text can use them without a document type declaration, which
// the parser's Open refuses.
const char* const BULK_ENTITIES[] = {"&lt;", "&gt;", "&amp;", "&quot;"};
const char* const BULK_CLASSES[] = {"COrderService", "CPaymentGateway", "CSessionManager",
                                    "CReportBuilder", "CQarn_LogParser"};
const char* const BULK_METHODS[] = {"Open", "Process", "Commit", "Load", "Send", "GetLogElement"};

// The length comes from the array's type, so a table can grow without its draws being adapted, and
// a plain pointer does not compile.
template <class T, std::size_t N>
constexpr std::size_t Count(const T (&)[N])
{
    return N;
}

// Mostly info messages, some of every other kind.
int DrawBulkType(std::mt19937& rRandom)
{
    // One draw from 0 to 99 is tested against rising limits, so each share is the gap to the limit
    // before: 10% customer, 5% customer error, 7% error, 10% warning and the other 68% info. A 12
    // fails the first test and gives 0xC000.
    const int nKind = static_cast<int>(rRandom() % 100);
    if (nKind < 10) {
        return 0x8000;  // customer
    }
    if (nKind < 15) {
        return 0xC000;  // customer error
    }
    if (nKind < 22) {
        return 0x4000;  // error
    }
    if (nKind < 32) {
        return 0x1000;  // warning
    }
    return 0x2000 + static_cast<int>(rRandom() % 6);  // info levels 0 to 5
}

// A message text of 20 to 200 characters as the writer stores it.
void AppendBulkText(std::mt19937& rRandom, std::string& rOut)
{
    // The target is a lower bound. The loop stops only after a whole word and its separator, so
    // with a target of 20 and 19 characters written, "session" still follows and the text ends at
    // 27.
    const std::size_t nTarget = 20 + rRandom() % 181;
    // The three flags are drawn once for the whole text, so a given kind of special separator
    // turns up in about one text in ten instead of being sprinkled over them all.
    const bool bLineFeed = rRandom() % 10 == 0;
    const bool bEntity = rRandom() % 10 == 0;
    const bool bLatin1 = rRandom() % 10 == 0;
    std::size_t nCharacters = 0;
    while (nCharacters < nTarget) {
        const char* pcWord = BULK_WORDS[rRandom() % Count(BULK_WORDS)];
        rOut += pcWord;
        nCharacters += std::char_traits<char>::length(pcWord);
        // The tests run in order and each needs its flag. With all three set, 0 gives a line
        // break, 1 an entity and 2 or 3 a letter; with bLatin1 alone, 0 to 3 all give a letter.
        const unsigned nSeparator = rRandom() % 24;
        if (bLineFeed && nSeparator == 0) {
            rOut += "\r\n";
        } else if (bEntity && nSeparator == 1) {
            rOut += BULK_ENTITIES[rRandom() % Count(BULK_ENTITIES)];
        } else if (bLatin1 && nSeparator < 4) {
            rOut += BULK_LATIN1[rRandom() % Count(BULK_LATIN1)];
        } else {
            rOut += ' ';
        }
        // A separator counts as one character whatever its length in the file, because a parser
        // turns a CR LF pair, an entity or a numeric reference into a single character.
        ++nCharacters;
    }
}

// Closes the file on the early returns of QarnWriteBulkDayFile, where the result is false already
// and the outcome of fclose no longer matters.
struct FileCloser
{
    void operator()(std::FILE* pFile) const { static_cast<void>(std::fclose(pFile)); }
};

// ---------------------------------------------------------------------------------------------
// Small files

const char* const WORDS[] = {"order", "file", "session", "user", "payment", "queue",
                             "retry", "x",    "",        "a b",  "42",      "r\xC3\xA9seau"};
const char* const CLASSES[] = {"COrderService", "CQarn_LogParser", "C", "CReportBuilder"};
const char* const METHODS[] = {"Open", "GetLogElement", "Run", "Find"};
// References that every encoding reads the same: Latin-1, a 16-bit and a 21-bit character.
const char* const REFERENCES[] = {"&#233;", "&#xE9;",   "&#8364;", "&#x10348;", "&#x1F600;",
                                  "&#9;",   "&#10;",    "&#13;",   "&#xA0;",    "&#252;",
                                  "&#65;",  "&#xFFFD;", "&#x7F;",  "&#x85;",    "&#2028;"};
const char* const ENTITIES[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
// The type words of every kind, combined kinds and odd values.
const int TYPE_WORDS[] = {0x8000, 0xC000, 0x4000, 0x1000, 0x2000, 0x2001, 0x2002,  0x2003,
                          0x2004, 0x2005, 0x2006, 0x2007, 0x3000, 0x3002, 0x5000,  0x8002,
                          0xA003, 0x6005, 0,      1,      0xFFFF, -1,     0x12000, 0x2008};
// Number texts as they could stand in a file: cut, saturated, partial or no number at all.
const char* const ODD_NUMBERS[] = {"12ab",
                                   "abc",
                                   "",
                                   " 42",
                                   "\t7",
                                   "-7",
                                   "+5",
                                   "2147483647",
                                   "2147483648",
                                   "-2147483649",
                                   "99999999999999999999999",
                                   "0x2000",
                                   "1e3",
                                   "+-3",
                                   "007",
                                   "0000000000000000000000049152",
                                   "8195\n",
                                   "&#52;&#57;152",
                                   " \r\n 16384"};
// What can be inserted to damage a file.
const char* const INSERTS[] = {"<!DOCTYPE messages>",
                               "<!DOCTYPE messages [<!ENTITY e \"x\">]>",
                               "</msg>",
                               "<msg>",
                               "&undefined;",
                               "]]>",
                               "<?xml version=\"1.0\"?>",
                               "&#0;",
                               "&#xD800;",
                               "\x01",
                               "<messages>",
                               "<",
                               "&",
                               "<!--",
                               "<![CDATA[",
                               "\xC3",
                               "\xFF\xFE",
                               "<msg a=\"1\" a=\"2\"/>",
                               "<q:msg/>",
                               "\"",
                               "="};
}  // namespace

// The same count and seed give the same bytes: the standard fixes the output of mt19937, and the
// draws use plain remainders instead of library distributions. False means that opening,
// formatting, writing or closing failed, and a partly written file may then stay on disk. With a
// count of 0 the loop is skipped, so nothing is divided by it and the file holds an empty messages
// element.
bool QarnWriteBulkDayFile(const std::string& sPath, long lRecords, std::uint32_t uSeed)
{
    // Binary mode keeps the CR LF pairs as they are written, and an existing file of that name is
    // emptied.
    std::unique_ptr<std::FILE, FileCloser> pFile(std::fopen(sPath.c_str(), "wb"));
    if (pFile == nullptr) {
        return false;
    }
    std::mt19937 random(uSeed);
    std::string sBuffer = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    char pcHeader[512];
    for (long i = 0; i < lRecords; ++i) {
        // Spreads the records evenly over the 86400000 milliseconds of a day, in rising order:
        // record 500 of 1000 gets 43200000, which prints as 12:00:00.000. Since i stays below
        // lRecords the hour never reaches 24. The product is formed in long long because a 32-bit
        // long would overflow from i = 25 on.
        const long lMs = static_cast<long>(static_cast<long long>(i) * 86400000LL / lRecords);
        // Drawn one by one: the order of evaluation of arguments is unspecified.
        const char* pcClass = BULK_CLASSES[random() % Count(BULK_CLASSES)];
        const char* pcMethod = BULK_METHODS[random() % Count(BULK_METHODS)];
        const int nThread = 4000 + static_cast<int>(random() % 64);
        const int lType = DrawBulkType(random);
        const int nId = 1000 + static_cast<int>(random() % 50);
        const int nWritten = std::snprintf(
            pcHeader, sizeof pcHeader,
            "<msg timestamp=\"05/03/2004 %02ld:%02ld:%02ld.%03ld\" class=\"%s\" method=\"%s\" "
            "threadid=\"%d\" type=\"%d\" id=\"%d\">\r\n",
            lMs / 3600000, lMs / 60000 % 60, lMs / 1000 % 60, lMs % 1000, pcClass, pcMethod,
            nThread, lType, nId);
        // snprintf returns the length it needed, so a value of 512 or more means the start tag was
        // cut. Writing it would spoil the whole file, so the function gives up.
        if (nWritten < 0 || static_cast<std::size_t>(nWritten) >= sizeof pcHeader) {
            return false;
        }
        sBuffer.append(pcHeader, static_cast<std::size_t>(nWritten));
        AppendBulkText(random, sBuffer);
        sBuffer += "\r\n</msg>\r\n\r\n";
        // Writing out at 1 MiB keeps the memory use independent of the number of records: the
        // buffer holds at most that much plus one record.
        if (sBuffer.size() >= (1u << 20)) {
            if (std::fwrite(sBuffer.data(), 1, sBuffer.size(), pFile.get()) != sBuffer.size()) {
                return false;
            }
            sBuffer.clear();
        }
    }
    // The end tag is added after the loop, so the last write has something to write even when the
    // buffer has just been emptied.
    sBuffer += "</messages>";
    if (std::fwrite(sBuffer.data(), 1, sBuffer.size(), pFile.get()) != sBuffer.size()) {
        return false;
    }
    // The pointer is released first, or FileCloser would close the file a second time. The result
    // counts here because buffered bytes may reach the disk only now, and a full disk may show
    // only at this point.
    return std::fclose(pFile.release()) == 0;
}

// ---------------------------------------------------------------------------------------------
// CQarn_DayFileGenerator

CQarn_DayFileGenerator::CQarn_DayFileGenerator(std::uint64_t ullSeed)
    : m_random(ullSeed), m_bLatin1(true)
{
}

// Gives a number from 0 to nBound - 1. A bound of 0 gives 0 without a draw, as a remainder by zero
// is undefined.
std::size_t CQarn_DayFileGenerator::Below(std::size_t nBound)
{
    return nBound == 0 ? 0 : static_cast<std::size_t>(m_random() % nBound);
}

// True for nPercent of the 100 equally likely values: 0 is never true and 100 always is.
bool CQarn_DayFileGenerator::Chance(int nPercent)
{
    return static_cast<int>(Below(100)) < nPercent;
}

// The word can be empty, so callers add their own separator where they need one. The accented word
// is stored as UTF-8 bytes whatever the file declares; in a Latin-1 file its two bytes simply read
// as two characters. No word contains a sequence that would end a comment, a CDATA section or a
// processing instruction.
std::string CQarn_DayFileGenerator::Word() { return WORDS[Below(Count(WORDS))]; }

// Three stamps in four have the regular 23-character form, such as 05/03/2004 14:07:09.250; the
// rest take one of eight odd shapes. Day, month and year cluster around 5 March 2004, so that a
// date filter finds both matches and near misses.
std::string CQarn_DayFileGenerator::Timestamp()
{
    char pcStamp[64];
    const int nDay = std::vector<int>{4, 5, 5, 5, 6, 15, 25}[Below(7)];
    const int nMonth = Chance(80) ? 3 : 4;
    const int nYear = Chance(85) ? 2004 : 2005;
    const int nWritten =
        std::snprintf(pcStamp, sizeof pcStamp, "%02d/%02d/%04d %02d:%02d:%02d.%03d", nDay, nMonth,
                      nYear, static_cast<int>(Below(24)), static_cast<int>(Below(60)),
                      static_cast<int>(Below(60)), static_cast<int>(Below(1000)));
    std::string sStamp =
        nWritten > 0 && static_cast<std::size_t>(nWritten) < sizeof pcStamp ? pcStamp : "";
    if (Chance(75)) {
        return sStamp;
    }
    switch (Below(8)) {
        case 0:
            return "";
        case 1:
            return sStamp + " UTC+01:00 (winter)";  // over 24 characters: cut
        case 2:
            // Position 10 is the space between date and time, and the two substr calls leave it
            // out. Once the entity is decoded the value has 10 + 3 + 12 = 25 characters, one more
            // than the field takes, so its last digit is cut.
            return sStamp.substr(0, 10) + " &amp; " + sStamp.substr(11);
        case 3:
            return sStamp.substr(0, 20) + "&#233;&#8364;&#x10348;";  // multi-byte at the cut
        case 4:
            return sStamp.substr(0, 10) + "\t" + sStamp.substr(11);  // normalised to a space
        case 5:
            return sStamp.substr(0, 10) + "&#9;" + sStamp.substr(11);  // kept as a tab
        case 6:
            return sStamp.substr(0, 10) + "\r\n" + sStamp.substr(11);
        default:
            return sStamp.substr(0, 16);
    }
}

// The limits are cumulative: 70% plain names, 8% with entities, 5% with references, 12% long, 3%
// empty and 2% with raw bytes.
std::string CQarn_DayFileGenerator::NameValue()
{
    const int nKind = static_cast<int>(Below(100));
    if (nKind < 70) {
        return Below(2) == 0 ? CLASSES[Below(Count(CLASSES))] : METHODS[Below(Count(METHODS))];
    }
    if (nKind < 78) {
        return Below(2) == 0 ? "CList&lt;T&gt;" : "Load&amp;Save &quot;x&quot;";
    }
    if (nKind < 83) {
        // Only the first five entries of REFERENCES are used, here and in the long names below.
        // They are all characters beyond ASCII, while later entries include tabs and line ends, so
        // the order of that table matters.
        return std::string("C") + REFERENCES[Below(5)] + "t&#233;";
    }
    if (nKind < 95) {
        // Around the 259-character cut, with multi-byte characters where it falls.
        std::string sName(250 + Below(12), 'n');
        // With 250 to 261 letters, six references and up to 39 trailing letters, the parsed name
        // has 256 to 306 characters, so some names end just before the cut and others well behind
        // it.
        for (int i = 0; i < 6; ++i) {
            sName += REFERENCES[Below(5)];
        }
        return sName + std::string(Below(40), 'z');
    }
    if (nKind < 98) {
        return "";
    }
    return "caf\xC3\xA9";  // raw bytes: Latin-1 in the declared encoding, UTF-8 otherwise
}

// The odd texts go into the attribute unescaped, so what they contain must be valid there. The one
// with two numeric references, for example, reaches the reader as 49152, because 52 and 57 are the
// codes of the digits 4 and 9.
std::string CQarn_DayFileGenerator::NumberValue(int nCommon)
{
    if (Chance(85)) {
        return std::to_string(nCommon);
    }
    return ODD_NUMBERS[Below(Count(ODD_NUMBERS))];
}

int CQarn_DayFileGenerator::TypeWord()
{
    // One word in ten is any 16-bit value, which reaches bit combinations the table does not list.
    // Negative values and values over 0xFFFF come from the table alone.
    if (Chance(10)) {
        return static_cast<int>(Below(0x10000));
    }
    return TYPE_WORDS[Below(Count(TYPE_WORDS))];
}

// Each piece is complete in itself and contains no raw less-than sign or lone ampersand, so pieces
// can be joined in any order and the text stays well-formed.
std::string CQarn_DayFileGenerator::TextPiece()
{
    const int nKind = static_cast<int>(Below(100));
    if (nKind < 60) {
        return Word() + " ";
    }
    if (nKind < 70) {
        return ENTITIES[Below(Count(ENTITIES))];
    }
    if (nKind < 82) {
        return REFERENCES[Below(Count(REFERENCES))];
    }
    if (nKind < 88) {
        return Below(2) == 0 ? "\r\n" : "\n";
    }
    if (nKind < 92) {
        return "\r";  // a lone carriage return reads as a line feed
    }
    if (nKind < 96) {
        // Raw letters in the file's encoding.
        return m_bLatin1 ? "\xE9t\xE9 " : "\xC3\xA9t\xC3\xA9 ";
    }
    return "> \t ' \" ";
}

// nTarget counts bytes of the source, not parsed characters: a reference such as the one for
// U+1F600 takes nine bytes for one character. The last piece is never cut, so the result can be
// longer than the target.
std::string CQarn_DayFileGenerator::Text(std::size_t nTarget, bool bMarkup)
{
    std::string sText;
    int nDepth = 0;
    // Holds the names of the open elements, innermost last, so that end tags come in reverse
    // order. nDepth follows its size and limits the nesting to 4.
    std::vector<std::string> openElements;
    while (sText.size() < nTarget) {
        if (!bMarkup || !Chance(12)) {
            sText += TextPiece();
            continue;
        }
        switch (Below(6)) {
            case 0:
                // Inside a CDATA section the raw markup characters are plain text, which the
                // reader has to return unchanged.
                sText +=
                    "<![CDATA[" + Word() + " <&> " + (Chance(30) ? "\r\n" : "") + Word() + "]]>";
                break;
            case 1:
                // The tag inside the comment must be neither taken for a record nor added to the
                // text.
                sText += "<!-- " + Word() + " <msg> -->";
                break;
            case 2:
                sText += "<?note " + Word() + "?>";
                break;
            case 3:
                if (nDepth < 4) {
                    const std::string sName = Below(2) == 0 ? "b" : "q:i";
                    // The prefixed element declares its prefix itself, so it is valid whatever the
                    // record or the root declares.
                    sText += "<" + sName + (Chance(50) ? " x=\"1\"" : "") +
                             (sName == "q:i" ? " xmlns:q=\"urn:q\"" : "") + ">";
                    openElements.push_back(sName);
                    ++nDepth;
                }
                break;
            case 4:
                if (!openElements.empty()) {
                    sText += "</" + openElements.back() + ">";
                    openElements.pop_back();
                    --nDepth;
                }
                break;
            default:
                // A msg element nested in a record is not a record of its own: GetLogElement steps
                // only through the children of the root. It has no content, so it adds nothing to
                // the text either.
                sText += Chance(50) ? "<br/>" : "<msg timestamp=\"05/03/2004\"/>";
                break;
        }
    }
    // Closes whatever is still open when the target is reached; without this the record's end tag
    // would not match.
    while (!openElements.empty()) {
        sText += "</" + openElements.back() + ">";
        openElements.pop_back();
    }
    return sText;
}

// The name is msg in 16 of 21 cases. The others are records all the same, since the reader tests
// only that a node is an element and never looks at its name.
std::string CQarn_DayFileGenerator::Record(const std::string& sEol)
{
    static const char* const NAMES[] = {"msg", "msg", "msg",    "msg", "msg",   "msg", "msg",
                                        "msg", "msg", "msg",    "msg", "msg",   "msg", "msg",
                                        "msg", "msg", "record", "MSG", "q:msg", "m-1", "_x"};
    const std::string sName = NAMES[Below(Count(NAMES))];
    const char cQuote = Chance(90) ? '"' : '\'';
    // The attributes stay a list of names and values until the end, so that they can be dropped,
    // shuffled and extended before the tag is written.
    std::vector<std::pair<std::string, std::string>> attributes = {
        {"timestamp", Timestamp()},
        {"class", NameValue()},
        {"method", NameValue()},
        {"threadid", NumberValue(4000 + static_cast<int>(Below(64)))},
        {"type", NumberValue(TypeWord())},
        {"id", NumberValue(static_cast<int>(Below(2000)) - 100)}};
    // erase returns the position after the removed entry, so the loop steps forward only when it
    // keeps one. At 3% each, about 83% of the records keep all six; the reader turns down a record
    // at the first one it misses.
    for (auto it = attributes.begin(); it != attributes.end();) {
        it = Chance(3) ? attributes.erase(it) : it + 1;
    }
    if (Chance(20)) {
        // The reader looks attributes up by name, so their order must make no difference.
        std::shuffle(attributes.begin(), attributes.end(), m_random);
    }
    if (Chance(10)) {
        // Several names nearly match a real one, by case, by a missing letter or by a prefix, and
        // the lookup must not take them for it.
        static const std::pair<const char*, const char*> EXTRAS[] = {
            {"level", "3"},       {"TYPE", "1"},       {"typ", "8192"}, {"xmlns", "urn:default"},
            {"xmlns:q", "urn:q"}, {"q:type", "16384"}, {"q:id", "7"},   {"xml:lang", "fr"}};
        const std::size_t nExtras = 1 + Below(3);
        for (std::size_t i = 0; i < nExtras; ++i) {
            const auto& rExtra = EXTRAS[Below(Count(EXTRAS))];
            // An attribute that appears twice in a tag is a well-formedness error and would make
            // the whole file unreadable, so a name already present is skipped.
            const bool bTaken =
                std::any_of(attributes.begin(), attributes.end(),
                            [&](const auto& rPair) { return rPair.first == rExtra.first; });
            if (!bTaken) {
                // The bound is the size plus one, so the new entry can also go behind the last.
                attributes.insert(
                    attributes.begin() + static_cast<long>(Below(attributes.size() + 1)),
                    {rExtra.first, rExtra.second});
            }
        }
    }
    // A prefix is declared where it is used, but for a rare file that the library refuses.
    const bool bPrefixed =
        sName == "q:msg" || std::any_of(attributes.begin(), attributes.end(), [](const auto& r) {
            return r.first.compare(0, 2, "q:") == 0;
        });
    const bool bDeclared = std::any_of(attributes.begin(), attributes.end(),
                                       [](const auto& r) { return r.first == "xmlns:q"; });
    // The 2% left undeclared fail only if the root element does not declare the prefix either.
    if (bPrefixed && !bDeclared && !Chance(2)) {
        attributes.emplace_back("xmlns:q", "urn:q");
    }
    // This comes last, so it also removes the extras and a prefix declaration added just above.
    if (Chance(3)) {
        attributes.clear();
    }
    std::string sRecord = "<" + sName;
    for (const auto& [sKey, sValue] : attributes) {
        std::string sQuoted = sValue;
        if (cQuote == '\'') {
            // A raw apostrophe would end a value quoted with apostrophes. The replacement is six
            // characters long, and the search goes on behind it.
            for (std::size_t n = sQuoted.find('\''); n != std::string::npos;
                 n = sQuoted.find('\'', n + 6)) {
                sQuoted.replace(n, 1, "&apos;");
            }
        }
        sRecord += Chance(90) ? " " : (Chance(50) ? sEol + "    " : "\t");
        sRecord += sKey + "=" + cQuote;
        sRecord += sQuoted;
        sRecord += cQuote;
    }
    // A record closed in its own tag has no child node, which is the case where ReadText returns
    // at once and leaves the text empty.
    if (Chance(4)) {
        return sRecord + (Chance(50) ? "/>" : " />");
    }
    sRecord += ">";
    // 89% of the bodies aim at 0 to 199 bytes, 8% at 4070 to 4129 and 3% at 4200 to 9199.
    std::size_t nTarget = Below(200);
    const int nLength = static_cast<int>(Below(100));
    if (nLength < 8) {
        nTarget = 4070 + Below(60);  // around the 4095-character cut
    } else if (nLength < 11) {
        nTarget = 4200 + Below(5000);
    }
    const std::string sBody = Text(nTarget, Chance(40));
    switch (Below(10)) {
        case 0:
            sRecord += sBody;
            break;
        case 1:
            // The reader removes one line feed at each end, so with two on each side one must
            // remain at the start and one at the end of the text.
            sRecord += sEol + sEol + sBody + sEol + sEol;
            break;
        case 2:
            // A lone line end is both the first and the last character. ReadText drops it as the
            // first, and its test nEnd > nStart (1 > 1) then fails, so it is not removed twice and
            // the text is empty.
            sRecord += Chance(50) ? sEol : "";
            break;
        default:
            sRecord += sEol + sBody + sEol;  // the writer's layout
            break;
    }
    return sRecord + "</" + sName + ">";
}

// Produces what may stand between two records. None of it is an element, so GetLogElement has to
// step over all of it, including the CDATA section whose text looks like a record.
std::string CQarn_DayFileGenerator::Between(const std::string& sEol)
{
    const int nKind = static_cast<int>(Below(100));
    if (nKind < 70) {
        return sEol;
    }
    if (nKind < 85) {
        return sEol + sEol;
    }
    if (nKind < 90) {
        return sEol + "<!-- between " + Word() + " -->" + sEol;
    }
    if (nKind < 93) {
        return "<?pi " + Word() + "?>";
    }
    if (nKind < 96) {
        return " stray text &amp; " + Word() + sEol;
    }
    if (nKind < 98) {
        return "<![CDATA[<msg/>]]>";
    }
    return "";
}

// sExtra is inserted as it stands between two records, before the first or after the last, so it
// has to be complete markup if the file is to stay well-formed.
std::string CQarn_DayFileGenerator::File(const std::string& sExtra)
{
    // 85% of the files use CR LF, 10.5% a line feed and 4.5% a lone carriage return; a parser
    // reads all three as one line feed.
    const std::string sEol = Chance(85) ? "\r\n" : (Chance(70) ? "\n" : "\r");
    std::string sFile;
    const int nProlog = static_cast<int>(Below(100));
    // These are the two ranges whose declaration below names ISO-8859-1, and the limits must stay
    // in step with them. The value is set before the Record calls because TextPiece chooses its
    // raw bytes by it: a single 0xE9 byte would be malformed in a UTF-8 file.
    m_bLatin1 = nProlog < 60 || nProlog >= 90;
    if (nProlog < 60) {
        sFile = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + sEol;
    } else if (nProlog < 75) {
        sFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + sEol;
    } else if (nProlog < 85) {
        // Without a declaration or a byte order mark, XML takes the bytes as UTF-8.
        sFile.clear();
    } else if (nProlog < 87) {
        sFile = "<?xml version=\"1.0\"?>" + sEol;
    } else if (nProlog < 90) {
        // XML 1.1: other line ends and character rules
        sFile = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>" + sEol;
    } else {
        sFile = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>" + sEol +
                "<!-- day file -->" + sEol + "<?viewer hint?>" + sEol;
    }
    const int nRoot = static_cast<int>(Below(100));
    const std::string sRoot = nRoot < 90 ? "messages" : (nRoot < 95 ? "log" : "q:messages");
    if (Chance(3)) {
        // The root then has no child, so the first GetLogElement finds no record, releases the
        // document and returns -1.
        return sFile + "<" + sRoot + (sRoot == "q:messages" ? " xmlns:q=\"urn:q\"" : "") + "/>";
    }
    sFile += "<" + sRoot;
    // A root named with the prefix has to declare it. On another root the declaration covers every
    // record below, even one that does not declare the prefix itself.
    if (sRoot == "q:messages" || Chance(10)) {
        sFile += " xmlns:q=\"urn:q\"";
    }
    if (Chance(5)) {
        sFile += " version=\"2\"";
    }
    sFile += ">" + sEol;
    // 5% of the files have no records by choice; of the rest, four in five draw 0 to 11 and the
    // others 0 to 39.
    const std::size_t nRecords = Chance(5) ? 0 : Below(Chance(80) ? 12 : 40);
    const std::size_t nExtraAt = Below(nRecords + 1);
    // The loop makes one turn more than there are records, so that sExtra can also follow the last
    // one.
    for (std::size_t i = 0; i <= nRecords; ++i) {
        if (i == nExtraAt) {
            sFile += sExtra;
        }
        if (i < nRecords) {
            sFile += Record(sEol) + Between(sEol);
        }
    }
    sFile += "</" + sRoot + ">";
    // A comment may follow the root element, where text or a second element may not.
    if (Chance(5)) {
        sFile += sEol + "<!-- after -->" + sEol;
    }
    return sFile;
}

std::string CQarn_DayFileGenerator::WholeFile() { return File(""); }

// Builds one oversized piece and has File place it among ordinary records. The pieces aim at the
// limits of the DOM heap and of the tree walk: a long text, thousands of attributes, a long
// comment inside or between records, and deep nesting.
std::string CQarn_DayFileGenerator::LargeFile()
{
    // The tag is left open, so that each case can close it at once or add more attributes first.
    const std::string sHead =
        "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CBig\" method=\"Run\" threadid=\"1\" "
        "type=\"" +
        std::to_string(TypeWord()) + "\" id=\"7\"";
    std::string sExtra;
    switch (Below(5)) {
        case 0:
            sExtra = sHead + ">\r\n" + Text(40000, false) + "\r\n</msg>\r\n";
            break;
        case 1:
            sExtra = sHead;
            for (int i = 0; i < 5000; ++i) {
                sExtra += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
            }
            sExtra += ">\r\nmany attributes\r\n</msg>\r\n";
            break;
        case 2:
            // The comment splits the text into two nodes, so ReadText has to join them and should
            // return "beforeafter". Stored as 16-bit characters, the comment takes 131072 bytes,
            // more than the 65520 that the parser allows for a request served from a shared block.
            sExtra = sHead + ">\r\nbefore<!--" + std::string(65536, 'c') + "-->after\r\n</msg>\r\n";
            break;
        case 3:
            sExtra = "<!--" + std::string(65536, 'c') + "-->\r\n";
            break;
        default:
            sExtra = sHead + ">\r\n";
            // Each level adds one digit, so 3000 levels give a text below the 4095-character cut,
            // and a lost or repeated level would show in it. JoinText walks such a tree without
            // recursion.
            for (int i = 0; i < 3000; ++i) {
                sExtra += "<b>" + std::to_string(i % 10);
            }
            for (int i = 0; i < 3000; ++i) {
                sExtra += "</b>";
            }
            sExtra += "\r\n</msg>\r\n";
            break;
    }
    return File(sExtra);
}

// Works on a copy and makes one or two changes. The result is not always malformed, since a change
// may fall within plain text, so a caller cannot assume that the file is refused.
std::string CQarn_DayFileGenerator::Damage(const std::string& sBytes)
{
    std::string sDamaged = sBytes;
    if (Chance(5)) {
        // A version in the declaration that the XML library does not know.
        static const char* const VERSIONS[] = {"1.x", "1.2", "2.0", "1.0 ", "1.", "01.0", "1.0.0"};
        const std::size_t nAt = sDamaged.find("version=\"1.");
        // The position limit keeps the change within the XML declaration at the start of the file.
        // The number begins nine characters after the match, behind the opening quote, and its
        // three characters are replaced. A file without such a declaration gets the general damage
        // below.
        if (nAt != std::string::npos && nAt < 40) {
            sDamaged.replace(nAt + 9, 3, VERSIONS[Below(Count(VERSIONS))]);
            return sDamaged;
        }
    }
    const int nDamages = Chance(20) ? 2 : 1;
    for (int n = 0; n < nDamages; ++n) {
        // The position may be the end of the data, which resize, erase, substr and insert all
        // accept. Only the replacement of a single byte needs an existing one and checks for it.
        const std::size_t nAt = Below(sDamaged.size() + 1);
        const int nKind = static_cast<int>(Below(100));
        if (nKind < 40) {
            sDamaged.resize(nAt);
        } else if (nKind < 55) {
            static const char REPLACEMENTS[] = {'<',    '>', '&', '"', '\0', '\xFF',
                                                '\x80', 'x', ' ', '/', '=',  '\x02'};
            if (nAt < sDamaged.size()) {
                // sizeof equals the number of entries because each is one char, and the list has
                // no terminator, so the zero byte in it is a deliberate choice like the rest.
                sDamaged[nAt] = REPLACEMENTS[Below(sizeof REPLACEMENTS)];
            }
        } else if (nKind < 65) {
            sDamaged.erase(nAt, 1 + Below(40));
        } else if (nKind < 75) {
            // substr makes a copy first, so up to 80 bytes are doubled on the spot, which can
            // repeat a tag, an attribute or part of one.
            sDamaged.insert(nAt, sDamaged.substr(nAt, 1 + Below(80)));
        } else if (nKind < 95) {
            sDamaged.insert(nAt, INSERTS[Below(Count(INSERTS))]);
        } else {
            // Nothing but comments, processing instructions and white space may follow the root
            // element, so both additions break an otherwise complete file at its very end, after
            // all its records have been read.
            sDamaged += Chance(50) ? "<msg/>" : "junk";
        }
    }
    return sDamaged;
}
