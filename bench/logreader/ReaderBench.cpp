// qarn_bench_logreader: Open plus reading every record of a day file, against the floor of
// the XML library's own parse and walk of the same file, at several file sizes.
//
// The day files are generated here in the writer's format: a mix of customer messages, errors,
// warnings and info levels 0 to 5, texts of 20 to 200 characters, some with line feeds, entity
// references and Latin-1 letters written as character references, CR LF line ends.
//
//   floor/N    the library's DOM parse of the file (same heap sizes as the reader), then a walk
//              over the root's element children that reads the six attributes and the text
//              node of each into fixed buffers, with the same UTF-8 transcoder and atol
//   reader/N   CQarn_LogParser: Open, then GetLogElement until the end of the records
//   text_content/N  the floor, but with getTextContent for the text: shows what building the
//              joined text on the document's heap would cost in memory
//
// At the end it prints per size the time per record of each, the ratio reader / floor (target
// at most 1.3), the flatness of the reader's time per record from the smallest to the largest
// size (target at most 1.5), and the peak heap per record (measured in one extra pass of each,
// outside the timed loop). Options of this program, besides Google Benchmark's:
//   --qarn_records=N,N,...  the sizes in records (default 10000,100000,1000000; also from the
//                           environment variable QARN_BENCH_RECORDS)
// The 1,000,000-record file is about 250 MB and its document about 3 GB. On a busy machine the
// ratios swing; add --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// for medians of runs taken in shuffled order.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "CQarn_LogParser.h"
#include "LogElement.h"
#include "QarnDayFile.h"

using namespace xercesc;

