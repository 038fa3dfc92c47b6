// qarn_bench_viewer_investigate: the filter bar, the time range and the sort on lists of
// 1,000,000 and 3,000,000 rows through the real dialog (Qt's offscreen platform unless another
// is asked for). Each case is timed from the call to the view that shows its result, in the
// median of a few rounds (the rounds go over every case in turn), with the heap it adds above
// the list as it was before it:
//
//   filter text     a plain text in the whole row, Enter in the bar    target: at most 150 ms
//   filter regex    a pattern in the whole row, Enter in the bar       target: at most 150 ms
//   time range      from and to, the text field empty                  target: at most 150 ms
//   typing ...      a 10-character text typed key by key into the bar (a key every 180 ms,
//                   so that each key starts a filtering that the next one drops): the longest
//                   time between two turns of the event loop           target: at most 50 ms
//   sort <column>   a sort by each heading, file order in between      target: at most 400 ms
//   bytes a row     the heap a filter or a sort keeps, per row         target: at most 8
//
// Each line says met or missed, with the load average beside it.
//
// Options: --qarn_records=N[,N...] (default 1000000,3000000), --qarn_rounds=N (default 3).
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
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
constexpr double TARGET_STALL_MS = 50;
constexpr double TARGET_BYTES_PER_ROW = 8;
constexpr int KEY_GAP_MS = 180;  // typing: longer than the bar's pause, so each key filters
using Clock = std::chrono::steady_clock;

class BenchDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

std::vector<long> g_stSizes = {1000000, 3000000};
long g_nRecords = 0;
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
    return Control<QTableView>(IDC_LIST_MESSAGES)->window()->findChild<Widget*>(pcName);
}

CQuorvelTools& Tools() { return *static_cast<BenchDlg*>(g_pDialog)->m_pTools; }

// The longest time between two turns of the event loop while it runs: a timer of no interval
// fires at every turn.
class CStallMeter
{
public:
    CStallMeter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const double dMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            m_dLongest = std::max(m_dLongest, dMs);
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    double Longest() const { return m_dLongest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_dLongest = 0;
};

// Runs the event loop for nMs milliseconds, or until done() says so.
void Spin(int nMs, const std::function<bool()>& done = nullptr)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nMs);
    while (Clock::now() < end && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Key(QWidget* pWidget, int nKey, const QString& stText = QString())
{
    QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier, stText);
    QCoreApplication::sendEvent(pWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, Qt::NoModifier, stText);
    QCoreApplication::sendEvent(pWidget, &release);
}

// The rows shown, from the bar's "n of N rows", once a filtering has ended (0 on a time-out).
int WaitForCount(QLabel* pCount)
{
    Spin(60000, [pCount]() { return !pCount->text().isEmpty(); });
    QCoreApplication::processEvents();  // the view lays its rows out
    return pCount->text().section(QLatin1Char(' '), 0, 0).toInt();
}

struct Case
{
    Case(const char* pcCaseName, double dCaseTarget, bool bCaseStall,
         std::function<void()> casePrepare, std::function<int(CStallMeter&)> caseRun)
        : pcName(pcCaseName),
          dTarget(dCaseTarget),
          bStall(bCaseStall),
          prepare(std::move(casePrepare)),
          run(std::move(caseRun))
    {
    }

    const char* pcName;
    double dTarget;  // ms
    bool bStall;     // the figure is the longest stall, not the time of run
    std::function<void()> prepare;
    std::function<int(CStallMeter&)> run;
    std::vector<double> stMs;
    double dBytes = 0;
    int nShown = 0;
};

void Report(const Case& c)
{
    std::vector<double> stMs = c.stMs;
    std::sort(stMs.begin(), stMs.end());
    const double dMs = stMs[stMs.size() / 2];
    const bool bTime = dMs <= c.dTarget;
    // A few bytes of the vectors' own, whatever the rows, are not a row's share.
    const bool bBytes = c.bStall || c.dBytes <= TARGET_BYTES_PER_ROW + 0.01;
    g_nMissed += (bTime ? 0 : 1) + (bBytes ? 0 : 1);
    char pcBytes[64];
    if (c.bStall) {
        std::snprintf(pcBytes, sizeof pcBytes, "%18s", "");
    } else {
        std::snprintf(pcBytes, sizeof pcBytes, "%7.2f B/row %-6s", c.dBytes,
                      bBytes ? "met" : "MISSED");
    }
    std::printf("%9ld  %-20s %8.1f ms %-5s %-6s %s %8d rows shown  load %s\n", g_nRecords, c.pcName,
                dMs, c.bStall ? "stall" : "", bTime ? "met" : "MISSED", pcBytes, c.nShown,
                LoadAverage().c_str());
    std::fflush(stdout);
}

