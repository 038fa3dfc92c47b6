// qarn_bench_viewer_day: the viewer's merged views through the real dialog (Qt's offscreen
// platform unless another is asked for), each load timed from its start to the status line and
// compared with the single loads of the same files measured in the same round:
//
//   day view        a customer and a debug file of one day, N records each (a quarter of each
//                   file's records are in both, as the writer puts customer records into both):
//                   merged load / (customer load + debug load)       target: at most 1.3
//   bytes a row     the heap the filled list holds after the day view's load, per row, against
//                   the single load of the debug file measured the same way
//                                                                    target: at most 1.1 times
//   8 files         8 files of N / 4 records each (8 programs of one day, no record in two):
//                   merged load / the sum of the 8 single loads      target: at most 1.3
//
// Rounds run the loads interleaved (the single loads, then the merged ones); every figure is
// printed with the load average when it was measured, and the medians end with met or missed.
// Every record is listed (no check box checked), newest first.
//
// Options: --qarn_records=N (default 1000000), --qarn_rounds=N (default 3). The files are made
// in a directory of their own under the temporary directory ($TMPDIR), removed at the end; the
// two day files of 1,000,000 records take about 230 MB each, and the parser's documents of both
// a few GB while they are read.
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QarnMfc.h"
#include "QarnMfcTesting.h"
#include "QuorvelDlg.h"

namespace {

constexpr double TARGET_DAY_RATIO = 1.3;
constexpr double TARGET_BYTES_RATIO = 1.1;
constexpr double TARGET_EIGHT_RATIO = 1.3;
constexpr int EIGHT_FILES = 8;
// Of every 7 records of the day in time order: 3 in the customer file only, 3 in the debug file
// only, 1 in both; so each file holds 4 of 7, and a quarter of each file is in both.
constexpr long DAY_PATTERN = 7;
using Clock = std::chrono::steady_clock;

long g_nRecords = 1000000;
int g_nRounds = 3;
std::string g_stDir;
CDialog* g_pDialog = nullptr;
int g_nMissed = 0;
long g_nShared = 0;  // the records of the day in both files

// The dialog with its merged loads within reach.
class BenchDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::LoadDay;
    using CQuorvelDlg::LoadFiles;
};

template <typename Widget>
Widget* Control(int nId)
{
    return qobject_cast<Widget*>(QarnControlWidget(*g_pDialog, nId));
}

// In-use heap bytes, including large blocks that malloc maps on its own.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// The 1-minute load average, or -1 when it cannot be read.
double LoadAverage()
{
    double dLoad = 0;
    return getloadavg(&dLoad, 1) == 1 ? dLoad : -1;
}

// Writes stBuffer to the file, or ends the program.
void Flush(FILE* pFile, std::string& stBuffer)
{
    if (std::fwrite(stBuffer.data(), 1, stBuffer.size(), pFile) != stBuffer.size()) {
        std::perror("fwrite");
        std::exit(1);
    }
    stBuffer.clear();
}

// One record in the writer's layout: record nSeq of the day at nMs milliseconds after midnight,
// with texts of 20 to 180 characters (some with a line feed, an entity reference or a Latin-1
// letter) as the other viewer benchmarks write them.
void AppendRecord(std::string& stBuffer, long nSeq, long nMs, int lType)
{
    static const char* const pcClasses[] = {"COrderService", "CQarn_LogParser", "CStockKeeper",
                                            "CPaymentGateway"};
    static const char* const pcMethods[] = {"ReceiveOrder", "Open", "ReserveStock", "Charge",
                                            "ShipOrder"};
    static const char* const pcPieces[] = {"Order ORD-0042 received",
                                           " from Caf\xC3\xA9 M\xC3\xBCller",
                                           ", 3 article(s)",
                                           " &amp; a gift card",
                                           "\nsecond line of the message",
                                           " with SKU-3310 &lt;reserved&gt;",
                                           " in warehouse Lyon Part-Dieu",
                                           " total 142.50 EUR"};
    char pcHeader[512];
    const int n = std::snprintf(
        pcHeader, sizeof pcHeader,
        "<msg timestamp=\"05/03/2004 %02ld:%02ld:%02ld.%03ld\" class=\"%s\" method=\"%s\" "
        "threadid=\"%ld\" type=\"%d\" id=\"%ld\">\r\n",
        nMs / 3600000 % 24, nMs / 60000 % 60, nMs / 1000 % 60, nMs % 1000, pcClasses[nSeq % 4],
        pcMethods[nSeq % 5], 1400 + nSeq % 4, lType, 2000 + nSeq % 97);
    if (n < 0 || n >= static_cast<int>(sizeof pcHeader)) {
        std::exit(1);
    }
    stBuffer += pcHeader;
    const long nPieces = 1 + nSeq % 7;
    for (long p = 0; p < nPieces; ++p) {
        for (const char* pc = pcPieces[(nSeq + p) % 8]; *pc != '\0'; ++pc) {
            if (*pc == '\n') {
                stBuffer += '\r';
            }
            stBuffer += *pc;
        }
    }
    stBuffer += "\r\n</msg>\r\n\r\n";
}