namespace {
constexpr double TARGET_FLOOR_RATIO = 1.3;
constexpr double TARGET_FLATNESS = 1.5;
// The reader's DOM heap sizes (the library's Initialize is counted: the first call sets them).
constexpr XMLSize_t DOM_HEAP_INITIAL_SIZE = 0x4000;
constexpr XMLSize_t DOM_HEAP_MAX_SIZE = 0x100000;
constexpr XMLSize_t DOM_HEAP_MAX_SUB_ALLOCATION = 0x10000;
// Heap use is sampled every this many records in the memory pass.
constexpr long MEMORY_SAMPLE_STEP = 1024;

bool g_bOutputFailed = false;

__attribute__((format(printf, 1, 2))) void Say(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    if (std::vprintf(pcFormat, args) < 0) {
        g_bOutputFailed = true;
    }
    va_end(args);
}

// Bytes in use on the heap now.
long long HeapInUse()
{
    const struct mallinfo2 st = mallinfo2();
    return static_cast<long long>(st.uordblks) + static_cast<long long>(st.hblkhd);
}

// ---------------------------------------------------------------------------------------------
// Generated day files

std::string g_sDirectory;
std::map<long, std::string> g_files;  // records -> path

const char* const WORDS[] = {"order",   "file",    "session", "user",    "payment", "queue",
                             "timeout", "retry",   "config",  "network", "cache",   "worker",
                             "report",  "invoice", "printer", "export",  "backup",  "server"};
// Letters as the writer writes them: numeric references (é à ü ß ö ç).
const char* const LATIN1[] = {"&#233;", "&#224;", "&#252;", "&#223;", "&#246;", "&#231;"};
const char* const ENTITIES[] = {"&lt;", "&gt;", "&amp;", "&quot;"};
const char* const CLASSES[] = {"COrderService", "CPaymentGateway", "CSessionManager",
                               "CReportBuilder", "CQarn_LogParser"};
const char* const METHODS[] = {"Open", "Process", "Commit", "Load", "Send", "GetLogElement"};

// A realistic mix of type words: mostly info messages, some of every other kind.
int DrawType(std::mt19937& rRandom)
{
    const int nKind = static_cast<int>(rRandom() % 100);
    if (nKind < 10) {
        return 0x8000;  // customer
    }
    if (nKind < 15) {
        return 0xC000;  // customer error
    }
    if (nKind < 22) {
        return 0x4000;  // error
    }
    if (nKind < 32) {
        return 0x1000;  // warning
    }
    return 0x2000 + static_cast<int>(rRandom() % 6);  // info levels 0 to 5
}

// A message text of 20 to 200 characters as the writer stores it.
std::string DrawText(std::mt19937& rRandom)
{
    const std::size_t nTarget = 20 + rRandom() % 181;
    const bool bLineFeed = rRandom() % 10 == 0;
    const bool bEntity = rRandom() % 10 == 0;
    const bool bLatin1 = rRandom() % 10 == 0;
    std::string sText;
    std::size_t nCharacters = 0;
    while (nCharacters < nTarget) {
        const std::string sWord = WORDS[rRandom() % (sizeof WORDS / sizeof WORDS[0])];
        sText += sWord;
        nCharacters += sWord.size();
        const unsigned nSeparator = rRandom() % 24;
        if (bLineFeed && nSeparator == 0) {
            sText += "\r\n";
        } else if (bEntity && nSeparator == 1) {
            sText += ENTITIES[rRandom() % 4];
        } else if (bLatin1 && nSeparator < 4) {
            sText += LATIN1[rRandom() % 6];
        } else {
            sText += ' ';
        }
        ++nCharacters;
    }
    return sText;
}

std::string GenerateDayFile(long lRecords)
{
    std::string sPath = g_sDirectory + "/day-" + std::to_string(lRecords) + ".xml";
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    std::mt19937 random(20040305u);
    out << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    char pcHeader[512];
    for (long i = 0; i < lRecords; ++i) {
        const long lMs = i * 86400000L / lRecords;  // spread over one day
        // Drawn one by one: the order of evaluation of arguments is unspecified.
        const char* pcClass = CLASSES[random() % 5];
        const char* pcMethod = METHODS[random() % 6];
        const int nThread = 4000 + static_cast<int>(random() % 64);
        const int lType = DrawType(random);
        const int nId = 1000 + static_cast<int>(random() % 50);
        const int nWritten = std::snprintf(
            pcHeader, sizeof pcHeader,
            "<msg timestamp=\"05/03/2004 %02ld:%02ld:%02ld.%03ld\" class=\"%s\" method=\"%s\" "
            "threadid=\"%d\" type=\"%d\" id=\"%d\">\r\n",
            lMs / 3600000, lMs / 60000 % 60, lMs / 1000 % 60, lMs % 1000, pcClass, pcMethod,
            nThread, lType, nId);
        if (nWritten < 0 || static_cast<std::size_t>(nWritten) >= sizeof pcHeader) {
            std::abort();
        }
        out << pcHeader << DrawText(random) << "\r\n</msg>\r\n\r\n";
    }
    out << "</messages>";
    out.close();
    if (out.fail()) {
        static_cast<void>(std::fprintf(stderr, "cannot write %s\n", sPath.c_str()));
        std::exit(1);
    }
    return sPath;
}

const std::string& DayFile(long lRecords)
{
    auto it = g_files.find(lRecords);
    if (it == g_files.end()) {
        it = g_files.emplace(lRecords, GenerateDayFile(lRecords)).first;
    }
    return it->second;
}

// ---------------------------------------------------------------------------------------------
// The floor: the library's parse and a plain walk into fixed buffers

struct ReleaseBuilder
{
    void operator()(DOMLSParser* p) const { p->release(); }
};

class CFloor
{
public:
    explicit CFloor(bool bTextContent) : m_bTextContent(bTextContent)
    {
        XMLTransService::Codes eCode;
        m_pUtf8.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor("UTF-8", eCode, 4096));
    }

    // Parses the file and reads every record; calls onRecord(n) after each. Returns records.
    template <class F>
    long Run(const std::string& sPath, F onRecord)
    {
        DOMImplementation* pImplementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        std::unique_ptr<DOMLSParser, ReleaseBuilder> pBuilder(
            static_cast<DOMImplementationLS*>(pImplementation)
                ->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr,
                                 XMLPlatformUtils::fgMemoryManager, nullptr));
        DOMDocument* pDocument = pBuilder->parseURI(sPath.c_str());
        long lRecords = 0;
        for (DOMNode* pNode = pDocument->getDocumentElement()->getFirstChild(); pNode != nullptr;
             pNode = pNode->getNextSibling()) {
            if (pNode->getNodeType() != DOMNode::ELEMENT_NODE) {
                continue;
            }
            DOMNamedNodeMap* pAttributes = pNode->getAttributes();
            Convert(pAttributes->getNamedItem(u"timestamp")->getNodeValue(), m_st.pcTimeStamp,
                    sizeof m_st.pcTimeStamp);
            Convert(pAttributes->getNamedItem(u"class")->getNodeValue(), m_st.pcClass,
                    sizeof m_st.pcClass);
            Convert(pAttributes->getNamedItem(u"method")->getNodeValue(), m_st.pcMethod,
                    sizeof m_st.pcMethod);
            m_st.lThreadId = Number(pAttributes->getNamedItem(u"threadid")->getNodeValue());
            m_st.lType = Number(pAttributes->getNamedItem(u"type")->getNodeValue());
            m_st.lId = Number(pAttributes->getNamedItem(u"id")->getNodeValue());
            const XMLCh* pwText =
                m_bTextContent ? pNode->getTextContent() : pNode->getFirstChild()->getNodeValue();
            Convert(pwText, m_st.pcText, sizeof m_st.pcText);
            benchmark::DoNotOptimize(m_st);
            onRecord(++lRecords);
        }
        return lRecords;
    }

