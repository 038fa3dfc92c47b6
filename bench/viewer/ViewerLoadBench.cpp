// qarn_bench_viewer: the viewer's load, from the click on "Load" to the status line, through
// the real dialog on screen (Qt's offscreen platform unless another is asked for), against the
// floor of the parser's own read of the same day file measured in the same iteration.
//
//   load/N/newest_first   "Start with older date/time" unchecked: every row goes on top
//   load/N/oldest_first   checked: every row goes at the end
//
// No check box is checked, so every record is listed. The floor is the parser's Open and walk
// of every record as the load does them, with the workers chosen as the viewer's parser chooses
// them (automatically: a large file is parsed in pieces at once). Per benchmark it reports
//   x_read       load time / parser read time (target at most 1.5)
//   pieces       the pieces that the parser's read split the file into (0: sequential)
//   ns_per_row   load time per row
//   layout_ms    the first return to the event loop after the load, when the view lays out
//   bytes_per_row  heap held by the filled list (model rows and the view's items), per row
//   rss_mb       the resident memory of the process after the load
// and at the end, per order and size, the load's and the read's times, the ratio, and the
// flatness of the time per row from the smallest to the largest size (target at most 1.5).
//
//   find/N        a text that only the last of N rows holds, typed into the find bar: every row
//                 is searched once (ns_per_row, target under 300) and compared with the load of
//                 the same rows measured in the same run (x_load, a few percent)
//   follow/N      "Follow" on a file of N records; one record is appended and the time from
//                 the write to the new row on screen is reported (ms), with the reload's cost
//                 per row (ns_per_row)
//
// Before those, rounds at the largest size alternate the two orders, each load beside its own
// parser read, and give the medians against the targets, each with "met" or "missed" and the
// load average when it was measured:
//   load / read          at most 1.3
//   bytes a row          the heap that the filled list holds after the load (model rows and the
//                        view's items), above the program before it: at most 200
//   first painted rows   from the click to the first paint of the list with its rows (the load,
//                        then the view's layout and paint): at most 1.3 times the read
//
// Options besides Google Benchmark's:
//   --qarn_records=N,N,...  the sizes (default 100000,1000000; or QARN_BENCH_RECORDS)
//   --qarn_rounds=N         the rounds at the largest size (default 3; 0: none)
// The 1,000,000-record file is about 230 MB; the parser's document of it takes a few GB while
// it is read.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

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
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CQarn_LogParser.h"
#include "QarnMfc.h"
#include "QarnMfcTesting.h"
#include "QuorvelDlg.h"
#include "QuorvelTools.h"

