// qarn_bench_logreader: Open plus every record of generated day files, by the reader and by
// two references measured in the same run, with the peak memory of each.
//
//   dom_ref   the DOM reference reader: the XML library's linear DOM parse of the whole file,
//             then the walk over the root's children (the reader's former path: the old floor)
//   library   CQarn_LogParser: Open, then GetLogElement until the end of the records
//   sax_scan  a bare SAX2 scan of the same file with the same library, reading the six
//             attributes and the joined text of each record into fixed buffers, with the same
//             UTF-8 transcoder and trimming (the floor of any reader on this scanner)
//
// Each measurement runs in a child process of its own (fork, then wait4): its time is taken
// inside the child around Open and the walk, its peak resident memory is the child's
// ru_maxrss, so one case's memory never counts for another and the figures include whatever
// the reader holds (the file's snapshot, the document, the library's buffers). The base is the
// peak of a child that only initialised the library. The cases run in interleaved rounds, and
// the median of the rounds is reported. Every case also sums what it read into a checksum,
// which must be the same for all three.
//
// The day files are generated once per process into a temporary directory: 100,000, 1,000,000
// and 3,000,000 records (24, 245 and 735 MB). A DOM case whose memory, extrapolated from the
// smaller sizes, would not fit in the memory available is skipped and said so.
//
// Options (also from the environment):
//   --quick                  only the 100,000-record file (QARN_BENCH_QUICK=1)
//   --qarn_records=N,N,...   the sizes in records (QARN_BENCH_RECORDS)
//   --qarn_rounds=N          rounds per size (QARN_BENCH_ROUNDS); default 5, 3 and 1 by size
//   --qarnlog=PATH           the qarnlog program to time on the 1,000,000-record file
//                            (default: the one of this build tree, when it was built)
#include <fcntl.h>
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

using namespace xercesc;

namespace {
// Targets of the reader on the compact document.
constexpr double TARGET_DOM_SPEEDUP = 3.0;       // at 100k and 1M
constexpr double TARGET_SAX_RATIO = 1.25;        // library / SAX2 scan
constexpr double TARGET_BASE_MB = 20.0;          // the base the memory target allows
constexpr double TARGET_BYTES_PER_RECORD = 600;  // above that base, snapshot included
constexpr double TARGET_FLATNESS = 1.5;          // per record, largest size / smallest
constexpr double NEGLIGIBLE_BYTES_PER_RECORD = 50;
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
    DOM_REF,
    LIBRARY,
    SAX_SCAN
};
const Case MEASURED[] = {Case::DOM_REF, Case::LIBRARY, Case::SAX_SCAN};

const char* CaseName(Case eCase)
{
    switch (eCase) {
        case Case::BASE:
            return "base";
        case Case::DOM_REF:
            return "dom_ref";
        case Case::LIBRARY:
            return "library";
        case Case::SAX_SCAN:
            return "sax_scan";
    }
    return "?";
}

// What a child sends back through its pipe.
struct ChildReport
{
    int bOk;
    double dSeconds;
    Reading reading;
};

template <class Parser>
bool ReadAll(Parser& rParser, const std::string& sPath, Reading& rReading)
{
    if (rParser.Open(sPath.c_str()) != 0) {
        return false;
    }
    LogElement st{};
    int nResult = 0;
    while ((nResult = rParser.GetLogElement(st)) == 0) {
        Account(rReading, st);
    }
    rParser.ReleaseDocument();
    return nResult == -1;
}

// Times Open and the walk of a parser made for it (its construction, which initialises the
// XML library, stays out of the time).
template <class Parser>
void TimedRead(const std::string& sPath, ChildReport& rReport)
{
    Parser parser;
    const auto tStart = std::chrono::steady_clock::now();
    rReport.bOk = ReadAll(parser, sPath, rReport.reading) ? 1 : 0;
    rReport.dSeconds = SecondsSince(tStart);
}