private:
    void Convert(const XMLCh* pwText, char* pcDest, std::size_t nSize)
    {
        XMLSize_t nEaten = 0;
        const XMLSize_t nBytes = m_pUtf8->transcodeTo(pwText, XMLString::stringLen(pwText),
                                                      reinterpret_cast<XMLByte*>(pcDest), nSize - 1,
                                                      nEaten, XMLTranscoder::UnRep_RepChar);
        pcDest[nBytes] = '\0';
    }
    std::int32_t Number(const XMLCh* pwText)
    {
        char pcValue[QARN_NUMBER_TEXT_SIZE];
        Convert(pwText, pcValue, sizeof pcValue);
        return static_cast<std::int32_t>(std::atol(pcValue));
    }

    bool m_bTextContent;
    std::unique_ptr<XMLTranscoder> m_pUtf8;
    LogElement m_st{};
};

// ---------------------------------------------------------------------------------------------
// The benchmarks

// One untimed pass that samples the heap; the peak above the start, per record.
template <class F>
double PeakBytesPerRecord(long lRecords, F pass)
{
    const long long llStart = HeapInUse();
    long long llPeak = llStart;
    pass([&](long lDone) {
        if (lDone == 1 || lDone % MEMORY_SAMPLE_STEP == 0 || lDone == lRecords) {
            llPeak = std::max(llPeak, HeapInUse());
        }
    });
    return static_cast<double>(llPeak - llStart) / static_cast<double>(lRecords);
}

