// qarn_bench_logreader: Open plus every record of generated day files, by the reader and by
// two references measured in the same run, with the peak memory of each.
//
//   sax_scan    a bare SAX2 scan of the same file with the same library, reading the six
//               attributes and the joined text of each record into fixed buffers, with the
//               same UTF-8 transcoder and trimming (the floor of any reader on this scanner)
//   dom_ref     the DOM reference reader: the XML library's linear DOM parse of the whole
//               file, then the walk over the root's children (the reader's former path)
//   library     CQarn_LogParser as a program gets it (workers chosen automatically): Open,
//               then GetLogElement until the end of the records; what Open chose (pieces, or
//               a sequential parse) is printed beside it
//   workers_N   the same with SetWorkers(N), N = 1 (sequential), 2, 4 and 8 (the file split
//               into up to N pieces parsed at once, whatever its size)
//   fallback_8  8 workers on a file that splits but must fall back: the bulk file with the
//               two records around its last cut (near its end) hidden in a comment, so that
//               the piece before the cut fails only at its very end, once every piece has
//               parsed its share; the same snapshot is then parsed sequentially. The latest a
//               split can be given up: the worst case of the fallback
//   fallback_1  one worker on that file, the sequential parse that fallback_8 is held to
//
// Each measurement runs in a child process of its own (fork, then wait4): its time is taken
// inside the child around Open and the walk, its peak resident memory is the child's
// ru_maxrss, so one case's memory never counts for another and the figures include whatever
// the reader holds (the file's snapshot, the document, the library's buffers). The base is the
// peak of a child that only initialised the library. The cases run in interleaved rounds, and
// the median of the rounds is reported. Every case also sums what it read into a checksum; each
// child compares its records and checksum with those of the first case that read the same file
// (sax_scan for the bulk files) and with the parse that Open reports (GetLastParse), and fails
// when they differ. A library child also fails when it holds more than 16 MB more resident
// memory after ReleaseDocument than before Open.
//
// The day files are generated once per process into a temporary directory (under $TMPDIR, else
// /tmp): 100,000, 1,000,000 and 3,000,000 records (25, 248 and 743 MB), each with its fallback
// copy (two records fewer). A case whose memory, extrapolated from the smaller sizes, would not
// fit in the memory available is skipped and said so. The targets on workers need 8 cores: on
// fewer they are printed as not applicable, with the count of cores this process may run on. The
// load average is printed at the start and at the end, and beside the reader's own choice of each
// size, since the figures depend on what else runs. The reader's own choice is held to a quarter
// of the SAX2 scan's time on one core, its walk (GetLogElement over every record) to 100 ns a
// record, and the slowest worker of its parse in pieces to 1.25 times the median one.
//
// Options (also from the environment):
//   --quick                  only the 100,000-record file (QARN_BENCH_QUICK=1)
//   --qarn_records=N,N,...   the sizes in records (QARN_BENCH_RECORDS)
//   --qarn_rounds=N          rounds per size (QARN_BENCH_ROUNDS); default 5, 3 and 1 by size
//   --qarnlog=PATH           the qarnlog program to time on the 1,000,000-record file
//                            (default: the one of this build tree, when it was built)
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "CQarn_DomReferenceParser.h"
#include "CQarn_LogParser.h"
#include "LogElement.h"
#include "QarnDayFileGenerator.h"
#include "QarnPieceParse.h"

using namespace xercesc;

namespace {
// Targets of the reader on the compact document.
constexpr double TARGET_DOM_SPEEDUP = 3.0;       // at 100k and 1M
constexpr double TARGET_SAX_RATIO = 1.25;        // library / SAX2 scan
constexpr double TARGET_BASE_MB = 20.0;          // the base the memory target allows
constexpr double TARGET_BYTES_PER_RECORD = 600;  // above that base, snapshot included
constexpr double TARGET_FLATNESS = 1.5;          // per record, largest size / smallest
constexpr double NEGLIGIBLE_BYTES_PER_RECORD = 50;
// What a parser may keep resident once its document is released, whatever the file's size.
constexpr double TARGET_KEPT_AFTER_RELEASE_MB = 16.0;
// Targets of the parse in pieces, on a machine of at least TARGET_CORES cores.
constexpr int TARGET_CORES = 8;
constexpr double TARGET_WORKERS_SPEEDUP = 4.0;  // 8 workers against 1, from 1,000,000 records
constexpr long TARGET_WORKERS_FROM = 1000000;
constexpr double TARGET_FALLBACK_RATIO = 1.3;  // fallback_8 / fallback_1
// Targets of the reader's own choice of workers, on TARGET_CORES cores or more: its time
// against the SAX2 scan on one core, the walk per record, and the slowest worker of the parse
// in pieces against the median one.
constexpr double TARGET_OWN_SAX_RATIO = 0.25;
constexpr double TARGET_WALK_NS = 100;
constexpr double TARGET_WORKER_SPREAD = 1.25;
// The workers of the fallback case, whose last cut the fallback file's comment holds.
constexpr int FALLBACK_PIECES = 8;
// Of the memory available, what a case may be expected to take.
constexpr double MEMORY_HEADROOM = 0.8;
constexpr std::uint32_t FILE_SEED = 20040305u;

bool g_bOutputFailed = false;

__attribute__((format(printf, 1, 2))) void Say(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    if (std::vprintf(pcFormat, args) < 0) {
        g_bOutputFailed = true;
    }
    va_end(args);
    if (std::fflush(stdout) != 0) {
        g_bOutputFailed = true;
    }
}

double SecondsSince(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

// What one run of a case read: its records and a checksum over their fields.
struct Reading
{
    long lRecords = 0;
    std::uint64_t ullChecksum = 0;
};

void Account(Reading& r, const LogElement& st)
{
    ++r.lRecords;
    r.ullChecksum = r.ullChecksum * 31 + static_cast<std::uint32_t>(st.lType) +
                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(st.lId)) * 7u +
                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(st.lThreadId)) * 13u +
                    std::strlen(st.pcText) + std::strlen(st.pcClass) + std::strlen(st.pcMethod) +
                    std::strlen(st.pcTimeStamp) + static_cast<unsigned char>(st.pcText[0]);
}

// ---------------------------------------------------------------------------------------------
// The SAX2 scan

