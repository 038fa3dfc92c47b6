// Names and documents from a hostile world: a name is a path and nothing else, and no name and
// no content makes Open (or Find) open a connection, wait on a FIFO or read without end.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "QarnTestListener.h"
#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// Long enough for any refusal, short enough that a hang fails the test and not the run.
constexpr unsigned WATCHDOG_SECONDS = 60;

// What a hostile name stands for; the test makes the files it needs in its own directory,
// which is also the current directory while it runs.
enum class NameKind
{
    FILE_URI_OF_FIFO,      // "file://" + the path of a FIFO without a writer
    FILE_URI_OF_DAY_FILE,  // "file://" + the path of a good day file
    HTTP_URL,              // http://127.0.0.1:<listener>/day.xml
    HTTPS_URL,             // https://127.0.0.1:<listener>/day.xml
    PERCENT_00,            // "file://" + the day file's path + "%00.xml"
    RELATIVE_FILE_X        // "file:x", a real day file of that name in the current directory
};

struct HostileNameCase
{
    const char* name;
    NameKind eKind;
    int nResult;
    const char* pcDetail;  // what the text after "Error parsing log file <name> : " begins with
};

const HostileNameCase HOSTILE_NAMES[] = {
    {"file_uri_of_fifo", NameKind::FILE_URI_OF_FIFO, 1002,
     "unable to open primary document entity '"},
    {"file_uri_of_day_file", NameKind::FILE_URI_OF_DAY_FILE, 1002,
     "unable to open primary document entity '"},
    {"http_url", NameKind::HTTP_URL, 1002, "unable to open primary document entity '"},
    {"https_url", NameKind::HTTPS_URL, 1002, "unable to open primary document entity '"},
    {"percent_00", NameKind::PERCENT_00, 1002, "unable to open primary document entity '"},
    {"relative_file_x", NameKind::RELATIVE_FILE_X, 0, ""},
};

// Runs a test in its directory and goes back to where it was.
class HostileWorldTest : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        std::array<char, 4096> pcDirectory{};
        ASSERT_NE(::getcwd(pcDirectory.data(), pcDirectory.size()), nullptr);
        m_sPrevious = pcDirectory.data();
        ASSERT_EQ(::chdir(m_sDirectory.c_str()), 0) << std::strerror(errno);
    }
    void TearDown() override
    {
        EXPECT_EQ(::chdir(m_sPrevious.c_str()), 0) << std::strerror(errno);
        ReaderTest::TearDown();
    }

    std::vector<RecordSpec> Records() const
    {
        return {RecordSpec().Id("1").Body("first"), RecordSpec().Id("2").Body("second")};
    }

    std::string m_sPrevious;
    CQarn_TestListener m_listener;
};

class HostileNameTest : public HostileWorldTest,
                        public ::testing::WithParamInterface<HostileNameCase>
{
protected:
    std::string NameFor(NameKind eKind)
    {
        const std::string sDayFile = WriteDayFile("day-05.xml", Records());
        switch (eKind) {
            case NameKind::FILE_URI_OF_FIFO: {
                const std::string sFifo = TempPath("pipe-05.xml");
                EXPECT_EQ(::mkfifo(sFifo.c_str(), 0600), 0) << std::strerror(errno);
                return "file://" + sFifo;
            }
            case NameKind::FILE_URI_OF_DAY_FILE:
                return "file://" + sDayFile;
            case NameKind::HTTP_URL:
                return m_listener.Url("http", "/day.xml");
            case NameKind::HTTPS_URL:
                return m_listener.Url("https", "/day.xml");
            case NameKind::PERCENT_00:
                return "file://" + sDayFile + "%00.xml";
            case NameKind::RELATIVE_FILE_X:
                WriteDayFile("file:x", Records());
                return "file:x";
        }
        return "";
    }
};