namespace {

constexpr double TARGET_READ_RATIO = 1.5;
constexpr double TARGET_ROUND_READ_RATIO = 1.3;
constexpr double TARGET_BYTES_PER_ROW = 200;
constexpr double TARGET_FIRST_PAINT_RATIO = 1.3;
constexpr double TARGET_FLATNESS = 1.5;
using Clock = std::chrono::steady_clock;

std::vector<long> g_stSizes = {100000, 1000000};
long g_nRounds = 3;
constexpr double TARGET_FIND_NS_PER_ROW = 300;
constexpr long FIND_RECORDS = 1000000;
constexpr long FOLLOW_RECORDS = 100000;
constexpr const char* FIND_MARKER = "zebra-in-the-last-row";

// The dialog with its tools within reach.
class BenchDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

CDialog* g_pDialog = nullptr;
double g_dFindPerRow = 0;
double g_dFindVsLoad = 0;
double g_dFollowMs = 0;
std::string g_stDir;
std::map<long, std::string> g_stFiles;
// Seconds per row of the loads, by order and size, for the flatness at the end.
std::map<int, std::map<long, double>> g_stPerRow;
std::map<int, std::map<long, double>> g_stRatios;
// Seconds of a load and of the parser's read, by order and size, and how the last read parsed.
std::map<int, std::map<long, double>> g_stLoadSeconds;
std::map<int, std::map<long, double>> g_stReadSeconds;
std::map<int, std::map<long, QarnParseReport>> g_stReadParse;
QarnParseReport g_stLastParse = {0, false};

// In-use heap bytes, including large blocks that malloc maps on its own.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// Resident memory of the process in bytes (0 when /proc cannot tell).
double ResidentBytes()
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen("/proc/self/statm", "r"), &std::fclose);
    long lSize = 0;
    long lResident = 0;
    if (!pFile || std::fscanf(pFile.get(), "%ld %ld", &lSize, &lResident) != 2) {
        return 0;
    }
    return static_cast<double>(lResident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A day file of nRecords records in the writer's layout: a mix of the kinds and levels, texts
// of 20 to 180 characters, some with a line feed, entity references or a Latin-1 letter. With
// bMarker the last record's text also holds FIND_MARKER, which no other record has.
const std::string& DayFile(long nRecords, bool bMarker = false)
{
    std::string& stPath = g_stFiles[bMarker ? -nRecords : nRecords];
    if (!stPath.empty()) {
        return stPath;
    }
    stPath = g_stDir + "/bench-" + std::to_string(nRecords) + (bMarker ? "-marked" : "") + ".xml";
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stPath.c_str(), "wb"), &std::fclose);
    if (!pFile) {
        std::perror(stPath.c_str());
        std::exit(1);
    }
    static const int lTypes[] = {0x8000, 0x2000, 0x2001, 0x2002, 0x1000, 0x2003,
                                 0x4000, 0x2004, 0xC000, 0x2005, 0x3000, 0x8002};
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
    std::string stBuffer = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    char pcHeader[512];
    for (long i = 0; i < nRecords; ++i) {
        const int n = std::snprintf(
            pcHeader, sizeof pcHeader,
            "<msg timestamp=\"05/03/2004 %02ld:%02ld:%02ld.%03ld\" class=\"%s\" method=\"%s\" "
            "threadid=\"%ld\" type=\"%d\" id=\"%ld\">\r\n",
            i / 3600000 % 24, i / 60000 % 60, i / 1000 % 60, i % 1000, pcClasses[i % 4],
            pcMethods[i % 5], 1400 + i % 4, lTypes[i % 12], 2000 + i % 97);
        if (n < 0 || n >= static_cast<int>(sizeof pcHeader)) {
            std::exit(1);
        }
        stBuffer += pcHeader;
        const long nPieces = 1 + i % 7;
        for (long p = 0; p < nPieces; ++p) {
            for (const char* pc = pcPieces[(i + p) % 8]; *pc != '\0'; ++pc) {
                if (*pc == '\n') {
                    stBuffer += '\r';
                }
                stBuffer += *pc;
            }
        }
        if (bMarker && i == nRecords - 1) {
            stBuffer += std::string(" ") + FIND_MARKER;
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

// The floor: the parser's own read of every record, as the load does it, without a list.
double ParserReadSeconds(const std::string& stFile, long nExpected)
{
    static CQarn_LogParser parser;
    const Clock::time_point start = Clock::now();
    if (parser.Open(stFile.c_str()) != 0) {
        std::exit(1);
    }
    g_stLastParse = parser.GetLastParse();
    parser.SetFilter("type", 0L);
    LogElement st;
    long nRecords = 0;
    while (parser.GetLogElement(st) == 0) {
        benchmark::DoNotOptimize(st.nCategory);
        ++nRecords;
    }
    parser.ReleaseDocument();
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (nRecords != nExpected) {
        static_cast<void>(std::fprintf(stderr, "read %ld records of %ld\n", nRecords, nExpected));
        std::exit(1);
    }
    return dSeconds;
}

template <typename Widget>
Widget* Control(int nId)
{
    return qobject_cast<Widget*>(QarnControlWidget(*g_pDialog, nId));
}

void BM_Load(benchmark::State& state)
{
    const long nRecords = state.range(0);
    const int nOrder = static_cast<int>(state.range(1));  // 0 newest first, 1 oldest first
    const std::string& stFile = DayFile(nRecords);
    Control<QCheckBox>(IDC_CHECK_CUSTOMER)->setChecked(false);
    Control<QCheckBox>(IDC_CHECK_OLDERFIRST)->setChecked(nOrder == 1);
    QPushButton* pLoad = Control<QPushButton>(IDC_LOAD);
    QLineEdit* pPath = Control<QLineEdit>(IDC_EDIT_LOGFILE);
    const QString stExpected = QString::number(nRecords) + " lines";

    double dLoad = 0;
    double dRead = 0;
    double dLayout = 0;
    double dBytes = 0;
    for (auto _ : state) {
        // An empty list first (a load of nothing: its box is taken by the hook).
        pPath->setText(QString());
        pLoad->click();
        QCoreApplication::processEvents();
        const double dHeapBefore = HeapInUse();
        dRead += ParserReadSeconds(stFile, nRecords);

        pPath->setText(QString::fromStdString(stFile));
        const Clock::time_point start = Clock::now();
        pLoad->click();
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(dSeconds);
        dLoad += dSeconds;
        if (!Control<QLabel>(IDC_STATIC_LINES)->text().startsWith(stExpected)) {
            state.SkipWithError("the list does not hold every record");
            break;
        }
        const Clock::time_point layout = Clock::now();
        QCoreApplication::processEvents();
        dLayout += std::chrono::duration<double>(Clock::now() - layout).count();
        dBytes += HeapInUse() - dHeapBefore;
        state.counters["rss_mb"] = ResidentBytes() / (1024.0 * 1024.0);
    }
    const double dIterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * nRecords);
    state.counters["x_read"] = dLoad / dRead;
    state.counters["ns_per_row"] = 1e9 * dLoad / dIterations / static_cast<double>(nRecords);
    state.counters["layout_ms"] = 1e3 * dLayout / dIterations;
    state.counters["bytes_per_row"] = dBytes / dIterations / static_cast<double>(nRecords);
    state.counters["pieces"] = g_stLastParse.nPieces;
    g_stPerRow[nOrder][nRecords] = dLoad / dIterations / static_cast<double>(nRecords);
    g_stRatios[nOrder][nRecords] = dLoad / dRead;
    g_stLoadSeconds[nOrder][nRecords] = dLoad / dIterations;
    g_stReadSeconds[nOrder][nRecords] = dRead / dIterations;
    g_stReadParse[nOrder][nRecords] = g_stLastParse;
}

// Loads stFile with every kind listed; the load's seconds.
double LoadAll(const std::string& stFile, bool bOlderFirst)
{
    Control<QCheckBox>(IDC_CHECK_CUSTOMER)->setChecked(false);
    Control<QCheckBox>(IDC_CHECK_OLDERFIRST)->setChecked(bOlderFirst);
    Control<QLineEdit>(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
    const Clock::time_point start = Clock::now();
    Control<QPushButton>(IDC_LOAD)->click();
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    QCoreApplication::processEvents();
    return dSeconds;
}

void BM_Find(benchmark::State& state)
{
    const long nRecords = state.range(0);
    const std::string& stFile = DayFile(nRecords, true);
    CQuorvelTools& tools = *static_cast<BenchDlg*>(g_pDialog)->m_pTools;
    double dFind = 0;
    double dLoad = 0;
    for (auto _ : state) {
        dLoad += LoadAll(stFile, true);
        tools.ShowFindBar();
        auto* pText = QarnWidgetOf(*g_pDialog)->findChild<QLineEdit*>("QuorvelFindText");
        pText->clear();
        // Typing the text counts the matches over every row and goes to the first.
        const Clock::time_point start = Clock::now();
        pText->setText(FIND_MARKER);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(dSeconds);
        dFind += dSeconds;
        const auto* pList =
            qobject_cast<QTableView*>(QarnControlWidget(*g_pDialog, IDC_LIST_MESSAGES));
        if (pList->currentIndex().row() != nRecords - 1) {
            state.SkipWithError("the find did not reach the last row");
            break;
        }
        pText->clear();
    }
    const double dIterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * nRecords);
    g_dFindPerRow = 1e9 * dFind / dIterations / static_cast<double>(nRecords);
    g_dFindVsLoad = dFind / dLoad;
    state.counters["ns_per_row"] = g_dFindPerRow;
    state.counters["x_load"] = g_dFindVsLoad;
}

// Appends one record before "</messages>" as the writer lays it out.
void AppendRecord(const std::string& stFile, long nIndex)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stFile.c_str(), "r+b"), &std::fclose);
    const char pcEnd[] = "</messages>";
    char pcRecord[256];
    const int n = std::snprintf(pcRecord, sizeof pcRecord,
                                "<msg timestamp=\"05/03/2004 23:59:59.%03ld\" class=\"CFollow\" "
                                "method=\"Append\" threadid=\"7\" type=\"32768\" id=\"%ld\">\r\n"
                                "appended record %ld\r\n</msg>\r\n\r\n%s",
                                nIndex % 1000, nIndex, nIndex, pcEnd);
    if (!pFile || n < 0 || n >= static_cast<int>(sizeof pcRecord) ||
        std::fseek(pFile.get(), -static_cast<long>(sizeof pcEnd - 1), SEEK_END) != 0 ||
        std::fwrite(pcRecord, 1, static_cast<std::size_t>(n), pFile.get()) !=
            static_cast<std::size_t>(n)) {
        std::exit(1);
    }
}