// Reads the six attributes and the joined text of each child element of the root into a
// fixed record, as the reader gives them in the C or a UTF-8 locale.
class CScanHandler : public DefaultHandler
{
public:
    CScanHandler()
    {
        XMLTransService::Codes eCode = XMLTransService::Ok;
        m_pUtf8.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            "UTF-8", eCode, 4096, XMLPlatformUtils::fgMemoryManager));
    }

    void startElement(const XMLCh*, const XMLCh*, const XMLCh*,
                      const Attributes& rAttributes) override
    {
        ++m_nDepth;
        if (m_nDepth != 2) {
            return;
        }
        std::memset(&m_st, 0, sizeof m_st);
        m_nText = 0;
        m_bCut = false;
        m_bRecord = Value(rAttributes, u"timestamp", m_st.pcTimeStamp, sizeof m_st.pcTimeStamp) &&
                    Value(rAttributes, u"class", m_st.pcClass, sizeof m_st.pcClass) &&
                    Value(rAttributes, u"method", m_st.pcMethod, sizeof m_st.pcMethod) &&
                    Number(rAttributes, u"threadid", &m_st.lThreadId) &&
                    Number(rAttributes, u"type", &m_st.lType) &&
                    Number(rAttributes, u"id", &m_st.lId);
    }

    void characters(const XMLCh* pwChars, const XMLSize_t nLength) override
    {
        if (m_nDepth < 2 || !m_bRecord) {
            return;
        }
        const std::size_t nRoom = m_pwText.size() - m_nText;
        const std::size_t nTake = std::min<std::size_t>(nRoom, nLength);
        std::memcpy(m_pwText.data() + m_nText, pwChars, nTake * sizeof(XMLCh));
        m_nText += nTake;
        m_bCut = m_bCut || nTake < nLength;
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        if (m_nDepth == 2 && m_bRecord) {
            const std::size_t nStart = m_nText > 0 && m_pwText[0] == u'\n' ? 1 : 0;
            std::size_t nEnd = m_nText;
            if (!m_bCut && nEnd > nStart && m_pwText[nEnd - 1] == u'\n') {
                --nEnd;
            }
            Convert(m_pwText.data() + nStart, nEnd - nStart, m_st.pcText, sizeof m_st.pcText);
            Account(m_reading, m_st);
        }
        --m_nDepth;
    }

    const Reading& Result() const { return m_reading; }

private:
    bool Value(const Attributes& rAttributes, const XMLCh* pwName, char* pcDest, std::size_t nSize)
    {
        const XMLCh* pwValue = rAttributes.getValue(pwName);
        if (pwValue == nullptr) {
            return false;
        }
        Convert(pwValue, XMLString::stringLen(pwValue), pcDest, nSize);
        return true;
    }

    bool Number(const Attributes& rAttributes, const XMLCh* pwName, std::int32_t* plValue)
    {
        char pcValue[QARN_NUMBER_TEXT_SIZE];
        if (!Value(rAttributes, pwName, pcValue, sizeof pcValue)) {
            return false;
        }
        *plValue = static_cast<std::int32_t>(std::atol(pcValue));
        return true;
    }

    void Convert(const XMLCh* pwText, std::size_t nLength, char* pcDest, std::size_t nSize)
    {
        XMLSize_t nEaten = 0;
        const XMLSize_t nBytes =
            m_pUtf8->transcodeTo(pwText, nLength, reinterpret_cast<XMLByte*>(pcDest), nSize - 1,
                                 nEaten, XMLTranscoder::UnRep_RepChar);
        pcDest[nBytes] = '\0';
    }

    std::unique_ptr<XMLTranscoder> m_pUtf8;
    int m_nDepth = 0;
    bool m_bRecord = false;
    bool m_bCut = false;
    LogElement m_st{};
    std::array<XMLCh, QARN_TEXT_SIZE + 1> m_pwText{};
    std::size_t m_nText = 0;
    Reading m_reading;
};

// ---------------------------------------------------------------------------------------------
// The cases, each run in a child process

enum class Case
{
    BASE,  // the library initialised, nothing read
    SAX_SCAN,
    DOM_REF,
    LIBRARY,  // workers chosen by the reader
    WORKERS_1,
    WORKERS_2,
    WORKERS_4,
    WORKERS_8,
    FALLBACK_8,
    FALLBACK_1
};

enum class Kind
{
    BASE,
    SAX_SCAN,
    DOM_REF,
    LIBRARY
};

struct CaseInfo
{
    Case eCase;
    const char* pcName;
    Kind eKind;
    int nWorkers;        // the library's SetWorkers, 0 automatic
    bool bFallbackFile;  // reads the fallback copy of the day file
};

// In the order of a round; sax_scan first, so that every other case of the bulk file is held
// to the checksum of the scan.
constexpr CaseInfo CASES[] = {
    {Case::SAX_SCAN, "sax_scan", Kind::SAX_SCAN, 0, false},
    {Case::DOM_REF, "dom_ref", Kind::DOM_REF, 0, false},
    {Case::LIBRARY, "library", Kind::LIBRARY, 0, false},
    {Case::WORKERS_1, "workers_1", Kind::LIBRARY, 1, false},
    {Case::WORKERS_2, "workers_2", Kind::LIBRARY, 2, false},
    {Case::WORKERS_4, "workers_4", Kind::LIBRARY, 4, false},
    {Case::WORKERS_8, "workers_8", Kind::LIBRARY, 8, false},
    {Case::FALLBACK_1, "fallback_1", Kind::LIBRARY, 1, true},
    {Case::FALLBACK_8, "fallback_8", Kind::LIBRARY, FALLBACK_PIECES, true},
};
constexpr CaseInfo BASE_CASE = {Case::BASE, "base", Kind::BASE, 0, false};
// The library's cases on the bulk file, in the order of the table of workers.
constexpr Case WORKER_CASES[] = {Case::LIBRARY, Case::WORKERS_1, Case::WORKERS_2, Case::WORKERS_4,
                                 Case::WORKERS_8};

const CaseInfo& Info(Case eCase)
{
    for (const CaseInfo& rInfo : CASES) {
        if (rInfo.eCase == eCase) {
            return rInfo;
        }
    }
    return BASE_CASE;
}

const char* CaseName(Case eCase) { return Info(eCase).pcName; }

// What a case read is held to: the records of the file, and the checksum of the first case
// that read the same file (when one has).
struct Expected
{
    long lRecords = 0;
    bool bChecksum = false;
    std::uint64_t ullChecksum = 0;
};

// What a child sends back through its pipe.
struct ChildReport
{
    int bOk;
    double dSeconds;
    double dOpenSeconds;  // of dSeconds, in Open (the parse); the rest is the walk
    double dWalkSeconds;  // from Open's end to the file's last record in the caller's hands:
                          // the walk without the release that the end of the records brings
    Reading reading;
    int nPieces;  // the library's GetLastParse, -1 for the other cases
    int bSplitUsed;
    double dWorkerSpread;  // its slowest worker's time / its median one's; 0 without a split
    char pcWhy[160];       // why bOk is 0, when the child could tell
};

// Times Open, and Open with the walk over every record, of a parser made for it (its
// construction, which initialises the XML library, and its settings stay out of the time).
// The walk's own time ends at the lRecords-th record, the file's last.
template <class Parser>
void TimedRead(Parser& rParser, const std::string& sPath, long lRecords, ChildReport& rReport)
{
    const auto tStart = std::chrono::steady_clock::now();
    bool bRead = rParser.Open(sPath.c_str()) == 0;
    rReport.dOpenSeconds = SecondsSince(tStart);
    if (bRead) {
        const auto tWalk = std::chrono::steady_clock::now();
        LogElement st{};
        int nResult = 0;
        while ((nResult = rParser.GetLogElement(st)) == 0) {
            Account(rReport.reading, st);
            if (rReport.reading.lRecords == lRecords) {
                rReport.dWalkSeconds = SecondsSince(tWalk);
            }
        }
        rParser.ReleaseDocument();
        bRead = nResult == -1;
    }
    rReport.dSeconds = SecondsSince(tStart);
    rReport.bOk = bRead ? 1 : 0;
}

