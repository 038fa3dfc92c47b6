// The reader's threads: the group that starts and always joins them, an Open whose threads
// cannot all be started, and Open under an address-space limit.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QarnTestListener.h"
#include "QarnThreadGroup.h"
#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

// The sanitizers reserve terabytes of address space: no address-space limit can apply there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QARN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QARN_TEST_SANITIZED 1
#endif
#endif

namespace {
using qarn_test::operator<<;
using StartFailure = CQarn_ThreadGroup::StartFailure;

// A day file of about nBytes in the writer's layout.
std::vector<RecordSpec> RecordsOfAbout(std::size_t nBytes)
{
    std::vector<RecordSpec> records;
    for (std::size_t nSize = 0; nSize < nBytes; nSize += 260) {
        records.push_back(
            RecordSpec()
                .Id(std::to_string(records.size()))
                .Body("record " + std::to_string(records.size()) + std::string(100, 'r')));
    }
    return records;
}

void ExpectSameRecords(const ReadResult& result, const ReadResult& expected)
{
    ASSERT_EQ(result.nOpen, expected.nOpen);
    ASSERT_EQ(result.records.size(), expected.records.size());
    for (std::size_t i = 0; i < result.records.size(); ++i) {
        ASSERT_EQ(std::memcmp(&result.records[i], &expected.records[i], sizeof(LogElement)), 0)
            << "record " << i;
    }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The group itself

TEST(ThreadGroupTest, JoinsEveryThreadItStarted)
{
    std::atomic<int> nDone{0};
    std::size_t nStarted = 0;
    {
        CQarn_ThreadGroup group;
        for (int i = 0; i < 8; ++i) {
            nStarted += group.Start([&nDone] { ++nDone; }) ? 1 : 0;
        }
        EXPECT_EQ(group.Started(), nStarted);
    }  // the destructor joins
    EXPECT_EQ(nStarted, 8u);
    EXPECT_EQ(nDone.load(), 8);
}

TEST(ThreadGroupTest, JoinAllLetsTheGroupStartAgain)
{
    CQarn_ThreadGroup group;
    std::atomic<int> nDone{0};
    ASSERT_TRUE(group.Start([&nDone] { ++nDone; }));
    group.JoinAll();
    EXPECT_EQ(group.Started(), 0u);
    EXPECT_EQ(nDone.load(), 1);
    ASSERT_TRUE(group.Start([&nDone] { ++nDone; }));
    group.JoinAll();
    EXPECT_EQ(nDone.load(), 2);
}

TEST(ThreadGroupTest, WorkThatThrowsEndsItsThreadOnly)
{
    CQarn_ThreadGroup group;
    std::atomic<int> nDone{0};
    ASSERT_TRUE(group.Start([] { throw std::runtime_error("work failed"); }));
    ASSERT_TRUE(group.Start([&nDone] { ++nDone; }));
    group.JoinAll();
    EXPECT_EQ(nDone.load(), 1);
}

TEST(ThreadGroupTest, WorkersHaveTheirStack)
{
    // Each thread gets the stack the group promises, not the system's default.
    std::atomic<std::size_t> nStack{0};
    CQarn_ThreadGroup group;
    ASSERT_TRUE(group.Start([&nStack] {
        pthread_attr_t attributes;
        std::size_t nSize = 0;
        if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
            ::pthread_attr_getstacksize(&attributes, &nSize);
            ::pthread_attr_destroy(&attributes);
        }
        nStack = nSize;
    }));
    group.JoinAll();
    EXPECT_GE(nStack.load(), CQarn_ThreadGroup::STACK_BYTES);
    EXPECT_LT(nStack.load(), CQarn_ThreadGroup::STACK_BYTES + std::size_t{64} * 1024);
}

struct StartFailureCase
{
    const char* name;
    unsigned nNth;
    StartFailure eHow;
};

class ThreadGroupStartTest : public ::testing::TestWithParam<StartFailureCase>
{
protected:
    void TearDown() override { CQarn_ThreadGroup::FailStartForTest(0, StartFailure::BAD_ALLOC); }
};

TEST_P(ThreadGroupStartTest, StartThatFailsStartsNothingAndTheRestRun)
{
    const StartFailureCase& r = GetParam();
    std::atomic<unsigned> nRan{0};  // a bit per work that ran
    std::vector<bool> started;
    {
        CQarn_ThreadGroup group;
        CQarn_ThreadGroup::FailStartForTest(r.nNth, r.eHow);
        for (unsigned i = 0; i < 5; ++i) {
            started.push_back(group.Start([&nRan, i] { nRan |= 1u << i; }));
        }
    }
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(started[i], i + 1 != r.nNth) << "start " << i + 1;
        EXPECT_EQ((nRan.load() >> i & 1u) != 0, started[i]) << "work " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ThreadGroupStartTest,
    ::testing::Values(StartFailureCase{"first_bad_alloc", 1, StartFailure::BAD_ALLOC},
                      StartFailureCase{"third_eagain", 3, StartFailure::NO_THREADS},
                      StartFailureCase{"last_bad_alloc", 5, StartFailure::BAD_ALLOC}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Open when a thread cannot be started: the sequential result, whichever thread it was

struct OpenStartCase
{
    const char* name;
    std::size_t nBytes;  // the file's size: from 4 MB its snapshot is read by several threads
    unsigned nNth;       // the start that fails
    StartFailure eHow;
    bool bSplitUsed;  // whether the pieces still give the document
};

class ReaderThreadStartTest : public ReaderTest, public ::testing::WithParamInterface<OpenStartCase>
{
protected:
    void TearDown() override
    {
        CQarn_ThreadGroup::FailStartForTest(0, StartFailure::BAD_ALLOC);
        ReaderTest::TearDown();
    }
};

TEST_P(ReaderThreadStartTest, OpenGivesTheSequentialResult)
{
    const OpenStartCase& r = GetParam();
    const std::string sPath = WriteDayFile("threads-05.xml", RecordsOfAbout(r.nBytes));
    CQarn_LogParser sequential;
    sequential.SetWorkers(1);
    const ReadResult expected = ReadFile(sequential, sPath);
    ASSERT_EQ(expected.nOpen, 0);

    CQarn_LogParser parser;
    parser.SetWorkers(8);
    CQarn_ThreadGroup::FailStartForTest(r.nNth, r.eHow);
    const ReadResult result = ReadFile(parser, sPath);
    ExpectSameRecords(result, expected);
    EXPECT_GT(parser.GetLastParse().nPieces, 1);
    EXPECT_EQ(parser.GetLastParse().bSplitUsed, r.bSplitUsed);
}

// 8 MB is read in 4 shares (3 threads), then parsed in 8 pieces (7 threads); 3 MB only in
// pieces.
INSTANTIATE_TEST_SUITE_P(
    Starts, ReaderThreadStartTest,
    ::testing::Values(
        OpenStartCase{"reader_bad_alloc", 8u << 20, 2, StartFailure::BAD_ALLOC, true},
        OpenStartCase{"reader_eagain", 8u << 20, 1, StartFailure::NO_THREADS, true},
        OpenStartCase{"piece_after_readers_bad_alloc", 8u << 20, 5, StartFailure::BAD_ALLOC, false},
        OpenStartCase{"first_piece_eagain", 3u << 20, 1, StartFailure::NO_THREADS, false},
        OpenStartCase{"last_piece_bad_alloc", 3u << 20, 7, StartFailure::BAD_ALLOC, false}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Open under an address-space limit: what fits sequentially fits on eight workers, and after

#if !defined(QARN_TEST_SANITIZED)
namespace {
// The address space mapped by this process now, in bytes.
std::uint64_t MappedBytes()
{
    std::FILE* pFile = std::fopen("/proc/self/statm", "r");
    unsigned long long llPages = 0;
    if (pFile != nullptr) {
        if (std::fscanf(pFile, "%llu", &llPages) != 1) {
            llPages = 0;
        }
        std::fclose(pFile);
    }
    return static_cast<std::uint64_t>(llPages) *
           static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Exit codes of the child below.
enum ChildExit
{
    CHILD_OK = 0,
    CHILD_NO_LIMIT = 10,      // setrlimit failed
    CHILD_TOO_SMALL = 11,     // even the first sequential Open failed: the limit is too tight
    CHILD_SPLIT_FAILED = 12,  // Open on eight workers failed
    CHILD_AFTER_FAILED = 13,  // the sequential Open after it failed
    CHILD_KEPT_MEMORY = 14    // a failed split left the address space larger than before it
};
}  // namespace
#endif

using ReaderAddressSpaceTest = ReaderTest;

TEST_F(ReaderAddressSpaceTest, SplitFitsWhereTheSequentialParseFitsAndLeavesNothingBehind)
{
#if defined(QARN_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizers need more address space than any limit leaves";
#else
    const std::string sPath = WriteDayFile("limit-05.xml", RecordsOfAbout(std::size_t{12} << 20));
    // About what `ulimit -v 180000` leaves a small program: 176 MB above what this test
    // process has mapped already (its own libraries and the test framework).
    const std::uint64_t nLimit = MappedBytes() + std::uint64_t{176} * 1024 * 1024;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        ::alarm(120);
        // One heap arena for every thread: a busy machine otherwise makes the allocator open
        // a new 64 MB arena for a worker that meets a locked one, which is no leak of ours.
        static_cast<void>(::mallopt(M_ARENA_MAX, 1));
        const rlimit stLimit{nLimit, nLimit};
        if (::setrlimit(RLIMIT_AS, &stLimit) != 0) {
            ::_exit(CHILD_NO_LIMIT);
        }
        int nExit = CHILD_OK;
        {
            CQarn_LogParser parser;
            parser.SetWorkers(1);
            if (parser.Open(sPath.c_str()) != 0) {
                ::_exit(CHILD_TOO_SMALL);
            }
            parser.ReleaseDocument();
            parser.SetWorkers(8);
            if (parser.Open(sPath.c_str()) != 0) {
                nExit = CHILD_SPLIT_FAILED;
            }
            parser.ReleaseDocument();
            // The allocator keeps the arenas that the first workers made, for the next ones;
            // a split given up when its fourth thread cannot start leaves nothing more.
            const std::uint64_t nBefore = MappedBytes();
            CQarn_ThreadGroup::FailStartForTest(4, StartFailure::NO_THREADS);
            if (nExit == CHILD_OK && parser.Open(sPath.c_str()) != 0) {
                nExit = CHILD_SPLIT_FAILED;
            }
            parser.ReleaseDocument();
            const std::uint64_t nAfter = MappedBytes();
            if (nExit == CHILD_OK && nAfter > nBefore + (std::uint64_t{1} << 20)) {
                std::fprintf(stderr, "mapped %llu bytes before, %llu after\n",
                             static_cast<unsigned long long>(nBefore),
                             static_cast<unsigned long long>(nAfter));
                nExit = CHILD_KEPT_MEMORY;
            }
            parser.SetWorkers(1);
            if (nExit == CHILD_OK && parser.Open(sPath.c_str()) != 0) {
                nExit = CHILD_AFTER_FAILED;
            }
            parser.ReleaseDocument();
        }
        ::_exit(nExit);
    }
    int nStatus = 0;
    while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(nStatus)) << "the child ended by signal " << WTERMSIG(nStatus);
    EXPECT_EQ(WEXITSTATUS(nStatus), CHILD_OK);
#endif
}