void BM_Follow(benchmark::State& state)
{
    const long nRecords = state.range(0);
    // A copy of its own, since records are added to it.
    const std::string stFile = g_stDir + "/follow-" + std::to_string(nRecords) + ".xml";
    std::filesystem::copy_file(DayFile(nRecords), stFile,
                               std::filesystem::copy_options::overwrite_existing);
    LoadAll(stFile, true);
    CQuorvelTools& tools = *static_cast<BenchDlg*>(g_pDialog)->m_pTools;
    tools.SetFollowing(true);
    const auto* pList = qobject_cast<QTableView*>(QarnControlWidget(*g_pDialog, IDC_LIST_MESSAGES));
    long nRows = nRecords;
    // Settled: the first reload of following is done.
    const Clock::time_point settle = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - settle).count() < 5.0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!tools.IsFollowing() || pList->model()->rowCount() == nRows) {
            break;
        }
    }
    double dTotal = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        AppendRecord(stFile, nRows);
        ++nRows;
        while (pList->model()->rowCount() != nRows &&
               std::chrono::duration<double>(Clock::now() - start).count() < 30.0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();  // the new row is painted
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (pList->model()->rowCount() != nRows) {
            state.SkipWithError("the appended record did not appear");
            break;
        }
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
    }
    tools.SetFollowing(false);
    const double dIterations = static_cast<double>(state.iterations());
    g_dFollowMs = 1e3 * dTotal / dIterations;
    state.counters["ms"] = g_dFollowMs;
    state.counters["ns_per_row"] = 1e9 * dTotal / dIterations / static_cast<double>(nRows);
}

