// qarn_bench_viewer_investigate: the filter bar, the time range and the sort on a list of
// 1,000,000 rows through the real dialog (Qt's offscreen platform unless another is asked for).
// Each case is timed from the call to the view that shows its result, in the median of a few
// rounds, with the heap it adds above the list as it was before it:
//
//   filter text     a plain text in the whole row            target: at most 150 ms
//   filter regex    a pattern in the whole row               target: at most 150 ms
//   time range      from and to, the text field empty        target: at most 150 ms
//   sort <column>   a click on each heading, file order in between   target: at most 400 ms
//   bytes a row     the heap a filter or a sort keeps, per row       target: at most 8
//
// Each line says met or missed, and the load average is printed when the run starts and ends.
// A slice of the filter as typing runs it (20,000 rows between two turns of the event loop) is
// the time of the filter divided by its slices.
//
// Options: --qarn_records=N (default 1000000), --qarn_rounds=N (default 3).
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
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
#include "QuorvelTools.h"

namespace {

constexpr double TARGET_FILTER_MS = 150;
constexpr double TARGET_SORT_MS = 400;
constexpr double TARGET_BYTES_PER_ROW = 8;
constexpr int SLICE_ROWS = 20000;
using Clock = std::chrono::steady_clock;

class BenchDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

long g_nRecords = 1000000;
int g_nRounds = 3;
std::string g_stDir;
CDialog* g_pDialog = nullptr;
int g_nMissed = 0;

double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

std::string LoadAverage()
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen("/proc/loadavg", "r"), &std::fclose);
    char pcLine[128] = {};
    if (!pFile || std::fgets(pcLine, sizeof pcLine, pFile.get()) == nullptr) {
        return "unknown";
    }
    std::string stLine(pcLine);
    const std::size_t nEnd = stLine.find(' ', stLine.find(' ', stLine.find(' ') + 1) + 1);
    return stLine.substr(0, nEnd);
}

// A day file of nRecords records spread over the day (one every 86 ms), four classes, five
// methods, 97 ids and texts of 20 to 180 characters; every 50th holds "Lyon".
std::string WriteDayFile(long nRecords)
{
    const std::string stPath = g_stDir + "/investigate.xml";
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stPath.c_str(), "wb"), &std::fclose);
    if (!pFile) {
        std::perror(stPath.c_str());
        std::exit(1);
    }
    static const char* const pcClasses[] = {"COrderService", "CQarn_LogParser", "CStockKeeper",
                                            "CPaymentGateway"};
    static const char* const pcMethods[] = {"ReceiveOrder", "Open", "ReserveStock", "Charge",
                                            "ShipOrder"};
    static const char* const pcPieces[] = {"Order ORD-0042 received", " from the shop",
                                           ", 3 article(s)",          " &amp; a gift card",
                                           " with SKU-3310 reserved", " total 142.50 EUR"};
    std::string stBuffer = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    char pcHeader[512];
    for (long i = 0; i < nRecords; ++i) {
        const long lMs = i * 86 % 86400000;
        const int n = std::snprintf(
            pcHeader, sizeof pcHeader,
            "<msg timestamp=\"05/03/2004 %02ld:%02ld:%02ld.%03ld\" class=\"%s\" method=\"%s\" "
            "threadid=\"%ld\" type=\"%d\" id=\"%ld\">\r\n",
            lMs / 3600000, lMs / 60000 % 60, lMs / 1000 % 60, lMs % 1000, pcClasses[i % 4],
            pcMethods[i % 5], 1400 + i % 4, i % 3 == 0 ? 0x4000 : 0x2001, 2000 + (i * 7) % 97);
        if (n < 0 || n >= static_cast<int>(sizeof pcHeader)) {
            std::exit(1);
        }
        stBuffer += pcHeader;
        for (long p = 0; p < 1 + i % 6; ++p) {
            stBuffer += pcPieces[(i + p) % 6];
        }
        if (i % 50 == 0) {
            stBuffer += " in Lyon";
        }
        stBuffer += "\r\n</msg>\r\n\r\n";
        if (stBuffer.size() > (1 << 20)) {
            if (std::fwrite(stBuffer.data(), 1, stBuffer.size(), pFile.get()) != stBuffer.size()) {
                std::exit(1);
            }
            stBuffer.clear();
        }
    }
    stBuffer += "</messages>";
    if (std::fwrite(stBuffer.data(), 1, stBuffer.size(), pFile.get()) != stBuffer.size()) {
        std::exit(1);
    }
    return stPath;
}

template <typename Widget>
Widget* Control(int nId)
{
    return qobject_cast<Widget*>(QarnControlWidget(*g_pDialog, nId));
}

template <typename Widget>
Widget* Child(const char* pcName)
{
    return Control<QTreeView>(IDC_LIST_MESSAGES)->window()->findChild<Widget*>(pcName);
}

CQuorvelTools& Tools() { return *static_cast<BenchDlg*>(g_pDialog)->m_pTools; }

