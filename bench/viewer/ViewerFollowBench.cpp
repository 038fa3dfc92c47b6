// qarn_bench_viewer_follow: following a large day file while another process writes to it.
//
// A day file of 1,000,000 records (--qarn_records=N for another size) is made where the writer
// puts today's file, in a temporary directory of the benchmark's own, and loaded into the real
// dialog (Qt's offscreen platform unless another is asked for), which then follows it four
// times: with the oldest record first and with the newest first, each at the newest end and
// scrolled away from it to the middle of the list (where the rows shown must stay). Each time a
// forked child appends one record every 100 ms for 10 s through theLogWriter, each record's
// text holding the steady clock at its write; `qarnlog list FILE --follow` follows the same
// file at the same time. Measured over the writer's run, each against its target with "met"
// or "missed" and the load average:
//   GUI thread busy      share of wall time outside the event loop's waits      <= 5 %
//   longest stall        the most that a 5 ms timer came late                   <= 50 ms
//   write to model       median and 99th percentile, from the write to the row
//                        in the list's model, the watch's own delay included    <= 150, 300 ms
//   viewer bytes read    /proc/self/io rchar a record, against the file's size  <= 1 %
//   qarnlog bytes read   /proc/<pid>/io rchar a record, the same                <= 1 %
// The file (about 170 MB) and the directory are removed at the end.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "QarnMessageType.h"
#include "QarnMfc.h"
#include "QarnMfcTesting.h"
#include "QarnMfcWidgets.h"
#include "QuorvelDlg.h"
#include "QuorvelTools.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TARGET_BUSY_SHARE = 0.05;
constexpr double TARGET_STALL_MS = 50;
constexpr double TARGET_MEDIAN_MS = 150;
constexpr double TARGET_P99_MS = 300;
constexpr double TARGET_READ_SHARE = 0.01;
constexpr int APPENDS = 100;
constexpr int APPEND_INTERVAL_MS = 100;
constexpr int TICK_MS = 5;
constexpr const char* RECORD_PREFIX = "written at ";

long g_nRecords = 1000000;
long g_nAppended = 0;  // by the runs so far
CDialog* g_pDialog = nullptr;
std::string g_stFile;
int g_nResult = 0;

class BenchDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

// The child's records: their text is the steady clock's nanoseconds at the write.
class CTimedAppender : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int /*nMsgId*/, char* pcMsgTemplate) override
    {
        const int n = std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s%%lld", RECORD_PREFIX);
        return n > 0 && static_cast<std::size_t>(n) < QARN_MSG_SIZE ? 0 : 1;
    }
};

long long SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double LoadAverage()
{
    double dLoad = 0;
    return getloadavg(&dLoad, 1) == 1 ? dLoad : -1;
}

// The bytes that process pid (0: this one) has read, from its rchar; -1 when unknown.
long long ReadBytes(pid_t pid)
{
    const std::string stPath =
        pid == 0 ? std::string("/proc/self/io") : "/proc/" + std::to_string(pid) + "/io";
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stPath.c_str(), "r"), &std::fclose);
    if (!pFile) {
        return -1;
    }
    char pcLine[128];
    while (std::fgets(pcLine, sizeof pcLine, pFile.get()) != nullptr) {
        long long llBytes = 0;
        if (std::sscanf(pcLine, "rchar: %lld", &llBytes) == 1) {
            return llBytes;
        }
    }
    return -1;
}