// The 1-minute load average, or -1 when it cannot be read.
double LoadAverage()
{
    double dLoad = 0;
    return getloadavg(&dLoad, 1) == 1 ? dLoad : -1;
}

// Notes when the list's viewport is painted while it shows rows.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QTableView& list) : m_list(list)
    {
        list.viewport()->installEventFilter(this);
    }
    ~PaintWatch() override { m_list.viewport()->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;
    bool Painted() const { return m_bPainted; }
    Clock::time_point When() const { return m_when; }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && !m_bPainted && m_list.model()->rowCount() > 0) {
            m_bPainted = true;
            m_when = Clock::now();
        }
        return QObject::eventFilter(pObject, pEvent);
    }

private:
    QTableView& m_list;
    bool m_bPainted = false;
    Clock::time_point m_when;
};

// One load of a round, and the load average after each figure.
struct RoundLoad
{
    double dLoad;
    double dRead;
    double dFirstPaint;
    double dBytesPerRow;
    double dLoadAverage;
};

// The median by one figure.
template <typename Figure>
RoundLoad MedianBy(std::vector<RoundLoad> stLoads, Figure figure)
{
    std::sort(stLoads.begin(), stLoads.end(),
              [&](const RoundLoad& a, const RoundLoad& b) { return figure(a) < figure(b); });
    return stLoads[stLoads.size() / 2];
}

RoundLoad LoadOnce(long nRecords, int nOrder)
{
    const std::string& stFile = DayFile(nRecords);
    auto* pList = qobject_cast<QTableView*>(QarnControlWidget(*g_pDialog, IDC_LIST_MESSAGES));
    Control<QCheckBox>(IDC_CHECK_CUSTOMER)->setChecked(false);
    Control<QCheckBox>(IDC_CHECK_OLDERFIRST)->setChecked(nOrder == 1);
    QLineEdit* pPath = Control<QLineEdit>(IDC_EDIT_LOGFILE);
    // An empty list first; the parser's read, whose leftovers are the program's, not the list's.
    pPath->setText(QString());
    Control<QPushButton>(IDC_LOAD)->click();
    QCoreApplication::processEvents();
    RoundLoad stLoad{};
    stLoad.dRead = ParserReadSeconds(stFile, nRecords);
    const double dHeapBefore = HeapInUse();
    pPath->setText(QString::fromStdString(stFile));
    PaintWatch watch(*pList);
    const Clock::time_point start = Clock::now();
    Control<QPushButton>(IDC_LOAD)->click();
    stLoad.dLoad = std::chrono::duration<double>(Clock::now() - start).count();
    while (!watch.Painted() && std::chrono::duration<double>(Clock::now() - start).count() < 60) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    stLoad.dFirstPaint = watch.Painted()
                             ? std::chrono::duration<double>(watch.When() - start).count()
                             : std::numeric_limits<double>::infinity();
    QCoreApplication::processEvents();
    stLoad.dBytesPerRow = (HeapInUse() - dHeapBefore) / static_cast<double>(nRecords);
    stLoad.dLoadAverage = LoadAverage();
    if (pList->model()->rowCount() != nRecords) {
        static_cast<void>(std::fprintf(stderr, "the list does not hold every record\n"));
        std::exit(1);
    }
    return stLoad;
}