void RunSize(long nRecords)
{
    g_nRecords = nRecords;
    const std::string stFile = WriteDayFile(nRecords);
    Control<QCheckBox>(IDC_CHECK_CUSTOMER)->setChecked(false);
    Control<QCheckBox>(IDC_CHECK_OLDERFIRST)->setChecked(true);
    Control<QLineEdit>(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
    Control<QPushButton>(IDC_LOAD)->click();
    QCoreApplication::processEvents();
    std::error_code error;
    std::filesystem::remove(stFile, error);
    auto* pList = Control<QTableView>(IDC_LIST_MESSAGES);
    const int nRows = pList->model()->rowCount();
    std::printf(
        "%d rows loaded; targets: filter %.0f ms, typing stall %.0f ms, sort %.0f ms, "
        "%.0f bytes a row; load %s\n",
        nRows, TARGET_FILTER_MS, TARGET_STALL_MS, TARGET_SORT_MS, TARGET_BYTES_PER_ROW,
        LoadAverage().c_str());
    if (nRows != nRecords) {
        std::exit(1);
    }

    Tools().ShowFilterBar();
    auto* pText = Child<QLineEdit>("QuorvelFilterText");
    auto* pRegex = Child<QCheckBox>("QuorvelFilterRegex");
    auto* pFrom = Child<QLineEdit>("QuorvelFilterFrom");
    auto* pTo = Child<QLineEdit>("QuorvelFilterTo");
    auto* pCount = Child<QLabel>("QuorvelFilterCount");
    const auto clear = [&]() {
        Tools().ShowFileOrder();
        pText->clear();
        pFrom->clear();
        pTo->clear();
        pRegex->setChecked(false);
        Tools().ApplyFilter();
        QCoreApplication::processEvents();
    };
    // Enter in "Time from" filters at once, in slices, as typing does after its pause.
    const auto filterNow = [&](CStallMeter&) {
        pCount->clear();
        Key(pFrom, Qt::Key_Return);
        return WaitForCount(pCount);
    };
    const auto typeInto = [&](QLineEdit* pEdit, const char* pcText) {
        return [pEdit, pcText, pCount](CStallMeter&) {
            pEdit->setFocus();
            for (const char* pc = pcText; *pc != '\0'; ++pc) {
                Key(pEdit, 0, QString(QLatin1Char(*pc)));
                Spin(KEY_GAP_MS);
            }
            pCount->clear();
            return WaitForCount(pCount);
        };
    };
    std::vector<Case> stCases;
    stCases.emplace_back(
        "filter text", TARGET_FILTER_MS, false,
        [&]() {
            clear();
            pText->setText("Lyon");
        },
        filterNow);
    stCases.emplace_back(
        "filter regex", TARGET_FILTER_MS, false,
        [&]() {
            clear();
            pRegex->setChecked(true);
            pText->setText("SKU-\\d+ reserved in");
        },
        filterNow);
    stCases.emplace_back(
        "filter time range", TARGET_FILTER_MS, false,
        [&]() {
            clear();
            pFrom->setText("06:00");
            pTo->setText("11:59:59.999");
        },
        filterNow);
    stCases.emplace_back("typing text", TARGET_STALL_MS, true, clear,
                         typeInto(pText, "SKU-3310 r"));
    stCases.emplace_back(
        "typing regex", TARGET_STALL_MS, true,
        [&]() {
            clear();
            pRegex->setChecked(true);
        },
        typeInto(pText, "SKU-\\d+ re"));
    stCases.emplace_back("typing time from", TARGET_STALL_MS, true, clear,
                         typeInto(pFrom, "06:00:00.0"));
    static const char* const pcColumns[] = {"sort timestamp", "sort message", "sort nb",
                                            "sort class", "sort method"};
    for (int nColumn = 0; nColumn < 5; ++nColumn) {
        stCases.emplace_back(pcColumns[nColumn], TARGET_SORT_MS, false, clear,
                             [nColumn, pList](CStallMeter&) {
                                 Tools().SortBy(nColumn, false);
                                 QCoreApplication::processEvents();
                                 return pList->model()->rowCount();
                             });
    }
    stCases.emplace_back(
        "sort + filter text", TARGET_SORT_MS, false,
        [&]() {
            clear();
            pText->setText("Lyon");
            Tools().ApplyFilter();
        },
        [pList](CStallMeter&) {
            Tools().SortBy(1, true);
            QCoreApplication::processEvents();
            return pList->model()->rowCount();
        });

    // The rounds go over every case in turn, so that a burst of load elsewhere falls on all.
    for (int nRound = 0; nRound < g_nRounds; ++nRound) {
        for (Case& c : stCases) {
            c.prepare();
            QCoreApplication::processEvents();
            const double dBefore = HeapInUse();
            CStallMeter stall;
            const Clock::time_point start = Clock::now();
            c.nShown = c.run(stall);
            const double dMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            c.stMs.push_back(c.bStall ? stall.Longest() : dMs);
            c.dBytes = (HeapInUse() - dBefore) / static_cast<double>(nRecords);
        }
    }
    for (const Case& c : stCases) {
        Report(c);
    }
    clear();
}

void Run()
{
    std::printf("load average at the start: %s\n", LoadAverage().c_str());
    for (const long nRecords : g_stSizes) {
        RunSize(nRecords);
    }
    std::printf("load average at the end: %s; %d target(s) missed\n", LoadAverage().c_str(),
                g_nMissed);
}

void ReadOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--qarn_records=", 15) == 0) {
            g_stSizes.clear();
            for (const char* pc = argv[i] + 15; *pc != '\0';) {
                char* pcEnd = nullptr;
                const long n = std::strtol(pc, &pcEnd, 10);
                if (pcEnd == pc || n <= 0) {
                    static_cast<void>(std::fprintf(stderr, "records must be positive\n"));
                    std::exit(2);
                }
                g_stSizes.push_back(n);
                pc = *pcEnd == ',' ? pcEnd + 1 : pcEnd;
                if (*pcEnd != ',' && *pcEnd != '\0') {
                    static_cast<void>(std::fprintf(stderr, "bad --qarn_records\n"));
                    std::exit(2);
                }
            }
        } else if (std::strncmp(argv[i], "--qarn_rounds=", 14) == 0) {
            g_nRounds = static_cast<int>(std::strtol(argv[i] + 14, nullptr, 10));
        } else {
            static_cast<void>(std::fprintf(stderr, "unknown option %s\n", argv[i]));
            std::exit(2);
        }
    }
    if (g_stSizes.empty() || g_nRounds <= 0) {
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