// The median milliseconds of the rounds of run, each after prepare, and the heap that the
// last run kept above what it found.
double Measure(const char* pcName, double dTargetMs, const std::function<void()>& prepare,
               const std::function<int()>& run)
{
    std::vector<double> stMs;
    double dBytes = 0;
    int nShown = 0;
    for (int nRound = 0; nRound < g_nRounds; ++nRound) {
        prepare();
        QCoreApplication::processEvents();
        const double dBefore = HeapInUse();
        const Clock::time_point start = Clock::now();
        nShown = run();
        QCoreApplication::processEvents();  // the view lays its new rows out
        stMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        dBytes = (HeapInUse() - dBefore) / static_cast<double>(g_nRecords);
    }
    std::sort(stMs.begin(), stMs.end());
    const double dMs = stMs[stMs.size() / 2];
    const bool bTime = dMs <= dTargetMs;
    // A few bytes of the vectors' own, whatever the rows, are not a row's share.
    const bool bBytes = dBytes <= TARGET_BYTES_PER_ROW + 0.01;
    g_nMissed += (bTime ? 0 : 1) + (bBytes ? 0 : 1);
    std::printf("%-22s %9.1f ms %-6s %7.2f B/row %-6s %8d rows shown  load %s\n", pcName, dMs,
                bTime ? "met" : "MISSED", dBytes, bBytes ? "met" : "MISSED", nShown,
                LoadAverage().c_str());
    std::fflush(stdout);
    return dMs;
}

void Run()
{
    std::printf("load average at the start: %s\n", LoadAverage().c_str());
    const std::string stFile = WriteDayFile(g_nRecords);
    Control<QCheckBox>(IDC_CHECK_CUSTOMER)->setChecked(false);
    Control<QCheckBox>(IDC_CHECK_OLDERFIRST)->setChecked(true);
    Control<QLineEdit>(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
    Control<QPushButton>(IDC_LOAD)->click();
    QCoreApplication::processEvents();
    const int nRows = Control<QTreeView>(IDC_LIST_MESSAGES)->model()->rowCount();
    std::printf("%d rows loaded; targets: filter %.0f ms, sort %.0f ms, %.0f bytes a row\n", nRows,
                TARGET_FILTER_MS, TARGET_SORT_MS, TARGET_BYTES_PER_ROW);
    if (nRows != g_nRecords) {
        std::exit(1);
    }

    Tools().ShowFilterBar();
    auto* pText = Child<QLineEdit>("QuorvelFilterText");
    auto* pRegex = Child<QCheckBox>("QuorvelFilterRegex");
    auto* pFrom = Child<QLineEdit>("QuorvelFilterFrom");
    auto* pTo = Child<QLineEdit>("QuorvelFilterTo");
    const auto clear = [&]() {
        pText->clear();
        pFrom->clear();
        pTo->clear();
        pRegex->setChecked(false);
        Tools().ApplyFilter();
    };
    const double dTextMs = Measure(
        "filter text", TARGET_FILTER_MS,
        [&]() {
            clear();
            pText->setText("Lyon");
        },
        [&]() { return Tools().ApplyFilter(); });
    Measure(
        "filter regex", TARGET_FILTER_MS,
        [&]() {
            clear();
            pRegex->setChecked(true);
            pText->setText("SKU-\\d+ reserved in");
        },
        [&]() { return Tools().ApplyFilter(); });
    Measure(
        "time range", TARGET_FILTER_MS,
        [&]() {
            clear();
            pFrom->setText("06:00");
            pTo->setText("11:59:59.999");
        },
        [&]() { return Tools().ApplyFilter(); });
    clear();
    std::printf("a typed filter's slice of %d rows: about %.1f ms (the text filter's share)\n",
                SLICE_ROWS, dTextMs * SLICE_ROWS / static_cast<double>(g_nRecords));

    static const char* const pcColumns[] = {"sort timestamp", "sort message", "sort nb",
                                            "sort class", "sort method"};
    for (int nColumn = 0; nColumn < 5; ++nColumn) {
        Measure(
            pcColumns[nColumn], TARGET_SORT_MS, []() { Tools().ShowFileOrder(); },
            [nColumn]() {
                Tools().SortBy(nColumn, false);  // the filter hides its rows again in it
                return Control<QTreeView>(IDC_LIST_MESSAGES)->model()->rowCount();
            });
    }
    Measure(
        "sort + filter text", TARGET_SORT_MS,
        [&]() {
            Tools().ShowFileOrder();
            pText->setText("Lyon");
            Tools().ApplyFilter();
        },
        [&]() {
            Tools().SortBy(1, true);
            return static_cast<int>(Child<QLabel>("QuorvelFilterCount")
                                        ->text()
                                        .section(QLatin1Char(' '), 0, 0)
                                        .toInt());
        });
    Tools().ShowFileOrder();
    std::printf("load average at the end: %s; %d target(s) missed\n", LoadAverage().c_str(),
                g_nMissed);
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
    if (g_nRecords <= 0 || g_nRounds <= 0) {
        static_cast<void>(std::fprintf(stderr, "records and rounds must be positive\n"));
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
    static_cast<void>(std::setlocale(LC_ALL, ""));
    int nQtArgc = 1;
    QApplication app(nQtArgc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    std::string stTemplate =
        (std::filesystem::temp_directory_path() / "qarn-bench-XXXXXX").string();
    if (mkdtemp(stTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_stDir = stTemplate;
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
    std::error_code error;
    std::filesystem::remove_all(g_stDir, error);
    return g_nMissed == 0 ? 0 : 3;
}
