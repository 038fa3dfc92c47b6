// The reader tests' fixture and helpers.
#include "ReaderFixture.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "QarnDayFile.h"
#include "QarnPath.h"

// Composes day files byte by byte, reads files back through the parser, and turns records and
// their differences into readable text. RecordText feeds DayFileBytes, WriteDayFile puts the
// result into the test's directory, and ReadFile gathers records until the parser returns
// something other than 0; Logged does the same for the parser's own log entries. The seed
// functions make random runs repeatable. ReaderTest must create its directory and fix the clock in
// SetUp before the path helpers mean anything, and CLogTap carries the last seen bytes of two
// files from one Take to the next.
std::string FixturePath(const std::string& sName)
{
    return std::string(QARN_FIXTURE_DIR "/") + sName;
}

// The text gets one line feed before and one after it even when it is empty, so an empty sText is
// written as two line feeds. A body that brings feeds of its own ends up with two on that side.
std::string RecordText(const RecordSpec& r)
{
    return "<" + r.sElement + " timestamp=\"" + r.sTimeStamp + "\" class=\"" + r.sClass +
           "\" method=\"" + r.sMethod + "\" threadid=\"" + r.sThreadId + "\" type=\"" + r.sType +
           "\" id=\"" + r.sId + "\"" + r.sExtra + ">\n" + r.sText + "\n</" + r.sElement + ">\n";
}

std::string DayFileBytes(const std::vector<RecordSpec>& records)
{
    // The skeleton's first 57 bytes, each record and an empty line, then the end tag.
    std::string sText = std::string(QARN_XML_HEAD, QARN_XML_HEAD_LENGTH - QARN_END_ROOT_LENGTH);
    for (const RecordSpec& r : records) {
        sText += RecordText(r) + QARN_RECORD_SEPARATOR;
    }
    // OnDisk runs once over the joined text, so line feeds inside a record's values go through it
    // together with the layout's.
    return OnDisk(sText + QARN_END_ROOT_ELEMENT);
}

ReadResult ReadFile(CQarn_LogParser& rParser, const std::string& sPath)
{
    ReadResult result;
    result.nOpen = rParser.Open(sPath.c_str());
    // A failed Open leaves nLast at 0 and the list empty, so callers have to look at nOpen before
    // nLast tells them anything.
    if (result.nOpen != 0) {
        return result;
    }
    LogElement st{};
    // An error ends the loop just as the end of the file does; a test that needs the whole file
    // read also checks that nLast is -1. One buffer serves every call, and push_back copies it
    // before the next call fills it again.
    while ((result.nLast = rParser.GetLogElement(st)) == 0) {
        result.records.push_back(st);
    }
    rParser.ReleaseDocument();
    return result;
}

std::uint64_t BaseSeed()
{
    const char* pcSeed = std::getenv("QARN_DIFF_SEED");
    // An unset and an empty variable both give the fixed seed. Text that does not begin with a
    // number gives 0, as strtoull does.
    return pcSeed != nullptr && *pcSeed != '\0' ? std::strtoull(pcSeed, nullptr, 10) : 20040305u;
}

std::uint64_t RowSeed(const char* pcName)
{
    std::uint64_t ullHash = 1469598103934665603ULL ^ BaseSeed();
    for (const char* pc = pcName; *pc != '\0'; ++pc) {
        // Through unsigned char a byte above 0x7F is mixed in as 128 to 255 whether or not char is
        // signed, so a name gives the same seed on either kind of platform. The product wraps
        // modulo 2^64, which unsigned arithmetic defines.
        ullHash = (ullHash ^ static_cast<unsigned char>(*pc)) * 1099511628211ULL;
    }
    return ullHash;
}