// The day file of nRecords records in the writer's layout, at stPath.
bool MakeDayFile(const std::string& stPath, long nRecords)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stPath.c_str(), "wb"), &std::fclose);
    if (!pFile) {
        std::perror(stPath.c_str());
        return false;
    }
    static const int lTypes[] = {0x8000, 0x2000, 0x2001, 0x1000, 0x4000, 0xC000, 0x2005, 0x8002};
    static const char* const pcTexts[] = {"Order ORD-0042 received from Caf\xC3\xA9 M\xC3\xBCller",
                                          "Stock reserved for SKU-3310 &amp; SKU-3311",
                                          "Payment of 142.50 EUR accepted\r\nsecond line",
                                          "Shipping label printed in warehouse Lyon Part-Dieu"};
    std::string stBuffer = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    char pcRecord[512];
    for (long i = 0; i < nRecords; ++i) {
        const int n = std::snprintf(
            pcRecord, sizeof pcRecord,
            "<msg timestamp=\"05/03/2004 %02ld:%02ld:%02ld.%03ld\" class=\"CBench\" "
            "method=\"Run\" threadid=\"%ld\" type=\"%d\" id=\"%ld\">\r\n%s %ld\r\n</msg>\r\n\r\n",
            i / 3600000 % 24, i / 60000 % 60, i / 1000 % 60, i % 1000, 1400 + i % 4, lTypes[i % 8],
            2000 + i % 97, pcTexts[i % 4], i);
        if (n < 0 || n >= static_cast<int>(sizeof pcRecord)) {
            return false;
        }
        stBuffer.append(pcRecord, static_cast<std::size_t>(n));
        if (stBuffer.size() > (1 << 20)) {
            if (std::fwrite(stBuffer.data(), 1, stBuffer.size(), pFile.get()) != stBuffer.size()) {
                return false;
            }
            stBuffer.clear();
        }
    }
    stBuffer += "</messages>";
    return std::fwrite(stBuffer.data(), 1, stBuffer.size(), pFile.get()) == stBuffer.size() &&
           std::fflush(pFile.get()) == 0;
}

// The writer: APPENDS records, one every APPEND_INTERVAL_MS; its pid, or -1.
pid_t StartWriter()
{
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    CTimedAppender appender;
    Clock::time_point next = Clock::now();
    for (int i = 0; i < APPENDS; ++i) {
        next += std::chrono::milliseconds(APPEND_INTERVAL_MS);
        const struct timespec stNext = {
            static_cast<time_t>(
                std::chrono::duration_cast<std::chrono::seconds>(next.time_since_epoch()).count()),
            static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch())
                    .count() %
                1000000000LL)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &stNext, nullptr) != 0) {
        }
        appender.Log("CBench", "Append", QARN_MSG_CUSTOMER, 1, SteadyNanoseconds());
    }
    ::_exit(0);
}

// `qarnlog list FILE --follow` with its output thrown away; its pid, or -1.
pid_t StartQarnlog()
{
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
        ::_exit(127);
    }
    ::execl(QARNLOG_PROGRAM, QARNLOG_PROGRAM, "list", g_stFile.c_str(), "--follow",
            static_cast<char*>(nullptr));
    ::_exit(127);
}

// Runs the event loop for about dSeconds, or until done() is true (looked at every 10 ms).
template <typename Done>
void Spin(double dSeconds, Done done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        if (done()) {
            loop.quit();
        }
    });
    check.start(10);
    QTimer::singleShot(static_cast<int>(1000 * dSeconds), &loop, &QEventLoop::quit);
    loop.exec();
}

// The processor time of the calling thread, in seconds.
double ThreadSeconds()
{
    struct timespec st = {};
    return clock_gettime(CLOCK_THREAD_CPUTIME_ID, &st) == 0
               ? static_cast<double>(st.tv_sec) + 1e-9 * static_cast<double>(st.tv_nsec)
               : 0;
}

double Percentile(std::vector<double> stValues, double dShare)
{
    if (stValues.empty()) {
        return -1;
    }
    std::sort(stValues.begin(), stValues.end());
    const std::size_t nIndex =
        std::min(stValues.size() - 1,
                 static_cast<std::size_t>(dShare * static_cast<double>(stValues.size())));
    return stValues[nIndex];
}

void Report(const char* pcWhat, double dValue, const char* pcUnit, double dTarget,
            double dLoadAverage)
{
    const bool bMet = dValue >= 0 && dValue <= dTarget;
    std::printf("%-34s %10.3f %-4s target <= %-8g %-6s (load average %.1f)\n", pcWhat, dValue,
                pcUnit, dTarget, bMet ? "met" : "missed", dLoadAverage);
    if (!bMet) {
        g_nResult = 1;
    }
}