// Rounds at the largest size, the two orders alternating; the medians against the targets.
void RunRounds()
{
    if (g_nRounds <= 0 || g_stSizes.empty()) {
        return;
    }
    const long nRecords = *std::max_element(g_stSizes.begin(), g_stSizes.end());
    std::map<int, std::vector<RoundLoad>> stLoads;
    std::printf("rounds at %ld records (load average %.1f at the start)\n", nRecords,
                LoadAverage());
    for (long nRound = 0; nRound < g_nRounds; ++nRound) {
        for (const int nOrder : {0, 1}) {
            const RoundLoad stLoad = LoadOnce(nRecords, nOrder);
            stLoads[nOrder].push_back(stLoad);
            std::printf(
                "round %ld %-13s load %6.0f ms  read %6.0f ms  first paint %6.0f ms  "
                "%5.0f bytes a row  (load average %.1f)\n",
                nRound + 1, nOrder == 0 ? "newest_first" : "oldest_first", 1e3 * stLoad.dLoad,
                1e3 * stLoad.dRead, 1e3 * stLoad.dFirstPaint, stLoad.dBytesPerRow,
                stLoad.dLoadAverage);
        }
    }
    std::printf("\nmedians of %ld rounds at %ld records:\n", g_nRounds, nRecords);
    for (const auto& [nOrder, stOrder] : stLoads) {
        const char* pcOrder = nOrder == 0 ? "newest_first" : "oldest_first";
        const RoundLoad stRatio =
            MedianBy(stOrder, [](const RoundLoad& r) { return r.dLoad / r.dRead; });
        const double dRatio = stRatio.dLoad / stRatio.dRead;
        std::printf("%-13s load / read         %6.2f  target <= %.1f   %-6s  (load average %.1f)\n",
                    pcOrder, dRatio, TARGET_ROUND_READ_RATIO,
                    dRatio <= TARGET_ROUND_READ_RATIO ? "met" : "missed", stRatio.dLoadAverage);
        const RoundLoad stBytes =
            MedianBy(stOrder, [](const RoundLoad& r) { return r.dBytesPerRow; });
        std::printf("%-13s bytes a row         %6.0f  target <= %.0f   %-6s  (load average %.1f)\n",
                    pcOrder, stBytes.dBytesPerRow, TARGET_BYTES_PER_ROW,
                    stBytes.dBytesPerRow <= TARGET_BYTES_PER_ROW ? "met" : "missed",
                    stBytes.dLoadAverage);
        const RoundLoad stPaint =
            MedianBy(stOrder, [](const RoundLoad& r) { return r.dFirstPaint / r.dRead; });
        const double dPaint = stPaint.dFirstPaint / stPaint.dRead;
        std::printf(
            "%-13s first painted rows  %6.0f ms, %.2f of the read  target <= %.1f   %-6s  "
            "(load average %.1f)\n",
            pcOrder, 1e3 * stPaint.dFirstPaint, dPaint, TARGET_FIRST_PAINT_RATIO,
            dPaint <= TARGET_FIRST_PAINT_RATIO ? "met" : "missed", stPaint.dLoadAverage);
    }
    std::printf("\n");
}

