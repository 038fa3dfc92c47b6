// Fixture of the reader's tests: a temporary directory per test with the writer pointed at it,
// a fixed clock, day files written byte by byte, and the records the parser logged.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CQarn_LogParser.h"
#include "LogElement.h"
#include "QarnTestFiles.h"

// Path of a file in the shared fixture folder (also the fuzzer's seeds).
std::string FixturePath(const std::string& sName);

// One record laid out as the writer lays it out (line feeds, not yet CR LF), values as given:
// they go into the file unescaped.
struct RecordSpec
{
    std::string sTimeStamp = "05/03/2004 14:07:09.250";
    std::string sClass = "CTest";
    std::string sMethod = "Run";
    std::string sThreadId = "1";
    std::string sType = "32768";
    std::string sId = "1";
    std::string sText = "text";
    std::string sElement = "msg";
    std::string sExtra;  // markup after the id attribute, inside the start tag

    RecordSpec& TimeStamp(std::string s)
    {
        sTimeStamp = std::move(s);
        return *this;
    }
    RecordSpec& ClassName(std::string s)
    {
        sClass = std::move(s);
        return *this;
    }
    RecordSpec& MethodName(std::string s)
    {
        sMethod = std::move(s);
        return *this;
    }
    RecordSpec& ThreadId(std::string s)
    {
        sThreadId = std::move(s);
        return *this;
    }
    RecordSpec& Type(std::string s)
    {
        sType = std::move(s);
        return *this;
    }
    RecordSpec& Id(std::string s)
    {
        sId = std::move(s);
        return *this;
    }
    RecordSpec& Body(std::string s)
    {
        sText = std::move(s);
        return *this;
    }
    RecordSpec& Element(std::string s)
    {
        sElement = std::move(s);
        return *this;
    }
    RecordSpec& Extra(std::string s)
    {
        sExtra = std::move(s);
        return *this;
    }
};
std::string RecordText(const RecordSpec& rSpec);
// A whole day file: declaration, root, the records, the end tag; CR LF line ends.
std::string DayFileBytes(const std::vector<RecordSpec>& records);

// The records that Open reads from a file, and the result that ended the reading.
struct ReadResult
{
    int nOpen = 0;
    std::vector<LogElement> records;
    int nLast = 0;  // the result of the call that ended the loop (-1 at the end)
};
ReadResult ReadFile(CQarn_LogParser& rParser, const std::string& sPath);

// A record's texts as std::string, for readable comparisons.
inline std::string Text(const LogElement& st) { return st.pcText; }
inline std::string Class(const LogElement& st) { return st.pcClass; }
inline std::string Method(const LogElement& st) { return st.pcMethod; }

// Names the rows of a table of cases by their name field.
struct CaseName
{
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& rInfo) const
    {
        return rInfo.param.name;
    }
};
// Prints a row of a table of cases by its name, so that gtest's output shows the row rather
// than its bytes. A test file makes it visible to its rows with "using qarn_test::operator<<;"
// in each namespace that holds rows (argument-dependent lookup looks only there).
namespace qarn_test {
template <class T, class = decltype(std::declval<const T&>().name)>
std::ostream& operator<<(std::ostream& rOut, const T& rCase)
{
    return rOut << rCase.name;
}
}  // namespace qarn_test
// Names the rows of a table of fixture files by the file name without its extension.
struct FileCaseName
{
    std::string operator()(const ::testing::TestParamInfo<const char*>& rInfo) const
    {
        const std::string sName = rInfo.param;
        return sName.substr(0, sName.find('.'));
    }
};

// The base seed of the randomised tests: QARN_DIFF_SEED=<n> in the environment, else a fixed
// one.
std::uint64_t BaseSeed();
// A row's seed: the base seed mixed with the row's name (FNV-1a), so rows differ.
std::uint64_t RowSeed(const char* pcName);

// The text with control and non-ASCII bytes escaped, at most nMax bytes of it.
std::string Shown(const char* pcBytes, std::size_t nSize, std::size_t nMax = 160);
std::string Shown(const std::string& s);
// A fixed text field: its text up to the NUL, and how many of the bytes after it are not zero
// (a field's unused bytes are all zero in a returned record).
std::string ShownField(const char* pcField, std::size_t nSize);
// The differences between two records, field by field over whole buffers (the bytes after a
// text's NUL are part of the record), each side under its name; empty when they agree.
std::string RecordDifferences(const LogElement& st1, const char* pcName1, const LogElement& st2,
                              const char* pcName2);

// The records that the writer inserted into one writer name's customer and debug day files
// since the last call.
class CLogTap
{
public:
    CLogTap(std::string sCustomer, std::string sDebug)
        : m_asPath{std::move(sCustomer), std::move(sDebug)}
    {
    }

    std::string Take();
    // Forgets the files (after they were removed).
    void Reset()
    {
        m_asSeen[0].clear();
        m_asSeen[1].clear();
    }

    const std::string& Path(int i) const { return m_asPath[i]; }

private:
    static std::string Stripped(const std::string& s);

    std::string m_asPath[2];
    std::string m_asSeen[2];
};

// A client of the writer whose one message, id 1, prints its argument.
class CWriterClient : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;
};

// Switches the process's locale for the life of the object.
class LocaleGuard
{
public:
    explicit LocaleGuard(const char* pcLocale);
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    std::string m_sPrevious;
    bool m_bSet;
};

class ReaderTest : public ::testing::Test, protected CQarn_TestDayDirectory
{
protected:
    // The fixed "now" of every test unless it sets its own: 5 March 2004, 14:07:09.250 UTC.
    static constexpr int YEAR = 2004;
    static constexpr int MONTH = 3;
    static constexpr int DAY = 5;

    void SetUp() override;
    void TearDown() override;

    // A path in the test's directory.
    std::string TempPath(const std::string& sName) const { return m_sDirectory + "/" + sName; }
    // Writes a day file with these records into the test's directory; returns its path.
    std::string WriteDayFile(const std::string& sName, const std::vector<RecordSpec>& records);

    // The customer (or debug) day file that the writer fills on day nDay.
    std::string LogFile(int nDay = DAY, bool bDebug = false) const;
    // What the parser logged into that file, read back with a parser of its own.
    std::vector<LogElement> Logged(int nDay = DAY, bool bDebug = false) const;
};