// One measured follow: the view at the newest end or scrolled away from it.
void Measure(QTableView* pList, CQuorvelTools& tools, bool bOlderFirst, bool bAway)
{
    std::printf("\n== %s, %s ==\n", bOlderFirst ? "oldest first" : "newest first",
                bAway ? "scrolled away from the newest end" : "at the newest end");
    const int nRows = pList->model()->rowCount();
    if (bAway) {
        pList->scrollTo(pList->model()->index(nRows / 2, 0), QAbstractItemView::PositionAtTop);
    } else if (bOlderFirst) {
        pList->scrollToBottom();
    } else {
        pList->scrollToTop();
    }
    QCoreApplication::processEvents();
    const QString stTopBefore = pList->indexAt(QPoint(1, 1)).siblingAtColumn(1).data().toString();
    tools.SetFollowing(true);
    Spin(1.0, []() { return false; });  // following's first look at the file is over

    const pid_t pidQarnlog = StartQarnlog();
    if (pidQarnlog < 0) {
        std::perror("fork");
        g_nResult = 1;
        return;
    }
    // qarnlog has read the file once when its reading stops growing.
    const long long llFileSize = static_cast<long long>(std::filesystem::file_size(g_stFile));
    long long llLast = -1;
    for (int nStable = 0; nStable < 5;) {
        Spin(0.2, []() { return false; });
        const long long llNow = ReadBytes(pidQarnlog);
        nStable = llNow >= llFileSize && llNow == llLast ? nStable + 1 : 0;
        llLast = llNow;
    }

    // What the event loop does meanwhile: its waits, a 5 ms timer's lateness, new rows.
    std::vector<double> stLatencies;
    QObject receiver;
    QObject::connect(
        pList->model(), &QAbstractItemModel::rowsInserted, &receiver,
        [&](const QModelIndex&, int nFirst, int nLast) {
            const long long llNow = SteadyNanoseconds();
            for (int nRow = nFirst; nRow <= nLast; ++nRow) {
                const QString stText = pList->model()->index(nRow, 1).data().toString();
                if (stText.startsWith(QLatin1String(RECORD_PREFIX))) {
                    const long long llWritten =
                        stText.mid(static_cast<int>(std::strlen(RECORD_PREFIX))).toLongLong();
                    stLatencies.push_back(1e-6 * static_cast<double>(llNow - llWritten));
                }
            }
        });
    double dBusy = 0;
    Clock::time_point awake = Clock::now();
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, &receiver, [&]() {
        dBusy += std::chrono::duration<double>(Clock::now() - awake).count();
    });
    QObject::connect(pDispatcher, &QAbstractEventDispatcher::awake, &receiver,
                     [&]() { awake = Clock::now(); });
    double dStall = 0;
    Clock::time_point lastTick = Clock::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &receiver, [&]() {
        const Clock::time_point now = Clock::now();
        dStall = std::max(
            dStall, std::chrono::duration<double, std::milli>(now - lastTick).count() - TICK_MS);
        lastTick = now;
    });

    // The floor: the same loop and timers for a while without a writer.
    tick.start(TICK_MS);
    lastTick = Clock::now();
    const double dFloorCpuBefore = ThreadSeconds();
    const Clock::time_point floorStart = Clock::now();
    Spin(3.0, []() { return false; });
    const double dFloorShare = (ThreadSeconds() - dFloorCpuBefore) /
                               std::chrono::duration<double>(Clock::now() - floorStart).count();
    const double dFloorStall = dStall;
    tick.stop();
    dStall = 0;
    dBusy = 0;

    const long long llViewerBefore = ReadBytes(0);
    const long long llQarnlogBefore = ReadBytes(pidQarnlog);
    const double dLoadBefore = LoadAverage();
    const double dCpuBefore = ThreadSeconds();
    const Clock::time_point start = Clock::now();
    awake = start;
    lastTick = start;
    tick.start(TICK_MS);
    const pid_t pidWriter = StartWriter();
    if (pidWriter < 0) {
        std::perror("fork");
        g_nResult = 1;
        return;
    }
    // Until the writer is done, and its last record is in (or a while has passed).
    int nStatus = 0;
    bool bWriterDone = false;
    Spin(30.0, [&]() {
        if (!bWriterDone && ::waitpid(pidWriter, &nStatus, WNOHANG) == pidWriter) {
            bWriterDone = true;
        }
        return bWriterDone && stLatencies.size() >= static_cast<std::size_t>(APPENDS);
    });
    Spin(0.5, []() { return false; });  // qarnlog's last read
    const double dWall = std::chrono::duration<double>(Clock::now() - start).count();
    const double dCpu = ThreadSeconds() - dCpuBefore;
    tick.stop();
    const long long llViewerRead = ReadBytes(0) - llViewerBefore;
    const long long llQarnlogRead = ReadBytes(pidQarnlog) - llQarnlogBefore;
    const double dLoadAverage = std::max(dLoadBefore, LoadAverage());
    static_cast<void>(::kill(pidQarnlog, SIGINT));
    static_cast<void>(::waitpid(pidQarnlog, nullptr, 0));
    tools.SetFollowing(false);
    const QString stTopAfter = pList->indexAt(QPoint(1, 1)).siblingAtColumn(1).data().toString();
    if (bAway && stTopAfter != stTopBefore) {
        std::printf("the view scrolled away did not keep its rows: \"%s\" at the top, was \"%s\"\n",
                    stTopAfter.toUtf8().constData(), stTopBefore.toUtf8().constData());
        g_nResult = 1;
    }
    if (!bWriterDone) {
        static_cast<void>(::waitpid(pidWriter, &nStatus, 0));
    }
    g_nAppended += APPENDS;

    std::printf(
        "\n%ld records, %lld bytes; %d appended, one every %d ms; %zu seen in the list "
        "over %.1f s\n",
        g_nRecords, llFileSize, APPENDS, APPEND_INTERVAL_MS, stLatencies.size(), dWall);
    if (stLatencies.size() != static_cast<std::size_t>(APPENDS)) {
        std::printf("records lost or doubled: %zu of %d\n", stLatencies.size(), APPENDS);
        g_nResult = 1;
    }
    // Busy: the GUI thread's processor time, less what the timers of the measurement take
    // on their own (the floor, measured just before without a writer).
    std::printf(
        "GUI thread: processor time %.2f %% of wall while followed, %.2f %% without a "
        "writer (the floor); outside the loop's waits %.2f %%; longest stall without a "
        "writer %.1f ms\n",
        100.0 * dCpu / dWall, 100.0 * dFloorShare, 100.0 * dBusy / dWall, dFloorStall);
    Report("GUI thread busy (share of wall)", 100.0 * (dCpu / dWall - dFloorShare), "%",
           100 * TARGET_BUSY_SHARE, dLoadAverage);
    Report("longest stall of the event loop", dStall, "ms", TARGET_STALL_MS, dLoadAverage);
    Report("write to model, median", Percentile(stLatencies, 0.5), "ms", TARGET_MEDIAN_MS,
           dLoadAverage);
    Report("write to model, 99th percentile", Percentile(stLatencies, 0.99), "ms", TARGET_P99_MS,
           dLoadAverage);
    const double dPerRecord = static_cast<double>(llFileSize) / 100.0;
    std::printf("viewer reads %.0f bytes a record; qarnlog %.0f (1 %% of the file: %.0f)\n",
                static_cast<double>(llViewerRead) / APPENDS,
                static_cast<double>(llQarnlogRead) / APPENDS, dPerRecord);
    Report("viewer bytes read a record",
           100.0 * static_cast<double>(llViewerRead) / APPENDS / static_cast<double>(llFileSize),
           "%", 100 * TARGET_READ_SHARE, dLoadAverage);
    Report("qarnlog --follow bytes a record",
           100.0 * static_cast<double>(llQarnlogRead) / APPENDS / static_cast<double>(llFileSize),
           "%", 100 * TARGET_READ_SHARE, dLoadAverage);
}