// nMax counts bytes read, not characters written: 160 line feeds come out as 640 characters, \x0A
// for each. A backslash is escaped as well, so an escape in the output cannot be mistaken for text
// that was there.
std::string Shown(const char* pcBytes, std::size_t nSize, std::size_t nMax)
{
    std::string sShown;
    for (std::size_t i = 0; i < nSize && i < nMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(pcBytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            sShown += static_cast<char>(c);
        } else {
            char pcHex[8];
            if (std::snprintf(pcHex, sizeof pcHex, "\\x%02X", c) > 0) {
                sShown += pcHex;
            }
        }
    }
    return nSize > nMax ? sShown + "..." : sShown;
}

std::string Shown(const std::string& s) { return Shown(s.data(), s.size(), 600); }

std::string ShownField(const char* pcField, std::size_t nSize)
{
    // strnlen stops at the field's size, so a field filled to its last byte without a NUL is not
    // read past its end. For example, the eight bytes a, b, NUL, NUL, x, NUL, NUL, NUL give
    // nLength 2 and nStray 1.
    const std::size_t nLength = strnlen(pcField, nSize);
    std::size_t nStray = 0;
    for (std::size_t i = nLength; i < nSize; ++i) {
        nStray += pcField[i] != '\0' ? 1 : 0;
    }
    std::string sShown = "\"" + Shown(pcField, nLength) + "\"";
    if (nLength == nSize) {
        sShown += " (no NUL)";
    } else if (nStray > 0) {
        sShown += " (then " + std::to_string(nStray) + " bytes that are not zero)";
    }
    return sShown;
}

// Compares the named fields, not the padding between them, so two records can agree here although
// their raw bytes differ.
std::string RecordDifferences(const LogElement& st1, const char* pcName1, const LogElement& st2,
                              const char* pcName2)
{
    // The names padded to one width, so that the two sides line up.
    const std::size_t nWidth = std::max(std::strlen(pcName1), std::strlen(pcName2));
    const std::string sName1 = pcName1 + std::string(nWidth - std::strlen(pcName1), ' ');
    const std::string sName2 = pcName2 + std::string(nWidth - std::strlen(pcName2), ' ');
    std::string sDiff;
    auto texts = [&](const char* pcField, const char* pc1, const char* pc2, std::size_t nSize) {
        if (std::memcmp(pc1, pc2, nSize) != 0) {
            // The second line is indented by the field name's length plus two for the colon and
            // the space, which puts both values in the same column.
            sDiff += std::string("\n  ") + pcField + ": " + sName1 + " " + ShownField(pc1, nSize) +
                     "\n  " + std::string(std::strlen(pcField), ' ') + "  " + sName2 + " " +
                     ShownField(pc2, nSize);
        }
    };
    auto number = [&](const char* pcField, long l1, long l2) {
        if (l1 != l2) {
            sDiff += std::string("\n  ") + pcField + ": " + pcName1 + " " + std::to_string(l1) +
                     ", " + pcName2 + " " + std::to_string(l2);
        }
    };
    texts("timestamp", st1.pcTimeStamp, st2.pcTimeStamp, sizeof st1.pcTimeStamp);
    texts("class", st1.pcClass, st2.pcClass, sizeof st1.pcClass);
    texts("method", st1.pcMethod, st2.pcMethod, sizeof st1.pcMethod);
    number("threadid", st1.lThreadId, st2.lThreadId);
    number("type", st1.lType, st2.lType);
    number("id", st1.lId, st2.lId);
    texts("text", st1.pcText, st2.pcText, sizeof st1.pcText);
    number("category", st1.nCategory, st2.nCategory);
    return sDiff;
}