__attribute__((format(printf, 2, 3))) void Fail(ChildReport& rReport, const char* pcFormat, ...)
{
    rReport.bOk = 0;
    va_list args;
    va_start(args, pcFormat);
    if (std::vsnprintf(rReport.pcWhy, sizeof rReport.pcWhy, pcFormat, args) < 0) {
        rReport.pcWhy[0] = '\0';
    }
    va_end(args);
}

// The process's resident memory now, in bytes; 0 when it cannot be read.
double ResidentBytes()
{
    std::FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr) {
        return 0;
    }
    unsigned long ulSize = 0;
    unsigned long ulResident = 0;
    const bool bRead = std::fscanf(pFile, "%lu %lu", &ulSize, &ulResident) == 2;
    static_cast<void>(std::fclose(pFile));  // read only
    return bRead ? static_cast<double>(ulResident) * static_cast<double>(::sysconf(_SC_PAGESIZE))
                 : 0;
}

// Whether the parse that Open reports is the one that the case asks for: one worker never
// splits, several split the bulk file into at most that many pieces and keep them, the
// fallback file is split and then parsed sequentially. The reader's own choice is only held
// to being consistent.
void CheckParse(const CaseInfo& rInfo, const QarnParseReport& stParse, ChildReport& rReport)
{
    const int n = stParse.nPieces;
    const bool bSplit = stParse.bSplitUsed;
    if (rInfo.nWorkers == 1 && (n != 0 || bSplit)) {
        Fail(rReport, "one worker, yet %d pieces, split %s", n, bSplit ? "used" : "not used");
    } else if (rInfo.nWorkers > 1 && !rInfo.bFallbackFile &&
               (!bSplit || n < 2 || n > rInfo.nWorkers)) {
        Fail(rReport, "%d workers on the bulk file, yet %d pieces, split %s", rInfo.nWorkers, n,
             bSplit ? "used" : "not used");
    } else if (rInfo.nWorkers > 1 && rInfo.bFallbackFile && (bSplit || n < 2)) {
        Fail(rReport, "%d workers on the fallback file, yet %d pieces, split %s", rInfo.nWorkers, n,
             bSplit ? "used" : "not used");
    } else if (n < 0 || (bSplit && n < 2)) {
        Fail(rReport, "the reader reports %d pieces, split %s", n, bSplit ? "used" : "not used");
    }
}

// Runs in the child: sets up the case, then times Open and the walk, then checks what it read.
ChildReport RunCase(const CaseInfo& rInfo, const std::string& sPath, const Expected& rExpected)
{
    ChildReport report{};
    report.nPieces = -1;
    switch (rInfo.eKind) {
        case Kind::BASE: {
            XMLPlatformUtils::Initialize();
            report.bOk = 1;
            XMLPlatformUtils::Terminate();
            return report;
        }
        case Kind::DOM_REF: {
            CQarn_DomReferenceParser parser;
            TimedRead(parser, sPath, rExpected.lRecords, report);
            break;
        }
        case Kind::LIBRARY: {
            CQarn_LogParser parser;
            parser.SetWorkers(rInfo.nWorkers);
            if (parser.GetWorkers() != rInfo.nWorkers) {
                Fail(report, "SetWorkers(%d), yet GetWorkers() is %d", rInfo.nWorkers,
                     parser.GetWorkers());
                return report;
            }
            const double dResidentBefore = ResidentBytes();
            TimedRead(parser, sPath, rExpected.lRecords, report);
            // The document, the snapshot and the workers' memory all go back with the release.
            const double dKept = ResidentBytes() - dResidentBefore;
            const QarnParseReport stParse = parser.GetLastParse();
            report.nPieces = stParse.nPieces;
            report.bSplitUsed = stParse.bSplitUsed ? 1 : 0;
            if (stParse.bSplitUsed && stParse.dMedianWorkerSeconds > 0) {
                report.dWorkerSpread = stParse.dSlowestWorkerSeconds / stParse.dMedianWorkerSeconds;
            }
            if (report.bOk != 0) {
                CheckParse(rInfo, stParse, report);
            }
            if (report.bOk != 0 && dKept > TARGET_KEPT_AFTER_RELEASE_MB * 1024 * 1024) {
                Fail(report, "%.0f MB more resident after ReleaseDocument than before Open",
                     dKept / (1024.0 * 1024.0));
            }
            break;
        }
        case Kind::SAX_SCAN: {
            XMLPlatformUtils::Initialize();
            {
                std::unique_ptr<SAX2XMLReader> pReader(XMLReaderFactory::createXMLReader());
                CScanHandler handler;
                pReader->setContentHandler(&handler);
                pReader->setErrorHandler(&handler);  // a fatal error throws
                const auto tStart = std::chrono::steady_clock::now();
                try {
                    pReader->parse(sPath.c_str());
                    report.bOk = 1;
                } catch (...) {
                    report.bOk = 0;
                }
                report.dSeconds = SecondsSince(tStart);
                report.reading = handler.Result();
            }
            XMLPlatformUtils::Terminate();
            break;
        }
    }
    if (report.bOk == 0) {
        if (report.pcWhy[0] == '\0') {
            Fail(report, "the file was not read to its end");
        }
    } else if (report.reading.lRecords != rExpected.lRecords) {
        Fail(report, "read %ld records of %ld", report.reading.lRecords, rExpected.lRecords);
    } else if (rExpected.bChecksum && report.reading.ullChecksum != rExpected.ullChecksum) {
        Fail(report, "checksum %016llx, the first case of the file read %016llx",
             static_cast<unsigned long long>(report.reading.ullChecksum),
             static_cast<unsigned long long>(rExpected.ullChecksum));
    }
    return report;
}

struct Measurement
{
    bool bOk = false;
    double dSeconds = 0;
    double dOpenSeconds = 0;
    double dWalkSeconds = 0;
    double dPeakBytes = 0;
    Reading reading;
    int nPieces = -1;
    bool bSplitUsed = false;
    double dWorkerSpread = 0;
    std::string sWhy;
};

bool ReadWhole(int fd, void* pBuffer, std::size_t nSize)
{
    auto* pcBuffer = static_cast<char*>(pBuffer);
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t nRead = ::read(fd, pcBuffer + nDone, nSize - nDone);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            return false;
        }
        nDone += static_cast<std::size_t>(nRead);
    }
    return true;
}