void BM_Floor(benchmark::State& state, bool bTextContent)
{
    const long lRecords = static_cast<long>(state.range(0));
    const std::string& sPath = DayFile(lRecords);
    CFloor floor(bTextContent);
    for (auto _ : state) {
        if (floor.Run(sPath, [](long) {}) != lRecords) {
            state.SkipWithError("the floor did not read every record");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lRecords);
    state.counters["peak_B_per_rec"] =
        PeakBytesPerRecord(lRecords, [&](auto onRecord) { floor.Run(sPath, onRecord); });
}

void BM_Reader(benchmark::State& state)
{
    const long lRecords = static_cast<long>(state.range(0));
    const std::string& sPath = DayFile(lRecords);
    CQarn_LogParser parser;
    LogElement st{};
    auto readAll = [&](auto onRecord) {
        long lRead = 0;
        if (parser.Open(sPath.c_str()) != 0) {
            return -1L;
        }
        while (parser.GetLogElement(st) == 0) {
            benchmark::DoNotOptimize(st);
            onRecord(++lRead);
        }
        return lRead;
    };
    for (auto _ : state) {
        if (readAll([](long) {}) != lRecords) {
            state.SkipWithError("the reader did not return every record");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lRecords);
    state.counters["peak_B_per_rec"] =
        PeakBytesPerRecord(lRecords, [&](auto onRecord) { readAll(onRecord); });
}

// ---------------------------------------------------------------------------------------------
// The ratios

struct Measured
{
    std::vector<double> nsPerRecord;  // one per repetition
    double dMedian = -1;              // the median aggregate, when repetitions report one
    double dPeak = 0;

    double NsPerRecord() const
    {
        if (dMedian >= 0) {
            return dMedian;
        }
        std::vector<double> values = nsPerRecord;
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
};

// Keeps what the console reporter shows, to print the ratios at the end.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !bMedian) || run.error_occurred ||
                run.iterations == 0) {
                continue;
            }
            const std::string sName = run.run_name.function_name;
            const long lRecords = std::atol(run.run_name.args.c_str());
            if (lRecords <= 0) {
                continue;
            }
            Measured& r = m_results[sName][lRecords];
            // Per iteration, also for an aggregate (whose time the library rescales so).
            const double dNs = run.real_accumulated_time * 1e9 /
                               static_cast<double>(run.iterations) / static_cast<double>(lRecords);
            if (bMedian) {
                r.dMedian = dNs;
            } else {
                r.nsPerRecord.push_back(dNs);
            }
            const auto it = run.counters.find("peak_B_per_rec");
            if (it != run.counters.end()) {
                r.dPeak = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const auto itFloor = m_results.find("floor");
        const auto itReader = m_results.find("reader");
        if (itFloor == m_results.end() || itReader == m_results.end()) {
            return;
        }
        const auto itText = m_results.find("text_content");
        Say("\n%10s %14s %14s %8s %7s %16s %16s %16s\n", "records", "floor ns/rec", "reader ns/rec",
            "ratio", "target", "floor B/rec", "reader B/rec", "text_cont. B/rec");
        double dFirst = 0;
        double dLast = 0;
        for (const auto& [lRecords, rReader] : itReader->second) {
            const auto itSize = itFloor->second.find(lRecords);
            if (itSize == itFloor->second.end()) {
                continue;
            }
            const double dFloor = itSize->second.NsPerRecord();
            const double dReader = rReader.NsPerRecord();
            const double dRatio = dReader / dFloor;
            double dTextPeak = 0;
            if (itText != m_results.end() && itText->second.count(lRecords) != 0) {
                dTextPeak = itText->second.at(lRecords).dPeak;
            }
            Say("%10ld %14.0f %14.0f %8.2f %7s %16.0f %16.0f %16.0f\n", lRecords, dFloor, dReader,
                dRatio, dRatio <= TARGET_FLOOR_RATIO ? "ok" : "MISSED", itSize->second.dPeak,
                rReader.dPeak, dTextPeak);
            dFirst = dFirst == 0 ? dReader : dFirst;
            dLast = dReader;
        }
        if (itReader->second.size() > 1 && dFirst > 0) {
            const double dFlatness = dLast / dFirst;
            Say("reader time per record, largest / smallest size: %.2f (target at most %.1f): %s\n",
                dFlatness, TARGET_FLATNESS, dFlatness <= TARGET_FLATNESS ? "ok" : "MISSED");
        }
    }

private:
    std::map<std::string, std::map<long, Measured>> m_results;
};

std::vector<long> ParseSizes(const char* pcList)
{
    std::vector<long> sizes;
    for (const char* pc = pcList; *pc != '\0';) {
        char* pcEnd = nullptr;
        const long lValue = std::strtol(pc, &pcEnd, 10);
        if (pcEnd == pc || lValue <= 0) {
            static_cast<void>(std::fprintf(stderr, "bad record count list: %s\n", pcList));
            std::exit(2);
        }
        sizes.push_back(lValue);
        pc = *pcEnd == ',' ? pcEnd + 1 : pcEnd;
    }
    return sizes;
}
}  // namespace

int main(int argc, char** argv)
{
    const char* pcSizes = std::getenv("QARN_BENCH_RECORDS");
    std::string sSizes = pcSizes != nullptr ? pcSizes : "10000,100000,1000000";
    int nKept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* pcOption = "--qarn_records=";
        if (std::strncmp(argv[i], pcOption, std::strlen(pcOption)) == 0) {
            sSizes = argv[i] + std::strlen(pcOption);
        } else {
            argv[nKept++] = argv[i];
        }
    }
    argc = nKept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }

    char pcTemplate[] = "/tmp/qarn-bench-reader-XXXXXX";
    if (mkdtemp(pcTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_sDirectory = pcTemplate;
    // The same heap sizes as the reader's, so that the floor's parse is linear too.
    XMLPlatformUtils::Initialize(DOM_HEAP_INITIAL_SIZE, DOM_HEAP_MAX_SIZE,
                                 DOM_HEAP_MAX_SUB_ALLOCATION);
    for (long lRecords : ParseSizes(sSizes.c_str())) {
        benchmark::RegisterBenchmark("floor", BM_Floor, false)
            ->Arg(lRecords)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
        benchmark::RegisterBenchmark("reader", BM_Reader)
            ->Arg(lRecords)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
        benchmark::RegisterBenchmark("text_content", BM_Floor, true)
            ->Arg(lRecords)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
    }
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    XMLPlatformUtils::Terminate();

    std::error_code ec;
    std::filesystem::remove_all(g_sDirectory, ec);
    return g_bOutputFailed ? 1 : 0;
}