TEST_P(HostileNameTest, IsOpenedAsAPathAndNothingElse)
{
    const HostileNameCase& rCase = GetParam();
    const std::string sName = NameFor(rCase.eKind);
    for (int nWorkers : {1, 8}) {
        SCOPED_TRACE("workers " + std::to_string(nWorkers));
        CQarn_TestWatchdog watchdog(WATCHDOG_SECONDS);
        CQarn_LogParser parser;
        parser.SetWorkers(nWorkers);
        const ReadResult result = ReadFile(parser, sName);
        EXPECT_EQ(result.nOpen, rCase.nResult);
        if (rCase.nResult == 0) {
            ASSERT_EQ(result.records.size(), 2u);
            EXPECT_EQ(Text(result.records[1]), "second");
        } else {
            const std::string sExpected = "Error parsing log file " + sName + " : " +
                                          rCase.pcDetail + sName + "': No such file or directory.";
            EXPECT_EQ(std::string(parser.GetLastFailureText()), sExpected);
        }
        EXPECT_FALSE(m_listener.WasConnected()) << "the name reached a URL resolver";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(HOSTILE_NAMES), CaseName());

TEST_F(HostileWorldTest, FindTakesADirectoryThatLooksLikeAUrlAsAPath)
{
    CQarn_TestWatchdog watchdog(WATCHDOG_SECONDS);
    char pcPath[QARN_PATH_SIZE];
    CQarn_LogParser parser;
    EXPECT_EQ(parser.Find(m_listener.Url("http", "").c_str(), "app", 5, pcPath, 0), -1000);
    EXPECT_EQ(pcPath[0], '\0');
    EXPECT_FALSE(m_listener.WasConnected());
}

// ---------------------------------------------------------------------------------------------
// Documents that point at the listener: nothing of them is ever fetched

struct HostileContentCase
{
    const char* name;
    const char* pcPrologue;  // before the root; "%URL%" stands for a URL of the listener
    const char* pcRootAttributes;
    const char* pcRecordExtra;  // inside the first record, before its text
    int nResult;
};

const HostileContentCase HOSTILE_CONTENTS[] = {
    {"external_entity", "<!DOCTYPE messages [<!ENTITY e SYSTEM \"%URL%/e.txt\">]>\n", "", "&e;",
     1002},
    {"external_dtd", "<!DOCTYPE messages SYSTEM \"%URL%/day.dtd\">\n", "", "", 1002},
    {"parameter_entity", "<!DOCTYPE messages [<!ENTITY % p SYSTEM \"%URL%/p.dtd\"> %p;]>\n", "", "",
     1002},
    {"xinclude", "", " xmlns:xi=\"http://www.w3.org/2001/XInclude\"",
     "<xi:include href=\"%URL%/more.xml\" parse=\"xml\"/>", 0},
    {"schema_location", "",
     " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
     " xsi:schemaLocation=\"urn:qarn %URL%/day.xsd\""
     " xsi:noNamespaceSchemaLocation=\"%URL%/day.xsd\"",
     "", 0},
    {"stylesheet", "<?xml-stylesheet type=\"text/xsl\" href=\"%URL%/day.xsl\"?>\n", "", "", 0},
};

std::string Replaced(std::string s, const std::string& sUrl)
{
    for (std::size_t n = s.find("%URL%"); n != std::string::npos; n = s.find("%URL%", n)) {
        s.replace(n, 5, sUrl);
    }
    return s;
}

class HostileContentTest : public HostileWorldTest,
                           public ::testing::WithParamInterface<HostileContentCase>
{
};

TEST_P(HostileContentTest, FetchesNothing)
{
    const HostileContentCase& rCase = GetParam();
    const std::string sUrl = m_listener.Url("http", "");
    std::string sBody;
    for (int i = 0; i < 40; ++i) {
        RecordSpec record = RecordSpec().Id(std::to_string(i + 1));
        if (i == 0) {
            record.Body(Replaced(rCase.pcRecordExtra, sUrl) + "text");
        }
        sBody += RecordText(record) + "\n";
    }
    const std::string sFile =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + Replaced(rCase.pcPrologue, sUrl) +
        "<messages" + Replaced(rCase.pcRootAttributes, sUrl) + ">\n" + sBody + "</messages>\n";
    const std::string sPath = TempPath("hostile-05.xml");
    WriteBytes(sPath, OnDisk(sFile));
    for (int nWorkers : {1, 8}) {
        SCOPED_TRACE("workers " + std::to_string(nWorkers));
        CQarn_TestWatchdog watchdog(WATCHDOG_SECONDS);
        CQarn_LogParser parser;
        parser.SetWorkers(nWorkers);
        const ReadResult result = ReadFile(parser, sPath);
        EXPECT_EQ(result.nOpen, rCase.nResult) << parser.GetLastFailureText();
        if (rCase.nResult == 0) {
            EXPECT_EQ(result.records.size(), 40u);
        }
        EXPECT_FALSE(m_listener.WasConnected()) << "the document made the library connect";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, HostileContentTest, ::testing::ValuesIn(HOSTILE_CONTENTS),
                         CaseName());
}  // namespace