void RegisterBenchmarks()
{
    for (const long nRecords : g_stSizes) {
        for (const int nOrder : {0, 1}) {
            const std::string stName = std::string("load/") + std::to_string(nRecords) +
                                       (nOrder == 0 ? "/newest_first" : "/oldest_first");
            benchmark::RegisterBenchmark(stName.c_str(), BM_Load)
                ->Args({nRecords, nOrder})
                ->Iterations(nRecords >= 1000000 ? 1 : 3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    // After the loads, so that their resident memory is their own.
    benchmark::RegisterBenchmark(("find/" + std::to_string(FIND_RECORDS)).c_str(), BM_Find)
        ->Args({FIND_RECORDS})
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("follow/" + std::to_string(FOLLOW_RECORDS)).c_str(), BM_Follow)
        ->Args({FOLLOW_RECORDS})
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void PrintSummary()
{
    // The read is the parser's Open and walk of the same file: load / read is what the list
    // adds to the parser, 1.00 being nothing.
    std::printf("\n%-14s %10s %10s %10s %-12s %12s %10s\n", "order", "records", "load ms",
                "read ms", "read parse", "load/read", "flatness");
    for (const auto& [nOrder, stBySize] : g_stPerRow) {
        const double dFirst = stBySize.begin()->second;
        for (const auto& [nRecords, dPerRow] : stBySize) {
            const QarnParseReport& stParse = g_stReadParse[nOrder][nRecords];
            const std::string stParseText =
                stParse.nPieces == 0 ? "sequential"
                                     : std::to_string(stParse.nPieces) +
                                           (stParse.bSplitUsed ? " pieces" : " fell back");
            const double dRatio = g_stRatios[nOrder][nRecords];
            const double dFlatness = dPerRow / dFirst;
            std::printf("%-14s %10ld %10.0f %10.0f %-12s %5.2f %-6s %5.2f %s\n",
                        nOrder == 0 ? "newest_first" : "oldest_first", nRecords,
                        1e3 * g_stLoadSeconds[nOrder][nRecords],
                        1e3 * g_stReadSeconds[nOrder][nRecords], stParseText.c_str(), dRatio,
                        dRatio <= TARGET_READ_RATIO ? "ok" : "MISSED", dFlatness,
                        dFlatness <= TARGET_FLATNESS ? "ok" : "MISSED");
        }
    }
    std::printf("targets: x_read <= %.1f, flatness <= %.1f\n", TARGET_READ_RATIO, TARGET_FLATNESS);
    std::printf("find: %.0f ns per row (target < %.0f), %.3f of the load of the same rows\n",
                g_dFindPerRow, TARGET_FIND_NS_PER_ROW, g_dFindVsLoad);
    std::printf("follow: %.1f ms from the write to the row on screen\n", g_dFollowMs);
}

// --qarn_records=N,N,... or QARN_BENCH_RECORDS; removed from the arguments.
void ReadSizes(int& argc, char** argv)
{
    const char* pcSizes = std::getenv("QARN_BENCH_RECORDS");
    int nOut = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--qarn_records=", 15) == 0) {
            pcSizes = argv[i] + 15;
        } else if (std::strncmp(argv[i], "--qarn_rounds=", 14) == 0) {
            char* pcEnd = nullptr;
            g_nRounds = std::strtol(argv[i] + 14, &pcEnd, 10);
            if (pcEnd == argv[i] + 14 || *pcEnd != '\0' || g_nRounds < 0) {
                static_cast<void>(std::fprintf(stderr, "bad --qarn_rounds: %s\n", argv[i] + 14));
                std::exit(2);
            }
        } else {
            argv[nOut++] = argv[i];
        }
    }
    argc = nOut;
    if (pcSizes == nullptr) {
        return;
    }
    g_stSizes.clear();
    for (const char* pc = pcSizes; *pc != '\0';) {
        char* pcEnd = nullptr;
        const long n = std::strtol(pc, &pcEnd, 10);
        if (pcEnd == pc || n <= 0) {
            static_cast<void>(std::fprintf(stderr, "bad --qarn_records list: %s\n", pcSizes));
            std::exit(2);
        }
        g_stSizes.push_back(n);
        pc = *pcEnd == ',' ? pcEnd + 1 : pcEnd;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ReadSizes(argc, argv);
    benchmark::Initialize(&argc, argv);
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
    RegisterBenchmarks();

    InitCommonControls();
    QarnSetMessageBoxHook([](LPCTSTR, LPCTSTR, UINT) { return IDOK; });
    QarnSetModalHook([](CDialog& dlg) {
        g_pDialog = &dlg;
        RunRounds();
        benchmark::RunSpecifiedBenchmarks();
        PrintSummary();
        Control<QPushButton>(IDCANCEL)->click();
    });
    {
        BenchDlg dlg;
        dlg.DoModal();
    }
    QarnSetModalHook(nullptr);
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(g_stDir, error);
    return 0;
}