// An open day file with its skeleton's head written.
struct DayWriter
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile{nullptr, &std::fclose};
    std::string stBuffer;
    long nRecords = 0;

    explicit DayWriter(const std::string& stPath)
        : pFile(std::fopen(stPath.c_str(), "wb"), &std::fclose)
    {
        if (!pFile) {
            std::perror(stPath.c_str());
            std::exit(1);
        }
        stBuffer = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    }
    void Add(long nSeq, long nMs, int lType)
    {
        AppendRecord(stBuffer, nSeq, nMs, lType);
        ++nRecords;
        if (stBuffer.size() > (1 << 20)) {
            Flush(pFile.get(), stBuffer);
        }
    }
    void Close()
    {
        stBuffer += "</messages>";
        Flush(pFile.get(), stBuffer);
        if (std::fclose(pFile.release()) != 0) {
            std::perror("fclose");
            std::exit(1);
        }
    }
};

// The customer and the debug file of one day, nRecords each: stDay[0] the customer file.
std::vector<std::string> WriteDay(long nRecords)
{
    const std::vector<std::string> stPaths = {g_stDir + "/shop-05.xml", g_stDir + "/shop-05-d.xml"};
    DayWriter customer(stPaths[0]);
    DayWriter debug(stPaths[1]);
    static const int lCustomerTypes[] = {0x8000, 0x8002, 0xC000};
    static const int lDebugTypes[] = {0x2000, 0x2001, 0x1000, 0x2003, 0x4000, 0x2005, 0x3000};
    // 40 ms apart: 1.75 million records fill about 19 hours of the day.
    for (long nSeq = 0; customer.nRecords < nRecords || debug.nRecords < nRecords; ++nSeq) {
        const long nMs = nSeq * 40;
        const long nSlot = nSeq % DAY_PATTERN;
        if (nSlot == 0) {
            if (customer.nRecords < nRecords && debug.nRecords < nRecords) {
                customer.Add(nSeq, nMs, 0x8000);
                debug.Add(nSeq, nMs, 0x8000);
                ++g_nShared;
            }
        } else if (nSlot <= 3) {
            if (customer.nRecords < nRecords) {
                customer.Add(nSeq, nMs, lCustomerTypes[nSeq % 3]);
            }
        } else if (debug.nRecords < nRecords) {
            debug.Add(nSeq, nMs, lDebugTypes[nSeq % 7]);
        }
    }
    customer.Close();
    debug.Close();
    return stPaths;
}

// Eight programs' files of the same day, nRecords each, their records interleaved in time.
std::vector<std::string> WriteEight(long nRecords)
{
    static const int lTypes[] = {0x8000, 0x2000, 0x2001, 0x2002, 0x1000, 0x2003,
                                 0x4000, 0x2004, 0xC000, 0x2005, 0x3000, 0x8002};
    std::vector<std::string> stPaths;
    for (int nFile = 0; nFile < EIGHT_FILES; ++nFile) {
        char pcName[64];
        const int n = std::snprintf(pcName, sizeof pcName, "/program%d-05.xml", nFile + 1);
        if (n < 0 || n >= static_cast<int>(sizeof pcName)) {
            std::exit(1);
        }
        stPaths.push_back(g_stDir + pcName);
        DayWriter file(stPaths.back());
        for (long i = 0; i < nRecords; ++i) {
            const long nSeq = i * EIGHT_FILES + nFile;
            file.Add(nSeq, nSeq * 30, lTypes[nSeq % 12]);
        }
        file.Close();
    }
    return stPaths;
}