// Runs in the child: sets up the case, then times Open and the walk.
ChildReport RunCase(Case eCase, const std::string& sPath)
{
    ChildReport report{};
    switch (eCase) {
        case Case::BASE: {
            XMLPlatformUtils::Initialize();
            report.bOk = 1;
            XMLPlatformUtils::Terminate();
            break;
        }
        case Case::DOM_REF:
            TimedRead<CQarn_DomReferenceParser>(sPath, report);
            break;
        case Case::LIBRARY:
            TimedRead<CQarn_LogParser>(sPath, report);
            break;
        case Case::SAX_SCAN: {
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
    return report;
}

struct Measurement
{
    bool bOk = false;
    double dSeconds = 0;
    double dPeakBytes = 0;
    Reading reading;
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
Measurement Measure(Case eCase, const std::string& sPath)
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
        const ChildReport report = RunCase(eCase, sPath);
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
    m.reading = report.reading;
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
    double dSeconds = 0;    // median
    double dPeakBytes = 0;  // the largest of the rounds
    Reading reading;
};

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

    char pcTemplate[] = "/tmp/qarn-bench-reader-XXXXXX";
    if (mkdtemp(pcTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string sDirectory = pcTemplate;
    std::map<long, std::string> files;
    for (long lRecords : sizes) {
        const std::string sPath = sDirectory + "/day-" + std::to_string(lRecords) + ".xml";
        const auto tStart = std::chrono::steady_clock::now();
        if (!QarnWriteBulkDayFile(sPath, lRecords, FILE_SEED)) {
            static_cast<void>(std::fprintf(stderr, "cannot write %s\n", sPath.c_str()));
            return 1;
        }
        std::error_code ec;
        const double dMb = static_cast<double>(std::filesystem::file_size(sPath, ec)) / 1e6;
        Say("day file of %ld records: %.1f MB, generated in %.1f s\n", lRecords, dMb,
            SecondsSince(tStart));
        files[lRecords] = sPath;
    }

    const Measurement base = Measure(Case::BASE, "");
    Say("base: a process with the XML library initialised peaks at %.1f MB resident\n\n",
        base.dPeakBytes / 1e6);

    std::map<long, std::map<Case, Summary>> results;
    Say("%10s %-9s %6s %12s %10s %10s %12s  %s\n", "records", "case", "rounds", "median ms",
        "ns/rec", "peak MB", "B/rec>base", "checksum");
    for (long lRecords : sizes) {
        const int nRounds = !sRounds.empty()      ? std::max(1, std::atoi(sRounds.c_str()))
                            : lRecords <= 200000  ? 5
                            : lRecords <= 1500000 ? 3
                                                  : 1;
        std::map<Case, std::vector<Measurement>> runs;
        for (int nRound = 0; nRound < nRounds; ++nRound) {
            for (Case eCase : MEASURED) {
                Summary& rSummary = results[lRecords][eCase];
                if (!rSummary.sSkipped.empty()) {
                    continue;
                }
                // A case whose memory would not fit is skipped: the machine is shared.
                double dExpected = 0;
                for (const auto& [lSmaller, rBySize] : results) {
                    const auto it = rBySize.find(eCase);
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
                runs[eCase].push_back(Measure(eCase, files[lRecords]));
            }
        }
        for (Case eCase : MEASURED) {
            Summary& rSummary = results[lRecords][eCase];
            if (!rSummary.sSkipped.empty()) {
                Say("%10ld %-9s %s\n", lRecords, CaseName(eCase), rSummary.sSkipped.c_str());
                continue;
            }
            std::vector<double> seconds;
            bool bOk = !runs[eCase].empty();
            for (const Measurement& m : runs[eCase]) {
                bOk = bOk && m.bOk && m.reading.lRecords == lRecords;
                seconds.push_back(m.dSeconds);
                rSummary.dPeakBytes = std::max(rSummary.dPeakBytes, m.dPeakBytes);
                rSummary.reading = m.reading;
            }
            if (!bOk) {
                rSummary.sSkipped = "FAILED: did not read every record";
                Say("%10ld %-9s %s\n", lRecords, CaseName(eCase), rSummary.sSkipped.c_str());
                continue;
            }
            rSummary.bMeasured = true;
            rSummary.dSeconds = Median(seconds);
            const double dRecords = static_cast<double>(lRecords);
            Say("%10ld %-9s %6zu %12.0f %10.0f %10.1f %12.0f  %016llx\n", lRecords, CaseName(eCase),
                seconds.size(), rSummary.dSeconds * 1e3, rSummary.dSeconds * 1e9 / dRecords,
                rSummary.dPeakBytes / 1e6, (rSummary.dPeakBytes - base.dPeakBytes) / dRecords,
                static_cast<unsigned long long>(rSummary.reading.ullChecksum));
        }
    }

    // The ratios, and the targets beside them.
    // library/DOM is a ratio of times: 0.33 is 3 times faster.
    Say("\n%10s %16s %10s %14s %10s %16s %10s %14s\n", "records", "library/DOM", "target",
        "library/SAX2", "target", "lib B/rec>20MB", "target", "DOM B/rec>20MB");
    bool bChecksums = true;
    for (long lRecords : sizes) {
        const auto& r = results[lRecords];
        const Summary& rDom = r.at(Case::DOM_REF);
        const Summary& rLib = r.at(Case::LIBRARY);
        const Summary& rSax = r.at(Case::SAX_SCAN);
        const double dRecords = static_cast<double>(lRecords);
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
            static_cast<void>(std::snprintf(pcLibMemory, sizeof pcLibMemory, "%.0f", dPerRecord));
            static_cast<void>(std::snprintf(pcMemoryTarget, sizeof pcMemoryTarget, "<=%.0f %s",
                                            TARGET_BYTES_PER_RECORD,
                                            Verdict(dPerRecord <= TARGET_BYTES_PER_RECORD)));
        }
        char pcDomMemory[32] = "-";
        if (rDom.bMeasured) {
            static_cast<void>(std::snprintf(pcDomMemory, sizeof pcDomMemory, "%.0f",
                                            (rDom.dPeakBytes - TARGET_BASE_MB * 1e6) / dRecords));
        }
        Say("%10ld %16s %10s %14s %10s %16s %10s %14s\n", lRecords, pcDom, pcDomTarget, pcSax,
            pcSaxTarget, pcLibMemory, pcMemoryTarget, pcDomMemory);
        std::uint64_t ullFirst = 0;
        for (const Summary* p : {&rDom, &rLib, &rSax}) {
            if (p->bMeasured) {
                ullFirst = ullFirst == 0 ? p->reading.ullChecksum : ullFirst;
                bChecksums = bChecksums && p->reading.ullChecksum == ullFirst;
            }
        }
    }
    Say("checksums of what the cases read: %s\n",
        bChecksums ? "the same in every case" : "DIFFER: the cases did not read the same");

    // Flat per record from the smallest to the largest size.
    if (sizes.size() > 1) {
        for (Case eCase : MEASURED) {
            const Summary& rFirst = results[sizes.front()][eCase];
            const Summary& rLast = results[sizes.back()][eCase];
            if (!rFirst.bMeasured || !rLast.bMeasured) {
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
            Say("%-9s per record, %ld / %ld records: time %.2f, memory above base %.2f "
                "(target at most %.1f): %s\n",
                CaseName(eCase), sizes.back(), sizes.front(), dTime, dMemory, TARGET_FLATNESS,
                Verdict(dTime <= TARGET_FLATNESS && bMemoryFlat));
        }
    }

    // The command-line tool on the 1,000,000-record file, against the reader's own time.
    const auto itMillion = files.find(1000000);
    if (!sQarnlog.empty() && itMillion != files.end() && ::access(sQarnlog.c_str(), X_OK) == 0) {
        const Measurement tool = MeasureProgram({sQarnlog, "list", itMillion->second});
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
    } else if (itMillion != files.end()) {
        Say("qarnlog: not built in this tree (--qarnlog=PATH names one)\n");
    }

    std::error_code ec;
    std::filesystem::remove_all(sDirectory, ec);
    return g_bOutputFailed || !bChecksums ? 1 : 0;
}