void Run()
{
    auto* pList = qobject_cast<QTableView*>(QarnControlWidget(*g_pDialog, IDC_LIST_MESSAGES));
    qobject_cast<QCheckBox*>(QarnControlWidget(*g_pDialog, IDC_CHECK_CUSTOMER))->setChecked(false);
    qobject_cast<QLineEdit*>(QarnControlWidget(*g_pDialog, IDC_EDIT_LOGFILE))
        ->setText(QString::fromStdString(g_stFile));
    CQuorvelTools& tools = *static_cast<BenchDlg*>(g_pDialog)->m_pTools;
    // Each order loaded whole, then followed at its newest end and scrolled away from it.
    for (const bool bOlderFirst : {true, false}) {
        qobject_cast<QCheckBox*>(QarnControlWidget(*g_pDialog, IDC_CHECK_OLDERFIRST))
            ->setChecked(bOlderFirst);
        const long nBefore = g_nAppended;
        const Clock::time_point loadStart = Clock::now();
        qobject_cast<QPushButton*>(QarnControlWidget(*g_pDialog, IDC_LOAD))->click();
        QCoreApplication::processEvents();
        std::printf("\nloaded %d rows %s in %.1f s (load average %.1f)\n",
                    pList->model()->rowCount(), bOlderFirst ? "oldest first" : "newest first",
                    std::chrono::duration<double>(Clock::now() - loadStart).count(), LoadAverage());
        if (pList->model()->rowCount() != g_nRecords + nBefore) {
            std::printf("the list does not hold every record\n");
            g_nResult = 1;
            return;
        }
        for (const bool bAway : {false, true}) {
            Measure(pList, tools, bOlderFirst, bAway);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--qarn_records=", 15) == 0) {
            char* pcEnd = nullptr;
            g_nRecords = std::strtol(argv[i] + 15, &pcEnd, 10);
            if (pcEnd == argv[i] + 15 || *pcEnd != '\0' || g_nRecords <= 0) {
                static_cast<void>(std::fprintf(stderr, "bad --qarn_records: %s\n", argv[i] + 15));
                return 2;
            }
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static_cast<void>(std::setlocale(LC_ALL, ""));
    int nQtArgc = 1;
    QApplication app(nQtArgc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    std::string stTemplate =
        (std::filesystem::temp_directory_path() / "qarn-bench-follow-XXXXXX").string();
    if (mkdtemp(stTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string stDir = stTemplate;
    // Today's file of the writer, made large before the writer adds to it.
    theLogWriter.SetDirectory(stDir.c_str());
    theLogWriter.SetName("bench");
    if (theLogWriter.BuildFilePath(0) != 0) {
        std::printf("no day file path\n");
        g_nResult = 1;
    } else {
        g_stFile = theLogWriter.GetPath();
        const Clock::time_point start = Clock::now();
        if (!MakeDayFile(g_stFile, g_nRecords)) {
            g_nResult = 1;
        } else {
            std::printf("made %s in %.1f s\n", g_stFile.c_str(),
                        std::chrono::duration<double>(Clock::now() - start).count());
            InitCommonControls();
            QarnSetMessageBoxHook([](LPCTSTR, LPCTSTR, UINT) { return IDOK; });
            QarnSetModalHook([](CDialog& dlg) {
                g_pDialog = &dlg;
                Run();
                qobject_cast<QPushButton*>(QarnControlWidget(dlg, IDCANCEL))->click();
            });
            {
                BenchDlg dlg;
                dlg.DoModal();
            }
            QarnSetModalHook(nullptr);
        }
    }
    // The writer of this process wrote nothing; its files go with the directory.
    theLogWriter.SetDirectory("");
    theLogWriter.SetName("");
    std::error_code error;
    std::filesystem::remove_all(stDir, error);
    return g_nResult;
}