// Forks a child that runs the case; its time from the child, its peak from wait4.
Measurement Measure(const CaseInfo& rInfo, const std::string& sPath, const Expected& rExpected)
{
    Measurement m;
    int afd[2];
    if (::pipe(afd) != 0) {
        std::perror("pipe");
        return m;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        static_cast<void>(::close(afd[0]));
        static_cast<void>(::close(afd[1]));
        return m;
    }
    if (pid == 0) {
        static_cast<void>(::close(afd[0]));
        const ChildReport report = RunCase(rInfo, sPath, rExpected);
        const bool bSent =
            ::write(afd[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        ::_exit(bSent ? 0 : 1);
    }
    static_cast<void>(::close(afd[1]));
    ChildReport report{};
    const bool bReceived = ReadWhole(afd[0], &report, sizeof report);
    static_cast<void>(::close(afd[0]));
    int nStatus = 0;
    struct rusage stUsage = {};
    while (::wait4(pid, &nStatus, 0, &stUsage) < 0 && errno == EINTR) {
    }
    m.bOk = bReceived && report.bOk != 0 && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    m.dSeconds = report.dSeconds;
    m.dOpenSeconds = report.dOpenSeconds;
    m.dWalkSeconds = report.dWalkSeconds;
    m.reading = report.reading;
    m.nPieces = report.nPieces;
    m.bSplitUsed = report.bSplitUsed != 0;
    m.dWorkerSpread = report.dWorkerSpread;
    report.pcWhy[sizeof report.pcWhy - 1] = '\0';
    m.sWhy = !bReceived ? "the child ended without a report" : report.pcWhy;
    m.dPeakBytes = static_cast<double>(stUsage.ru_maxrss) * 1024.0;  // kilobytes on Linux
    return m;
}

// Runs a program with its output thrown away; wall time and peak memory.
Measurement MeasureProgram(const std::vector<std::string>& args)
{
    Measurement m;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& s : args) {
        argv.push_back(const_cast<char*>(s.c_str()));
    }
    argv.push_back(nullptr);
    const auto tStart = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return m;
    }
    if (pid == 0) {
        const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int nStatus = 0;
    struct rusage stUsage = {};
    while (::wait4(pid, &nStatus, 0, &stUsage) < 0 && errno == EINTR) {
    }
    m.dSeconds = SecondsSince(tStart);
    m.bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    m.dPeakBytes = static_cast<double>(stUsage.ru_maxrss) * 1024.0;
    return m;
}

// Bytes of memory available now (MemAvailable), or 0 when unknown.
double AvailableBytes()
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pFile(std::fopen("/proc/meminfo", "r"),
                                                          &std::fclose);
    if (pFile == nullptr) {
        return 0;
    }
    char pcLine[256];
    while (std::fgets(pcLine, sizeof pcLine, pFile.get()) != nullptr) {
        unsigned long long ullKb = 0;
        if (std::sscanf(pcLine, "MemAvailable: %llu kB", &ullKb) == 1) {
            return static_cast<double>(ullKb) * 1024.0;
        }
    }
    return 0;
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary
{
    bool bMeasured = false;
    std::string sSkipped;
    double dSeconds = 0;      // median
    double dOpenSeconds = 0;  // median of the time in Open
    double dWalkSeconds = 0;  // median of the walk's own time
    double dPeakBytes = 0;    // the largest of the rounds
    Reading reading;
    int nPieces = -1;  // the library's parse, of the last round
    bool bSplitUsed = false;
    double dWorkerSpread = 0;  // median over the rounds; 0 without a split
    double dLoad = 0;          // the one-minute load average once the size's rounds ended
};

// A generated day file and what its readers are held to.
struct DayFile
{
    std::string sPath;
    double dBytes = 0;
    Expected expected;
};

// Reads a whole chunk at nOffset, up to nSize bytes; its length, or -1.
ssize_t ReadAt(int fd, char* pcBuffer, std::size_t nSize, off_t nOffset)
{
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t nRead =
            ::pread(fd, pcBuffer + nDone, nSize - nDone, nOffset + static_cast<off_t>(nDone));
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead < 0) {
            return -1;
        }
        if (nRead == 0) {
            break;
        }
        nDone += static_cast<std::size_t>(nRead);
    }
    return static_cast<ssize_t>(nDone);
}

bool WriteAt(int fd, const char* pcBytes, std::size_t nSize, off_t nOffset)
{
    return ::pwrite(fd, pcBytes, nSize, nOffset) == static_cast<ssize_t>(nSize);
}

// Where the fallback file's comment lies, by record (from 0), and what is left.
struct FallbackComment
{
    long lFirst = -1;  // the first record in the comment
    long lLast = -1;   // the last
    long lRecordsLeft = 0;
};

// Copies the bulk day file sFrom of lRecords records to sTo, and there hides in a comment the
// two records around the last cut of a split for FALLBACK_PIECES workers (into the pieces of
// their queue, as QarnSlicesFor gives them): the cut is the first record
// start at or after the last equal share of the bytes past the document element's start tag,
// as the reader cuts. The blank line before the first of the two becomes "<!--", the one after
// the second "-->\n", in place: the file keeps its size and its shares, stays well-formed, and
// the cut still lies between the two records, now inside the comment. So the piece before the
// cut fails only at its very end, once it has parsed all of its share, and the others have
// parsed theirs: the latest a split can be given up. Records left 0 when the file is not in
// the generator's layout (a blank line between records, no "--" anywhere) or cannot be written.
FallbackComment WriteFallbackFile(const std::string& sFrom, const std::string& sTo, long lRecords)
{
    FallbackComment comment;
    std::error_code ec;
    std::filesystem::copy_file(sFrom, sTo, std::filesystem::copy_options::overwrite_existing, ec);
    const auto nSize = static_cast<off_t>(std::filesystem::file_size(sTo, ec));
    if (ec) {
        return comment;
    }
    const int fd = ::open(sTo.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return comment;
    }
    // "</msg>", the blank line, the next record: the boundary after a record.
    constexpr std::string_view ROOT_TAG = "<messages>";
    constexpr std::string_view BOUNDARY = "</msg>\r\n\r\n<msg ";
    constexpr std::size_t BLANK_LINE_AT = 6;
    constexpr std::size_t NEXT_RECORD_AT = 10;
    constexpr std::size_t CHUNK = std::size_t{1} << 20;
    std::vector<char> buffer(CHUNK + BOUNDARY.size());
    off_t nShare = -1;        // the last share's offset, once the root's start tag is found
    long lBoundary = 0;       // boundaries seen: the one after record lBoundary is next
    off_t nBlankBefore = -1;  // the blank line of the boundary seen last
    off_t nOpenAt = -1;
    off_t nCloseAt = -1;
    bool bDashes = false;
    off_t nBufferAt = 0;  // the file offset of buffer[0]
    std::size_t nKept = 0;
    for (;;) {
        const ssize_t nRead =
            ReadAt(fd, buffer.data() + nKept, CHUNK, nBufferAt + static_cast<off_t>(nKept));
        if (nRead <= 0) {
            break;
        }
        const std::size_t nHave = nKept + static_cast<std::size_t>(nRead);
        const std::string_view svChunk(buffer.data(), nHave);
        bDashes = bDashes || svChunk.find("--") != std::string_view::npos;
        if (nShare < 0) {
            const std::size_t nTag = svChunk.find(ROOT_TAG);
            if (nTag != std::string_view::npos) {
                const off_t nHeaderEnd = nBufferAt + static_cast<off_t>(nTag + ROOT_TAG.size());
                // The pieces of FALLBACK_PIECES workers' queue.
                const auto nPieces = static_cast<off_t>(
                    QarnSlicesFor(FALLBACK_PIECES, static_cast<std::size_t>(nSize)));
                nShare = nHeaderEnd + (nSize - nHeaderEnd) / nPieces * (nPieces - 1);
            }
        }
        for (std::size_t nFound = svChunk.find(BOUNDARY);
             nFound != std::string_view::npos && nCloseAt < 0;
             nFound = svChunk.find(BOUNDARY, nFound + BOUNDARY.size())) {
            const off_t nBlank = nBufferAt + static_cast<off_t>(nFound + BLANK_LINE_AT);
            const off_t nNext = nBufferAt + static_cast<off_t>(nFound + NEXT_RECORD_AT);
            if (nOpenAt >= 0) {
                nCloseAt = nBlank;  // after the record that starts at the cut
            } else if (nShare >= 0 && nNext >= nShare && nBlankBefore >= 0) {
                // The cut: the comment opens before the record that holds the share.
                nOpenAt = nBlankBefore;
                comment.lFirst = lBoundary;
                comment.lLast = lBoundary + 1;
            }
            nBlankBefore = nBlank;
            ++lBoundary;
        }
        // A boundary cut by the end of the chunk is found whole in the next one; a whole one
        // cannot start in the bytes kept.
        nKept = std::min(nHave, BOUNDARY.size() - 1);
        std::memmove(buffer.data(), buffer.data() + nHave - nKept, nKept);
        nBufferAt += static_cast<off_t>(nHave - nKept);
    }
    // The blank lines are four bytes: "\r\n\r\n" becomes "<!--" and "-->\n".
    const bool bWritten = !bDashes && nOpenAt >= 0 && nCloseAt > nOpenAt &&
                          WriteAt(fd, "<!--", 4, nOpenAt) && WriteAt(fd, "-->\n", 4, nCloseAt);
    const bool bClosed = ::close(fd) == 0;
    comment.lRecordsLeft = bWritten && bClosed ? lRecords - 2 : 0;
    return comment;
}