std::string CLogTap::Take()
{
    std::string sTaken;
    for (int i = 0; i < 2; ++i) {
        std::error_code ec;
        const auto nSize = std::filesystem::file_size(m_asPath[i], ec);
        // A missing file counts as size 0, so one that was not there before and still is not adds
        // nothing. An unchanged size is taken as nothing new, without reading the file.
        if ((ec ? 0 : nSize) == m_asSeen[i].size()) {
            continue;
        }
        std::string sNow = ec ? std::string() : ReadBytes(m_asPath[i]);
        // Records go in before the root's end tag: what is new is what follows the previous
        // content less its end tag.
        const std::size_t nKept = Stripped(m_asSeen[i]).size();
        const std::string sBody = Stripped(sNow);
        // On the first call nothing has been seen, nKept is 0 and the whole body counts as
        // appended, so the declaration and the root's start tag come out with the first records.
        // If the earlier body is no longer the beginning of the file, the full content is shown as
        // rewritten.
        const bool bAppended = sBody.compare(0, nKept, Stripped(m_asSeen[i])) == 0;
        sTaken += (i == 0 ? "[customer]" : "[debug]") +
                  (bAppended ? sBody.substr(nKept) : "[rewritten]" + sNow);
        m_asSeen[i] = std::move(sNow);
    }
    return sTaken;
}

std::string CLogTap::Stripped(const std::string& s)
{
    const std::string sEnd = QARN_END_ROOT_ELEMENT;
    // The size is tested first because the subtraction is unsigned and would wrap for a text
    // shorter than the end tag.
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0
               ? s.substr(0, s.size() - sEnd.size())
               : s;
}

int CWriterClient::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    // The template goes in as an argument, so its own %s is copied as two characters and not
    // expanded. An id other than 1 gets an empty template and still the result 0.
    if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", nMsgId == 1 ? "%s" : "") < 0) {
        pcMsgTemplate[0] = '\0';
    }
    return 0;
}

LocaleGuard::LocaleGuard(const char* pcLocale) : m_bSet(false)
{
    const char* pcPrevious = std::setlocale(LC_ALL, nullptr);
    // The name is copied at once because a later setlocale call may overwrite the string that was
    // returned.
    m_sPrevious = pcPrevious != nullptr ? pcPrevious : "C";
    // When the locale is not installed, setlocale returns null and changes nothing; tests ask
    // IsSet before they rely on it.
    m_bSet = std::setlocale(LC_ALL, pcLocale) != nullptr;
}

LocaleGuard::~LocaleGuard() { static_cast<void>(std::setlocale(LC_ALL, m_sPrevious.c_str())); }

void ReaderTest::SetUp()
{
    // A failure here leaves SetUp before the clock is fixed; gtest then skips the test's body but
    // still runs TearDown.
    ASSERT_TRUE(Create("reader"));
    CQarn_Clock::SetFixedUtc(YEAR, MONTH, DAY, 14, 7, 9, 250);
}

void ReaderTest::TearDown()
{
    CQarn_Clock::Release();
    Remove();
}

std::string ReaderTest::WriteDayFile(const std::string& sName,
                                     const std::vector<RecordSpec>& records)
{
    std::string sPath = TempPath(sName);
    WriteBytes(sPath, DayFileBytes(records));
    return sPath;
}

std::string ReaderTest::LogFile(int nDay, bool bDebug) const
{
    char pcPath[QARN_PATH_SIZE];
    const int nLength =
        std::snprintf(pcPath, sizeof pcPath, QARN_DAY_FILE_FORMAT, m_sDirectory.c_str(),
                      m_sName.c_str(), nDay, bDebug ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
    // snprintf returns the length the whole path needs, so a value of the buffer's size or more
    // means that it was cut. EXPECT is used because gtest's ASSERT macros work only in functions
    // that return void.
    EXPECT_TRUE(nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcPath);
    return pcPath;
}

std::vector<LogElement> ReaderTest::Logged(int nDay, bool bDebug) const
{
    const std::string sPath = LogFile(nDay, bDebug);
    // Opening a missing file would itself log a failure into it.
    if (!std::filesystem::exists(sPath)) {
        return {};
    }
    // A parser of its own leaves the document and the position of the parser under test alone, so
    // a test can look at the log between two reads.
    CQarn_LogParser reader;
    ReadResult result = ReadFile(reader, sPath);
    EXPECT_EQ(result.nOpen, 0) << "the writer's file is not a day file: " << sPath;
    EXPECT_EQ(result.nLast, -1);
    return result.records;
}