// What one load showed: its seconds, the rows listed, and the heap its list holds per row.
struct Load
{
    double dSeconds = 0;
    long nRows = 0;
    double dBytesPerRow = 0;
    double dLoadAverage = 0;
};

// Empties the list (a load of no file: its box is taken by the hook), runs load, and measures.
Load Measure(const std::function<void()>& load)
{
    Control<QLineEdit>(IDC_EDIT_LOGFILE)->setText(QString());
    Control<QPushButton>(IDC_LOAD)->click();
    QCoreApplication::processEvents();
    const double dHeapBefore = HeapInUse();
    const Clock::time_point start = Clock::now();
    load();
    Load stLoad;
    stLoad.dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    QCoreApplication::processEvents();
    const auto* pList = Control<QTableView>(IDC_LIST_MESSAGES);
    stLoad.nRows = pList->model()->rowCount();
    stLoad.dBytesPerRow = stLoad.nRows > 0 ? (HeapInUse() - dHeapBefore) / stLoad.nRows : 0;
    stLoad.dLoadAverage = LoadAverage();
    return stLoad;
}

// A single load as "Load" makes it.
Load SingleLoad(const std::string& stPath)
{
    return Measure([&stPath]() {
        Control<QLineEdit>(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
        Control<QPushButton>(IDC_LOAD)->click();
    });
}

// The files go with the program, however it ends.
void RemoveFiles()
{
    std::error_code error;
    std::filesystem::remove_all(g_stDir, error);
}

// Ends the program when a load did not list what it should.
void Expect(const Load& stLoad, long nRows, const char* pcWhat)
{
    if (stLoad.nRows != nRows) {
        static_cast<void>(
            std::fprintf(stderr, "%s listed %ld rows, not %ld\n", pcWhat, stLoad.nRows, nRows));
        std::exit(1);
    }
}

double Median(std::vector<double> stValues)
{
    std::sort(stValues.begin(), stValues.end());
    return stValues[stValues.size() / 2];
}

// One line of the medians: the figure, its target and whether it was met.
void Verdict(const char* pcWhat, double dValue, double dTarget, double dLoadAverage)
{
    const bool bMet = dValue <= dTarget;
    g_nMissed += bMet ? 0 : 1;
    std::printf("%-34s %6.2f  target <= %.1f   %-6s (load average %.1f)\n", pcWhat, dValue, dTarget,
                bMet ? "met" : "missed", dLoadAverage);
}

void Run()
{
    Control<QCheckBox>(IDC_CHECK_CUSTOMER)->setChecked(false);
    Control<QCheckBox>(IDC_CHECK_OLDERFIRST)->setChecked(false);
    auto& dlg = static_cast<BenchDlg&>(*g_pDialog);
    std::printf("writing the files (load average %.1f)\n", LoadAverage());
    const std::vector<std::string> stDay = WriteDay(g_nRecords);
    const long nEightRecords = g_nRecords / 4;
    const std::vector<std::string> stEight = WriteEight(nEightRecords);
    // The records of both files are one row each.
    const long nDayRows = 2 * g_nRecords - g_nShared;

    std::vector<double> stDayRatios;
    std::vector<double> stBytesRatios;
    std::vector<double> stEightRatios;
    double dDayLoad = 0;
    double dBytesLoad = 0;
    double dEightLoad = 0;
    std::printf("day view: 2 files of %ld records; 8 files of %ld records (load average %.1f)\n",
                g_nRecords, nEightRecords, LoadAverage());
    for (int nRound = 1; nRound <= g_nRounds; ++nRound) {
        const Load stCustomer = SingleLoad(stDay[0]);
        Expect(stCustomer, g_nRecords, "the customer file");
        const Load stDebug = SingleLoad(stDay[1]);
        Expect(stDebug, g_nRecords, "the debug file");
        const Load stMerged = Measure([&]() { dlg.LoadDay(stDay[1]); });
        Expect(stMerged, nDayRows, "the day view");
        const double dRatio = stMerged.dSeconds / (stCustomer.dSeconds + stDebug.dSeconds);
        const double dBytes = stMerged.dBytesPerRow / stDebug.dBytesPerRow;
        stDayRatios.push_back(dRatio);
        stBytesRatios.push_back(dBytes);
        std::printf(
            "round %d day   customer %6.0f ms  debug %6.0f ms  merged %6.0f ms (%ld rows)  "
            "ratio %.2f  (load average %.1f)\n",
            nRound, 1e3 * stCustomer.dSeconds, 1e3 * stDebug.dSeconds, 1e3 * stMerged.dSeconds,
            stMerged.nRows, dRatio, stMerged.dLoadAverage);
        std::printf(
            "round %d bytes a row: single %5.0f  merged %5.0f  ratio %.2f  (load average %.1f)\n",
            nRound, stDebug.dBytesPerRow, stMerged.dBytesPerRow, dBytes, stMerged.dLoadAverage);

        double dSingles = 0;
        for (const std::string& stPath : stEight) {
            const Load stOne = SingleLoad(stPath);
            Expect(stOne, nEightRecords, stPath.c_str());
            dSingles += stOne.dSeconds;
        }
        const Load stAll = Measure([&]() { dlg.LoadFiles(stEight); });
        Expect(stAll, nEightRecords * EIGHT_FILES, "the 8 files");
        const double dEight = stAll.dSeconds / dSingles;
        stEightRatios.push_back(dEight);
        std::printf(
            "round %d 8 files  singles %6.0f ms  merged %6.0f ms (%ld rows)  ratio %.2f  "
            "%5.0f bytes a row  (load average %.1f)\n",
            nRound, 1e3 * dSingles, 1e3 * stAll.dSeconds, stAll.nRows, dEight, stAll.dBytesPerRow,
            stAll.dLoadAverage);
        dDayLoad = stMerged.dLoadAverage;
        dBytesLoad = stMerged.dLoadAverage;
        dEightLoad = stAll.dLoadAverage;
    }
    std::printf("\nmedians of %d rounds:\n", g_nRounds);
    Verdict("day view / the two single loads", Median(stDayRatios), TARGET_DAY_RATIO, dDayLoad);
    Verdict("day view bytes a row / single's", Median(stBytesRatios), TARGET_BYTES_RATIO,
            dBytesLoad);
    Verdict("8 files / the 8 single loads", Median(stEightRatios), TARGET_EIGHT_RATIO, dEightLoad);
}

void ReadOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--qarn_records=", 15) == 0) {
            g_nRecords = std::strtol(argv[i] + 15, nullptr, 10);
        } else if (std::strncmp(argv[i], "--qarn_rounds=", 14) == 0) {
            g_nRounds = static_cast<int>(std::strtol(argv[i] + 14, nullptr, 10));
        } else {
            static_cast<void>(std::fprintf(stderr, "unknown option %s\n", argv[i]));
            std::exit(2);
        }
    }
    if (g_nRecords < 8 || g_nRounds <= 0) {
        static_cast<void>(std::fprintf(stderr, "at least 8 records and 1 round\n"));
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ReadOptions(argc, argv);
    std::string stTemplate =
        (std::filesystem::temp_directory_path() / "qarn-bench-day-XXXXXX").string();
    if (mkdtemp(stTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_stDir = stTemplate;
    if (std::atexit(RemoveFiles) != 0) {
        RemoveFiles();
        return 1;
    }
    // Qt's runtime directory, when the session has none, is the benchmark's own (made 0700).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(g_stDir));
    }
    static_cast<void>(std::setlocale(LC_ALL, ""));
    int nQtArgc = 1;
    QApplication app(nQtArgc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    InitCommonControls();
    QarnSetMessageBoxHook([](LPCTSTR, LPCTSTR, UINT) { return IDOK; });
    QarnSetModalHook([](CDialog& dlg) {
        g_pDialog = &dlg;
        Run();
        Control<QPushButton>(IDCANCEL)->click();
    });
    {
        BenchDlg dlg;
        dlg.DoModal();
    }
    QarnSetModalHook(nullptr);
    return g_nMissed == 0 ? 0 : 3;
}