// The cores this process may run on.
int UsableCores()
{
    cpu_set_t stSet;
    CPU_ZERO(&stSet);
    if (::sched_getaffinity(0, sizeof stSet, &stSet) == 0) {
        return CPU_COUNT(&stSet);
    }
    return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
}

void SayLoad(const char* pcWhen)
{
    double adLoad[3] = {0, 0, 0};
    if (::getloadavg(adLoad, 3) == 3) {
        Say("load average %s: %.2f %.2f %.2f\n", pcWhen, adLoad[0], adLoad[1], adLoad[2]);
    }
}

// How the library parsed: "seq", "8 split" (the pieces kept) or "8 fell back".
std::string ParseText(int nPieces, bool bSplitUsed)
{
    if (nPieces < 0) {
        return "";
    }
    if (nPieces == 0) {
        return "seq";
    }
    return std::to_string(nPieces) + (bSplitUsed ? " split" : " fell back");
}

std::vector<long> ParseSizes(const std::string& sList)
{
    std::vector<long> sizes;
    for (const char* pc = sList.c_str(); *pc != '\0';) {
        char* pcEnd = nullptr;
        const long lValue = std::strtol(pc, &pcEnd, 10);
        if (pcEnd == pc || lValue <= 0) {
            static_cast<void>(std::fprintf(stderr, "bad record count list: %s\n", sList.c_str()));
            std::exit(2);
        }
        sizes.push_back(lValue);
        pc = *pcEnd == ',' ? pcEnd + 1 : pcEnd;
    }
    return sizes;
}

const char* Verdict(bool bMet) { return bMet ? "ok" : "MISSED"; }

std::string Option(int argc, char** argv, const char* pcName, const char* pcEnvironment)
{
    const std::string sPrefix = std::string("--") + pcName + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], sPrefix.c_str(), sPrefix.size()) == 0) {
            return argv[i] + sPrefix.size();
        }
    }
    const char* pcValue = pcEnvironment != nullptr ? std::getenv(pcEnvironment) : nullptr;
    return pcValue != nullptr ? pcValue : "";
}
}  // namespace

int main(int argc, char** argv)
{
    bool bQuick = Option(argc, argv, "quick", "QARN_BENCH_QUICK") == "1";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            bQuick = true;
        } else if (std::strncmp(argv[i], "--qarn_records=", 15) != 0 &&
                   std::strncmp(argv[i], "--qarn_rounds=", 14) != 0 &&
                   std::strncmp(argv[i], "--qarnlog=", 10) != 0 &&
                   std::strncmp(argv[i], "--quick=", 8) != 0) {
            static_cast<void>(std::fprintf(stderr, "unknown option %s\n", argv[i]));
            return 2;
        }
    }
    std::string sSizes = Option(argc, argv, "qarn_records", "QARN_BENCH_RECORDS");
    if (sSizes.empty()) {
        sSizes = bQuick ? "100000" : "100000,1000000,3000000";
    }
    const std::vector<long> sizes = ParseSizes(sSizes);
    const std::string sRounds = Option(argc, argv, "qarn_rounds", "QARN_BENCH_ROUNDS");
    std::string sQarnlog = Option(argc, argv, "qarnlog", nullptr);
#ifdef QARN_QARNLOG_PATH
    if (sQarnlog.empty()) {
        sQarnlog = QARN_QARNLOG_PATH;
    }
