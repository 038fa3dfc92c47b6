// The memory of a load goes back to the system when the next one empties the list: the
// process's resident size, read from /proc/self/statm, with a generous margin.
#include <unistd.h>

#include <QTableView>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QarnMessageType.h"
#include "QuorvelDlg.h"
#include "ViewerFixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;  // their allocators keep freed memory on purpose
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The resident size of the process in bytes, or 0 when it cannot be read.
long long ResidentBytes()
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen("/proc/self/statm", "r"), &std::fclose);
    long long nPages = 0;
    long long nResident = 0;
    if (!pFile || std::fscanf(pFile.get(), "%lld %lld", &nPages, &nResident) != 2) {
        return 0;
    }
    const long nPageSize = sysconf(_SC_PAGESIZE);
    return nPageSize > 0 ? nResident * nPageSize : 0;
}

void Load(const DialogControls& c, const std::string& stPath)
{
    c.Check(IDC_CHECK_CUSTOMER)->setChecked(false);
    c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
    c.Button(IDC_LOAD)->click();
}

}  // namespace

TEST_F(ViewerTest, SmallLoadAfterALargeOneGivesTheLargeOnesMemoryBack)
{
    if (SANITIZED) {
        GTEST_SKIP() << "a sanitizer's allocator keeps what is freed";
    }
    constexpr int LARGE_ROWS = 200000;
    const std::string stText(120, 'm');
    // Written record by record, so that the test's own memory stays small.
    const std::string stLargeFile = Path("large.xml");
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stLargeFile.c_str(), "wb"),
                                                    &std::fclose);
        ASSERT_NE(pFile, nullptr);
        ASSERT_GT(std::fputs("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n",
                             pFile.get()),
                  0);
        for (int i = 0; i < LARGE_ROWS; ++i) {
            ASSERT_GT(std::fprintf(pFile.get(),
                                   "<msg timestamp=\"%s\" class=\"CQarn_Test\" method=\"Run\" "
                                   "threadid=\"42\" type=\"16384\" id=\"%d\">\r\n%s\r\n</msg>\r\n",
                                   RecordTimestamp(i).c_str(), i, stText.c_str()),
                      0);
        }
        ASSERT_GT(std::fputs("</messages>", pFile.get()), 0);
    }
    const std::string stSmallFile = WriteDayFile(
        "small.xml", std::vector<DayRecord>(400, DayRecord{QARN_MSG_CUSTOMER, stText.c_str()}));
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        // A start with the small file, then the large one, then the small one again.
        Load(c, stSmallFile);
        ASSERT_EQ(pList->model()->rowCount(), 400);
        const long long nFresh = ResidentBytes();
        ASSERT_GT(nFresh, 0);
        Load(c, stLargeFile);
        ASSERT_EQ(pList->model()->rowCount(), LARGE_ROWS);
        const long long nLarge = ResidentBytes();
        Load(c, stSmallFile);
        ASSERT_EQ(pList->model()->rowCount(), 400);
        const long long nAfter = ResidentBytes();
        // The large list costs tens of megabytes, so the test can tell.
        EXPECT_GT(nLarge - nFresh, 24LL << 20) << "fresh " << nFresh << ", large " << nLarge;
        EXPECT_LE(nAfter, nFresh + nFresh / 10 + (4LL << 20))
            << "fresh " << nFresh << ", large " << nLarge << ", after " << nAfter;
    });
}
