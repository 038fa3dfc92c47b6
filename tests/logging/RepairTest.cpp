// A day file that is not a complete document keeps its complete records and takes new ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "QarnFileTime.h"

class RepairTest : public DayFileTest
{
protected:
    // Writes bytes as today's customer file, created today.
    void PutDayFile(const std::string& sBytes)
    {
        WriteBytes(DayFile(5), sBytes);
        const int fd = open(DayFile(5).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(QarnSetFileCreationTime(fd, QarnTime(nullptr)));
        close(fd);
    }
    static std::string Record(const std::string& sText)
    {
        return "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"C\" method=\"M\" threadid=\"1\" "
               "type=\"32768\" id=\"1\">\n" +
               sText + "\n</msg>\n";
    }
};

TEST_F(RepairTest, EveryPrefixOfADayFileKeepsItsCompleteRecords)
{
    const char* apcTexts[] = {"one", "two\nlines", "three"};
    for (const char* pcText : apcTexts) {
        theLogWriter.Write(QARN_MSG_CUSTOMER, Record(pcText).c_str());
    }
    const std::string sFull = ReadBytes(DayFile(5));
    std::size_t anEnds[3];
    std::size_t nFrom = 0;
    for (std::size_t& nEnd : anEnds) {
        nEnd = sFull.find("</msg>", nFrom) + 6;
        nFrom = nEnd;
    }
    for (std::size_t nLength = 0; nLength <= sFull.size(); ++nLength) {
        SCOPED_TRACE("prefix of " + std::to_string(nLength) + " bytes");
        PutDayFile(sFull.substr(0, nLength));
        ASSERT_EQ(theLogWriter.AppendRecord(Record("new").c_str(), 0), 0);
        const auto records = ParseDayFile(DayFile(5));
        std::size_t nKept = 0;
        while (nKept < 3 && anEnds[nKept] <= nLength) {
            ++nKept;
        }
        ASSERT_EQ(records.size(), nKept + 1);
        for (std::size_t i = 0; i < nKept; ++i) {
            EXPECT_EQ(records[i].sText, std::string("\n") + apcTexts[i] + "\n");
        }
        EXPECT_EQ(records.back().sText, "\nnew\n");
        EXPECT_EQ(ReadBytes(DayFile(5)).find("\r\r"), std::string::npos);
        if (HasFailure()) {
            break;  // one broken prefix tells enough
        }
    }
}

TEST_F(RepairTest, TextAfterTheEndTagIsDropped)
{
    theLogWriter.Write(QARN_MSG_CUSTOMER, Record("kept").c_str());
    const std::string sFull = ReadBytes(DayFile(5));
    for (const std::string& sTrailer :
         {std::string("\r\n"), std::string("\n\n  "), std::string("<!-- editor -->")}) {
        PutDayFile(sFull + sTrailer);
        ASSERT_EQ(theLogWriter.AppendRecord(Record("added").c_str(), 0), 0);
        const std::string sBytes = ReadBytes(DayFile(5));
        EXPECT_EQ(sBytes,
                  sFull.substr(0, sFull.size() - 11) + OnDisk(Record("added")) + "\r\n</messages>");
    }
}

TEST_F(RepairTest, FileWithoutDayFileStructureIsLeftAlone)
{
    PutDayFile("just some notes, no markup");
    EXPECT_EQ(theLogWriter.AppendRecord(Record("x").c_str(), 0), EBADMSG);
    EXPECT_EQ(ReadBytes(DayFile(5)), "just some notes, no markup");
}

TEST_F(RepairTest, EmptyFileAfterACrashGetsTheSkeleton)
{
    PutDayFile("");
    ASSERT_EQ(theLogWriter.AppendRecord(Record("first").c_str(), 0), 0);
    EXPECT_EQ(ReadBytes(DayFile(5)), OnDisk(std::string(QARN_XML_HEAD).substr(0, 55)) +
                                         OnDisk(Record("first")) + "\r\n</messages>");
}

TEST_F(RepairTest, RepairedFileHasCrLfLineEndsOnly)
{
    theLogWriter.Write(QARN_MSG_CUSTOMER, Record("kept").c_str());
    const std::string sFull = ReadBytes(DayFile(5));
    // Cut just after the record's end tag: a line end and the empty line come back.
    const std::string sAfterRecord = sFull.substr(0, sFull.rfind("</msg>") + 6);
    PutDayFile(sAfterRecord);
    ASSERT_EQ(theLogWriter.AppendRecord(Record("new").c_str(), 0), 0);
    EXPECT_EQ(ReadBytes(DayFile(5)),
              sAfterRecord + "\r\n\r\n" + OnDisk(Record("new")) + "\r\n</messages>");
    // Cut inside the first record: the root's start tag and its line end stay.
    const std::string sHead = OnDisk(std::string(QARN_XML_HEAD).substr(0, 54));  // to <messages>
    PutDayFile(sHead + "\r\n<msg timestamp=\"05/03/2004 14:07");
    ASSERT_EQ(theLogWriter.AppendRecord(Record("new").c_str(), 0), 0);
    EXPECT_EQ(ReadBytes(DayFile(5)), sHead + "\r\n" + OnDisk(Record("new")) + "\r\n</messages>");
}

namespace {
// Bytes read by this process so far (rchar of /proc/self/io), or -1 when unknown.
long long BytesReadSoFar()
{
    const std::string sIo = ReadBytes("/proc/self/io");
    const std::size_t n = sIo.find("rchar: ");
    return n == std::string::npos ? -1 : std::stoll(sIo.substr(n + 7));
}
}  // namespace

// A file at the day file's name whose day file structure, if any, lies far from its end: the
// writer looks only at the end, and refuses it without reading the rest.
struct FarTailCase
{
    const char* name;
    long long llSize;    // the file is cut or extended (sparse, with zeros) to this size
    bool bCompleteHead;  // a complete day file of one record at its start, else the head alone
    bool bRefused;
};

class FarTailTest : public RepairTest, public ::testing::WithParamInterface<FarTailCase>
{
};

TEST_P(FarTailTest, IsRefusedUnchangedWhenTheStructureLiesOutsideTheEnd)
{
    const FarTailCase& c = GetParam();
    theLogWriter.Write(QARN_MSG_CUSTOMER, Record("kept").c_str());
    const std::string sFull = ReadBytes(DayFile(5));
    const std::string sHead = c.bCompleteHead ? sFull : sFull.substr(0, 57);  // to <messages>
    PutDayFile(sHead);
    ASSERT_EQ(truncate(DayFile(5).c_str(), static_cast<off_t>(c.llSize)), 0);
    struct stat stBefore = {};
    ASSERT_EQ(stat(DayFile(5).c_str(), &stBefore), 0);

    const long long llReadBefore = BytesReadSoFar();
    const int nResult = theLogWriter.AppendRecord(Record("new").c_str(), 0);
    const long long llRead = BytesReadSoFar() - llReadBefore;
    if (!c.bRefused) {
        EXPECT_EQ(nResult, 0);
        EXPECT_EQ(ReadBytes(DayFile(5)),
                  sFull.substr(0, sFull.size() - 11) + OnDisk(Record("new")) + "\r\n</messages>");
        return;
    }
    EXPECT_EQ(nResult, CQarn_LogWriter::NOT_A_DAY_FILE);
    EXPECT_LT(llRead, 1024 * 1024) << "the writer read the file far from its end";
    struct stat stAfter = {};
    ASSERT_EQ(stat(DayFile(5).c_str(), &stAfter), 0);
    EXPECT_EQ(stAfter.st_size, stBefore.st_size);
    EXPECT_EQ(stAfter.st_blocks, stBefore.st_blocks);
    EXPECT_EQ(stAfter.st_mtim.tv_sec, stBefore.st_mtim.tv_sec);
    EXPECT_EQ(stAfter.st_mtim.tv_nsec, stBefore.st_mtim.tv_nsec);
    const int fd = open(DayFile(5).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string sStart(sHead.size(), '\0');
    EXPECT_EQ(pread(fd, &sStart[0], sStart.size(), 0), static_cast<ssize_t>(sStart.size()));
    close(fd);
    EXPECT_EQ(sStart, sHead);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FarTailTest,
    ::testing::Values(FarTailCase{"head_then_four_sparse_gigabytes", 4LL << 30, false, true},
                      FarTailCase{"day_file_then_a_sparse_megabyte", 1LL << 20, true, true},
                      FarTailCase{"day_file_then_zeros_within_the_end", 60 * 1024, true, false}),
    [](const auto& row) { return std::string(row.param.name); });