#endif
    const int nCores = UsableCores();
    const bool bEnoughCores = nCores >= TARGET_CORES;
    Say("%d cores usable by this process\n", nCores);
    SayLoad("at the start");

    // Under $TMPDIR when it is set, as the merge benchmark does: the files take about a GB.
    const char* pcTemp = std::getenv("TMPDIR");
    std::string sTemplate = std::string(pcTemp != nullptr && *pcTemp != '\0' ? pcTemp : "/tmp") +
                            "/qarn-bench-reader-XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string sDirectory = sTemplate;
    std::map<long, DayFile> bulkFiles;
    std::map<long, DayFile> fallbackFiles;
    for (long lRecords : sizes) {
        DayFile& rBulk = bulkFiles[lRecords];
        rBulk.sPath = sDirectory + "/day-" + std::to_string(lRecords) + ".xml";
        rBulk.expected.lRecords = lRecords;
        const auto tStart = std::chrono::steady_clock::now();
        if (!QarnWriteBulkDayFile(rBulk.sPath, lRecords, FILE_SEED)) {
            static_cast<void>(std::fprintf(stderr, "cannot write %s\n", rBulk.sPath.c_str()));
            return 1;
        }
        std::error_code ec;
        rBulk.dBytes = static_cast<double>(std::filesystem::file_size(rBulk.sPath, ec));
        Say("day file of %ld records: %.1f MB, generated in %.1f s\n", lRecords, rBulk.dBytes / 1e6,
            SecondsSince(tStart));
        DayFile& rFallback = fallbackFiles[lRecords];
        rFallback.sPath = sDirectory + "/fallback-" + std::to_string(lRecords) + ".xml";
        rFallback.dBytes = rBulk.dBytes;
        const FallbackComment comment = WriteFallbackFile(rBulk.sPath, rFallback.sPath, lRecords);
        rFallback.expected.lRecords = comment.lRecordsLeft;
        if (rFallback.expected.lRecords == 0) {
            static_cast<void>(std::fprintf(stderr, "cannot write %s\n", rFallback.sPath.c_str()));
            return 1;
        }
        Say("  its fallback copy: records %ld and %ld, around the last cut of %d workers' %zu "
            "pieces, in a comment\n",
            comment.lFirst, comment.lLast, FALLBACK_PIECES,
            QarnSlicesFor(FALLBACK_PIECES, static_cast<std::size_t>(rBulk.dBytes)));
    }

    const Measurement base = Measure(BASE_CASE, "", Expected{});
    Say("base: a process with the XML library initialised peaks at %.1f MB resident\n\n",
        base.dPeakBytes / 1e6);

    std::map<long, std::map<Case, Summary>> results;
    Say("%10s %-10s %6s %12s %10s %10s %12s %-12s %s\n", "records", "case", "rounds", "median ms",
        "ns/rec", "peak MB", "B/rec>base", "parse", "checksum");
    for (long lRecords : sizes) {
        const int nRounds = !sRounds.empty()      ? std::max(1, std::atoi(sRounds.c_str()))
                            : lRecords <= 200000  ? 5
                            : lRecords <= 1500000 ? 3
                                                  : 1;
        std::map<Case, std::vector<Measurement>> runs;
        for (int nRound = 0; nRound < nRounds; ++nRound) {
            for (const CaseInfo& rInfo : CASES) {
                Summary& rSummary = results[lRecords][rInfo.eCase];
                if (!rSummary.sSkipped.empty()) {
                    continue;
                }
                // A case whose memory would not fit is skipped: the machine is shared.
                double dExpected = 0;
                for (const auto& [lSmaller, rBySize] : results) {
                    const auto it = rBySize.find(rInfo.eCase);
                    if (lSmaller < lRecords && it != rBySize.end() && it->second.bMeasured) {
                        dExpected = std::max(
                            dExpected, base.dPeakBytes + (it->second.dPeakBytes - base.dPeakBytes) /
                                                             static_cast<double>(lSmaller) *
                                                             static_cast<double>(lRecords));
                    }
                }
                const double dAvailable = AvailableBytes();
                if (dExpected > 0 && dAvailable > 0 && dExpected > dAvailable * MEMORY_HEADROOM) {
                    char pcWhy[160];
                    if (std::snprintf(pcWhy, sizeof pcWhy,
                                      "skipped: needs about %.1f GB, %.1f GB available",
                                      dExpected / 1e9, dAvailable / 1e9) < 0) {
                        pcWhy[0] = '\0';
                    }
                    rSummary.sSkipped = pcWhy;
                    continue;
                }
                DayFile& rFile =
                    rInfo.bFallbackFile ? fallbackFiles[lRecords] : bulkFiles[lRecords];
                const Measurement m = Measure(rInfo, rFile.sPath, rFile.expected);
                if (m.bOk && !rFile.expected.bChecksum) {
                    rFile.expected.bChecksum = true;
                    rFile.expected.ullChecksum = m.reading.ullChecksum;
                }
                runs[rInfo.eCase].push_back(m);
            }
        }
        for (const CaseInfo& rInfo : CASES) {
            Summary& rSummary = results[lRecords][rInfo.eCase];
            if (!rSummary.sSkipped.empty()) {
                Say("%10ld %-10s %s\n", lRecords, rInfo.pcName, rSummary.sSkipped.c_str());
                continue;
            }
            std::vector<double> seconds;
            std::vector<double> openSeconds;
            std::vector<double> spreads;
            std::vector<double> walkSeconds;
            std::string sFailure = runs[rInfo.eCase].empty() ? "not run" : "";
            for (const Measurement& m : runs[rInfo.eCase]) {
                if (!m.bOk && sFailure.empty()) {
                    sFailure = m.sWhy;
                }
                seconds.push_back(m.dSeconds);
                openSeconds.push_back(m.dOpenSeconds);
                spreads.push_back(m.dWorkerSpread);
                walkSeconds.push_back(m.dWalkSeconds);
                rSummary.dPeakBytes = std::max(rSummary.dPeakBytes, m.dPeakBytes);
                rSummary.reading = m.reading;
                rSummary.nPieces = m.nPieces;
                rSummary.bSplitUsed = m.bSplitUsed;
            }
            if (!sFailure.empty()) {
                rSummary.sSkipped = "FAILED: " + sFailure;
                Say("%10ld %-10s %s (parse %s)\n", lRecords, rInfo.pcName,
                    rSummary.sSkipped.c_str(),
                    ParseText(rSummary.nPieces, rSummary.bSplitUsed).c_str());
                continue;
            }
            rSummary.bMeasured = true;
            rSummary.dSeconds = Median(seconds);
            rSummary.dOpenSeconds = Median(openSeconds);
            rSummary.dWorkerSpread = Median(spreads);
            rSummary.dWalkSeconds = Median(walkSeconds);
            double adLoad[3] = {0, 0, 0};
            rSummary.dLoad = ::getloadavg(adLoad, 3) == 3 ? adLoad[0] : 0;
            const double dRecords = static_cast<double>(lRecords);
            Say("%10ld %-10s %6zu %12.0f %10.0f %10.1f %12.0f %-12s %016llx\n", lRecords,
                rInfo.pcName, seconds.size(), rSummary.dSeconds * 1e3,
                rSummary.dSeconds * 1e9 / dRecords, rSummary.dPeakBytes / 1e6,
                (rSummary.dPeakBytes - base.dPeakBytes) / dRecords,
                ParseText(rSummary.nPieces, rSummary.bSplitUsed).c_str(),
                static_cast<unsigned long long>(rSummary.reading.ullChecksum));
        }
    }

    // The ratios, and the targets beside them.
    // library/DOM is a ratio of times: 0.33 is 3 times faster. The memory allowed per record
    // grows by the snapshot's bytes per record when the reader kept the file's pieces, since the
    // snapshot is then held whole while they are parsed.
    Say("\n%10s %16s %10s %14s %10s %16s %11s %14s\n", "records", "library/DOM", "target",
        "library/SAX2", "target", "lib B/rec>20MB", "target", "DOM B/rec>20MB");
    bool bChecksums = true;
    for (long lRecords : sizes) {
        const auto& r = results[lRecords];
        const Summary& rDom = r.at(Case::DOM_REF);
        const Summary& rLib = r.at(Case::LIBRARY);
        const Summary& rSax = r.at(Case::SAX_SCAN);
        const double dRecords = static_cast<double>(lRecords);
        const double dSnapshotPerRecord = bulkFiles[lRecords].dBytes / dRecords;
        char pcDom[32] = "-";
        char pcDomTarget[16] = "";
        if (rDom.bMeasured && rLib.bMeasured) {
            const double dSpeedup = rDom.dSeconds / rLib.dSeconds;
            static_cast<void>(std::snprintf(pcDom, sizeof pcDom, "%.2f (%.2fx)",
                                            rLib.dSeconds / rDom.dSeconds, dSpeedup));
            if (lRecords <= 1000000) {
                static_cast<void>(std::snprintf(pcDomTarget, sizeof pcDomTarget, "<=%.2f %s",
                                                1.0 / TARGET_DOM_SPEEDUP,
                                                Verdict(dSpeedup >= TARGET_DOM_SPEEDUP)));
            }
        }
        char pcSax[32] = "-";
        char pcSaxTarget[16] = "";
        if (rSax.bMeasured && rLib.bMeasured) {
            const double dRatio = rLib.dSeconds / rSax.dSeconds;
            static_cast<void>(std::snprintf(pcSax, sizeof pcSax, "%.2f", dRatio));
            static_cast<void>(std::snprintf(pcSaxTarget, sizeof pcSaxTarget, "<=%.2f %s",
                                            TARGET_SAX_RATIO, Verdict(dRatio <= TARGET_SAX_RATIO)));
        }
        char pcLibMemory[32] = "-";
        char pcMemoryTarget[16] = "";
        if (rLib.bMeasured) {
            const double dPerRecord = (rLib.dPeakBytes - TARGET_BASE_MB * 1e6) / dRecords;
            const double dAllowed =
                TARGET_BYTES_PER_RECORD + (rLib.bSplitUsed ? dSnapshotPerRecord : 0);
            static_cast<void>(std::snprintf(pcLibMemory, sizeof pcLibMemory, "%.0f", dPerRecord));
            static_cast<void>(std::snprintf(pcMemoryTarget, sizeof pcMemoryTarget, "<=%.0f %s",
                                            dAllowed, Verdict(dPerRecord <= dAllowed)));
        }
        char pcDomMemory[32] = "-";
        if (rDom.bMeasured) {
            static_cast<void>(std::snprintf(pcDomMemory, sizeof pcDomMemory, "%.0f",
                                            (rDom.dPeakBytes - TARGET_BASE_MB * 1e6) / dRecords));
        }
        Say("%10ld %16s %10s %14s %10s %16s %11s %14s\n", lRecords, pcDom, pcDomTarget, pcSax,
            pcSaxTarget, pcLibMemory, pcMemoryTarget, pcDomMemory);
        // Each child held itself to the first checksum of its file; this also catches a case
        // that ran before any other had read the file.
        for (const bool bFallback : {false, true}) {
            std::uint64_t ullFirst = 0;
            for (const CaseInfo& rInfo : CASES) {
                const Summary& rSummary = r.at(rInfo.eCase);
                if (rInfo.bFallbackFile == bFallback && rSummary.bMeasured) {
                    ullFirst = ullFirst == 0 ? rSummary.reading.ullChecksum : ullFirst;
                    bChecksums = bChecksums && rSummary.reading.ullChecksum == ullFirst;
                }
            }
        }
    }
    Say("checksums of what the cases read: %s\n", bChecksums
                                                      ? "the same in every case of a file"
                                                      : "DIFFER: the cases did not read the same");

    // The library by workers: the time in Open (the snapshot's read and the parse) and in the
    // walk (sequential whatever the workers), the speed-up of Open alone against one worker,
    // the speed-up of Open and the walk against one worker (the target) and against the SAX2
    // scan (times divided: 2.00x is twice as fast), memory per record above the 20 MB base.
    char pcNotApplicable[48];
    if (std::snprintf(pcNotApplicable, sizeof pcNotApplicable, "n/a: %d cores", nCores) < 0) {
        pcNotApplicable[0] = '\0';
    }
    Say("\n%10s %-10s %-12s %8s %8s %8s %12s %14s %8s %11s %11s\n", "records", "case", "parse",
        "Open ms", "walk ms", "Open x", "vs 1 worker", "target", "vs SAX2", "B/rec>20MB", "target");
    for (long lRecords : sizes) {
        const auto& r = results[lRecords];
        const Summary& rOne = r.at(Case::WORKERS_1);
        const Summary& rSax = r.at(Case::SAX_SCAN);
        const double dRecords = static_cast<double>(lRecords);
        const double dAllowed = TARGET_BYTES_PER_RECORD + bulkFiles[lRecords].dBytes / dRecords;
        for (Case eCase : WORKER_CASES) {
            const Summary& rSummary = r.at(eCase);
            if (!rSummary.bMeasured) {
                Say("%10ld %-10s %s\n", lRecords, CaseName(eCase), rSummary.sSkipped.c_str());
                continue;
            }
            char pcOne[24] = "-";
            char pcOpen[24] = "-";
            char pcTarget[24] = "";
            if (rOne.bMeasured) {
                static_cast<void>(std::snprintf(pcOpen, sizeof pcOpen, "%.2fx",
                                                rOne.dOpenSeconds / rSummary.dOpenSeconds));
                const double dSpeedup = rOne.dSeconds / rSummary.dSeconds;
                static_cast<void>(std::snprintf(pcOne, sizeof pcOne, "%.2fx", dSpeedup));
                if (eCase == Case::WORKERS_8 && lRecords >= TARGET_WORKERS_FROM) {
                    if (bEnoughCores) {
                        static_cast<void>(std::snprintf(
                            pcTarget, sizeof pcTarget, ">=%.2f %s", TARGET_WORKERS_SPEEDUP,
                            Verdict(dSpeedup >= TARGET_WORKERS_SPEEDUP)));
                    } else {
                        static_cast<void>(
                            std::snprintf(pcTarget, sizeof pcTarget, "%s", pcNotApplicable));
                    }
                }
            }
            char pcSax[24] = "-";
            if (rSax.bMeasured) {
                static_cast<void>(
                    std::snprintf(pcSax, sizeof pcSax, "%.2fx", rSax.dSeconds / rSummary.dSeconds));
            }
            const double dPerRecord = (rSummary.dPeakBytes - TARGET_BASE_MB * 1e6) / dRecords;
            char pcMemoryTarget[24];
            static_cast<void>(std::snprintf(pcMemoryTarget, sizeof pcMemoryTarget, "<=%.0f %s",
                                            dAllowed, Verdict(dPerRecord <= dAllowed)));
            Say("%10ld %-10s %-12s %8.0f %8.0f %8s %12s %14s %8s %11.0f %11s\n", lRecords,
                CaseName(eCase), ParseText(rSummary.nPieces, rSummary.bSplitUsed).c_str(),
                rSummary.dOpenSeconds * 1e3, (rSummary.dSeconds - rSummary.dOpenSeconds) * 1e3,
                pcOpen, pcOne, pcTarget, pcSax, dPerRecord, pcMemoryTarget);
        }
    }
    Say("memory target: %.0f bytes a record plus the snapshot (the file's bytes a record)\n",
        TARGET_BYTES_PER_RECORD);

    // The reader's own choice against the SAX2 scan on one core, its walk per record (up to the
    // last record, so without the release of the document; the checksum's count included),
    // and the spread of its workers' times.
    Say("\n%10s %10s %16s %9s %14s %9s %14s %6s\n", "records", "own/SAX2", "target", "walk ns",
        "target", "slow/med", "target", "load");
    for (long lRecords : sizes) {
        const auto& r = results[lRecords];
        const Summary& rLib = r.at(Case::LIBRARY);
        const Summary& rSax = r.at(Case::SAX_SCAN);
        if (!rLib.bMeasured || !rSax.bMeasured) {
            Say("%10ld %s\n", lRecords, (!rLib.bMeasured ? rLib.sSkipped : rSax.sSkipped).c_str());
            continue;
        }
        const double dRatio = rLib.dSeconds / rSax.dSeconds;
        const double dWalk = rLib.dWalkSeconds * 1e9 / static_cast<double>(lRecords);
        char pcRatioTarget[24];
        char pcSpreadTarget[24];
        if (bEnoughCores) {
            static_cast<void>(std::snprintf(pcRatioTarget, sizeof pcRatioTarget, "<=%.2f %s",
                                            TARGET_OWN_SAX_RATIO,
                                            Verdict(dRatio <= TARGET_OWN_SAX_RATIO)));
            static_cast<void>(std::snprintf(
                pcSpreadTarget, sizeof pcSpreadTarget, "<=%.2f %s", TARGET_WORKER_SPREAD,
                Verdict(rLib.dWorkerSpread > 0 && rLib.dWorkerSpread <= TARGET_WORKER_SPREAD)));
        } else {
            static_cast<void>(
                std::snprintf(pcRatioTarget, sizeof pcRatioTarget, "%s", pcNotApplicable));
            static_cast<void>(
                std::snprintf(pcSpreadTarget, sizeof pcSpreadTarget, "%s", pcNotApplicable));
        }
        char pcWalkTarget[24];
        static_cast<void>(std::snprintf(pcWalkTarget, sizeof pcWalkTarget, "<=%.0f %s",
                                        TARGET_WALK_NS, Verdict(dWalk <= TARGET_WALK_NS)));
        Say("%10ld %10.3f %16s %9.0f %14s %9.2f %14s %6.1f\n", lRecords, dRatio, pcRatioTarget,
            dWalk, pcWalkTarget, rLib.dWorkerSpread, pcSpreadTarget, rLib.dLoad);
    }

    // The fallback: 8 workers that split, fail and parse again, against one worker.
    Say("\n%10s %14s %14s %8s %14s %-12s %16s\n", "records", "fallback_8 ms", "fallback_1 ms",
        "ratio", "target", "parse", "B/rec>20MB");
    for (long lRecords : sizes) {
        const auto& r = results[lRecords];
        const Summary& rEight = r.at(Case::FALLBACK_8);
        const Summary& rOne = r.at(Case::FALLBACK_1);
        if (!rEight.bMeasured || !rOne.bMeasured) {
            Say("%10ld %s\n", lRecords,
                (!rEight.bMeasured ? rEight.sSkipped : rOne.sSkipped).c_str());
            continue;
        }
        const double dRatio = rEight.dSeconds / rOne.dSeconds;
        char pcTarget[24];
        if (bEnoughCores) {
            static_cast<void>(std::snprintf(pcTarget, sizeof pcTarget, "<=%.2f %s",
                                            TARGET_FALLBACK_RATIO,
                                            Verdict(dRatio <= TARGET_FALLBACK_RATIO)));
        } else {
            static_cast<void>(std::snprintf(pcTarget, sizeof pcTarget, "%s", pcNotApplicable));
        }
        Say("%10ld %14.0f %14.0f %8.2f %14s %-12s %16.0f\n", lRecords, rEight.dSeconds * 1e3,
            rOne.dSeconds * 1e3, dRatio, pcTarget,
            ParseText(rEight.nPieces, rEight.bSplitUsed).c_str(),
            (rEight.dPeakBytes - TARGET_BASE_MB * 1e6) / static_cast<double>(lRecords));
    }

    // Flat per record from the smallest to the largest size.
    if (sizes.size() > 1) {
        for (const CaseInfo& rInfo : CASES) {
            const Summary& rFirst = results[sizes.front()][rInfo.eCase];
            const Summary& rLast = results[sizes.back()][rInfo.eCase];
            if (rInfo.bFallbackFile || !rFirst.bMeasured || !rLast.bMeasured) {
                continue;
            }
            const double dFirst = static_cast<double>(sizes.front());
            const double dLast = static_cast<double>(sizes.back());
            const double dTime = (rLast.dSeconds / dLast) / (rFirst.dSeconds / dFirst);
            const double dLastPerRecord = (rLast.dPeakBytes - base.dPeakBytes) / dLast;
            const double dMemory =
                dLastPerRecord / ((rFirst.dPeakBytes - base.dPeakBytes) / dFirst);
            // A case that holds next to nothing per record is flat whatever the ratio says.
            const bool bMemoryFlat =
                dMemory <= TARGET_FLATNESS || dLastPerRecord <= NEGLIGIBLE_BYTES_PER_RECORD;
            Say("%-10s per record, %ld / %ld records: time %.2f, memory above base %.2f "
                "(target at most %.1f): %s\n",
                rInfo.pcName, sizes.back(), sizes.front(), dTime, dMemory, TARGET_FLATNESS,
                Verdict(dTime <= TARGET_FLATNESS && bMemoryFlat));
        }
    }

    // The command-line tool on the 1,000,000-record file, against the reader's own time.
    const auto itMillion = bulkFiles.find(1000000);
    if (!sQarnlog.empty() && itMillion != bulkFiles.end() &&
        ::access(sQarnlog.c_str(), X_OK) == 0) {
        const Measurement tool = MeasureProgram({sQarnlog, "list", itMillion->second.sPath});
        const Summary& rLib = results[1000000][Case::LIBRARY];
        if (!tool.bOk) {
            Say("qarnlog list of the 1000000-record file FAILED\n");
        } else if (rLib.bMeasured) {
            Say("qarnlog list of the 1000000-record file: %.2f s, %.1f MB peak; the reader's "
                "Open and every record: %.2f s; qarnlog / reader %.2f\n",
                tool.dSeconds, tool.dPeakBytes / 1e6, rLib.dSeconds, tool.dSeconds / rLib.dSeconds);
        } else {
            Say("qarnlog list of the 1000000-record file: %.2f s, %.1f MB peak\n", tool.dSeconds,
                tool.dPeakBytes / 1e6);
        }
    } else if (itMillion != bulkFiles.end()) {
        Say("qarnlog: not built in this tree (--qarnlog=PATH names one)\n");
    }
    SayLoad("at the end");

    bool bAllRead = true;
    for (const auto& [lRecords, rBySize] : results) {
        for (const auto& [eCase, rSummary] : rBySize) {
            bAllRead =
                bAllRead && (rSummary.bMeasured || rSummary.sSkipped.rfind("skipped", 0) == 0);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(sDirectory, ec);
    return g_bOutputFailed || !bChecksums || !bAllRead ? 1 : 0;
}
