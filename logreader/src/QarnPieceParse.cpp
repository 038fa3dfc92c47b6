// QarnParseInPieces: the workers of a split parse, their input and their errors.
#include "QarnPieceParse.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "QarnRecordHandler.h"
#include "QarnThreadGroup.h"

using namespace xercesc;

namespace {
// A file smaller than this parses sequentially when the workers are chosen automatically,
// and a piece is given at least the second size. Measured here (Open alone, medians): 2 MB
// (8,000 records) 20 ms sequentially, 11 ms in 4 pieces; 1 MB 10 ms, 6 ms in 4 pieces but
// 11 ms in 2, where a piece's thread and reader cost about what it saves.
constexpr std::size_t SPLIT_THRESHOLD = std::size_t{2} * 1024 * 1024;
constexpr std::size_t MIN_PIECE_BYTES = std::size_t{512} * 1024;
// The most pieces chosen automatically, and the most that a forced count gives: beyond these
// the join and the threads' start cost more than the scan they share.
constexpr std::size_t MAX_AUTO_PIECES = 16;
constexpr std::size_t MAX_FORCED_PIECES = 64;
// Pieces of the queue for each worker, at most: a worker's last piece is then an eighth of its
// share, and the slowest worker ends within about that of the others. Measured on 1,000,000
// records and 16 workers: 1 a worker, slowest / median 1.3 to 1.5; 8, 1.05 to 1.15.
constexpr std::size_t SLICES_PER_WORKER = 8;
// The most pieces that one document joins.
constexpr std::size_t MAX_SLICES = QARN_MAX_ARENA + 1;
// The largest room reserved for the strings of a piece at once.
constexpr std::size_t PIECE_RESERVE_BYTES = std::size_t{1} << 30;

// The cores that this process may run on.
std::size_t UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// One piece as the scanner reads it: the header, the body, the end tag, in order, each read
// where it lies. Once any worker has failed, the stream ends, which ends this piece's parse
// early (with a fatal error) too.
//
// A piece before the last must hold no end of the document element in its body: after that
// end the scanner takes a zero byte for the end of the input and stops without an error, so
// "</messages>", a zero byte and records would parse in such a piece and in the pieces after
// it, while the whole file ends at the zero byte. When sRootEnd (the end tag's "</" and name)
// is not empty, the body is searched for it as it is read; where it occurs, the stream ends
// and sets rbRootEnd, and the piece is given up. A look-alike in a comment or a CDATA section
// gives it up too, for the sequential parse.
class CQarn_PieceStream : public BinInputStream
{
public:
    struct Span
    {
        const unsigned char* pcBytes;
        std::size_t nSize;
    };

    CQarn_PieceStream(Span header, Span body, Span tail, std::string_view sRootEnd, bool& rbRootEnd,
                      const std::atomic<bool>& rStop)
        : m_aSpans{header, body, tail}, m_sRootEnd(sRootEnd), m_rbRootEnd(rbRootEnd), m_rStop(rStop)
    {
    }

    XMLFilePos curPos() const override { return m_nPosition; }
    XMLSize_t readBytes(XMLByte* const pcToFill, const XMLSize_t nMaxToRead) override
    {
        if (m_rbRootEnd || m_rStop.load(std::memory_order_relaxed)) {
            return 0;
        }
        std::size_t nCount = 0;
        while (nCount < nMaxToRead && m_nSpan < std::size(m_aSpans)) {
            const Span& r = m_aSpans[m_nSpan];
            const std::size_t nTake = std::min<std::size_t>(nMaxToRead - nCount, r.nSize - m_nAt);
            if (m_nSpan == BODY && BodyHoldsRootEnd(r, nTake)) {
                m_rbRootEnd = true;
                return 0;
            }
            if (nTake > 0) {
                std::memcpy(pcToFill + nCount, r.pcBytes + m_nAt, nTake);
            }
            nCount += nTake;
            m_nAt += nTake;
            if (m_nAt == r.nSize) {
                ++m_nSpan;
                m_nAt = 0;
            }
        }
        m_nPosition += nCount;
        return nCount;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    static constexpr std::size_t BODY = 1;

    // Whether the root's end tag begins in the body's next nTake bytes, or ends there after
    // beginning in the bytes already read.
    bool BodyHoldsRootEnd(const Span& rBody, std::size_t nTake) const
    {
        const std::size_t nLength = m_sRootEnd.size();
        if (nLength == 0) {
            return false;
        }
        const std::size_t nFrom = m_nAt >= nLength - 1 ? m_nAt - (nLength - 1) : 0;
        const std::size_t nTo = m_nAt + nTake;
        return nTo - nFrom >= nLength &&
               ::memmem(rBody.pcBytes + nFrom, nTo - nFrom, m_sRootEnd.data(), nLength) != nullptr;
    }

    Span m_aSpans[3];
    std::string_view m_sRootEnd;  // searched for in the body; empty: not searched
    bool& m_rbRootEnd;            // set when the body holds it
    const std::atomic<bool>& m_rStop;
    std::size_t m_nSpan = 0;  // the span being read
    std::size_t m_nAt = 0;    // in it
    std::size_t m_nPosition = 0;
};

class CQarn_PieceSource : public InputSource
{
public:
    // sRootEnd and rbRootEnd as CQarn_PieceStream takes them.
    CQarn_PieceSource(CQarn_PieceStream::Span header, CQarn_PieceStream::Span body,
                      CQarn_PieceStream::Span tail, std::string_view sRootEnd, bool& rbRootEnd,
                      const std::atomic<bool>& rStop)
        : InputSource(QARN_MEMORY_SYSTEM_ID, XMLPlatformUtils::fgMemoryManager),
          m_header(header),
          m_body(body),
          m_tail(tail),
          m_sRootEnd(sRootEnd),
          m_rbRootEnd(rbRootEnd),
          m_rStop(rStop)
    {
    }

    BinInputStream* makeStream() const override
    {
        return new (getMemoryManager())
            CQarn_PieceStream(m_header, m_body, m_tail, m_sRootEnd, m_rbRootEnd, m_rStop);
    }

private:
    CQarn_PieceStream::Span m_header;
    CQarn_PieceStream::Span m_body;
    CQarn_PieceStream::Span m_tail;
    std::string_view m_sRootEnd;
    bool& m_rbRootEnd;
    const std::atomic<bool>& m_rStop;
};

// A piece's errors: only whether a fatal one came. Its text and position would be those of
// the piece, not of the file; the sequential parse gives the file's.
class CQarn_PieceErrors : public ErrorHandler
{
public:
    bool Failed() const { return m_bFailed; }

    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException&) override { m_bFailed = true; }
    void resetErrors() override {}

private:
    bool m_bFailed = false;
};

struct QarnPiece
{
    CQarn_CompactDocument document;
    bool bParsed = false;
};

// What every worker reads: the file's bytes, the plan, the end tag of its pieces, and what
// the body of a piece before the last must not hold (empty: nothing is searched for).
struct QarnPieceInput
{
    const unsigned char* pcBytes;
    const QarnSplitPlan& rPlan;
    const std::string& sTail;
    std::string_view sRootEnd;
    bool bPack;  // the pieces' documents pack their records (the caller's does)
};

// Parses piece i into rPiece; on any failure sets rStop, so that the others end too.
void ParsePiece(const QarnPieceInput& rInput, std::size_t i, std::atomic<bool>& rStop,
                QarnPiece& rPiece) noexcept
{
    try {
        const QarnSplitPlan& rPlan = rInput.rPlan;
        const std::size_t nBody = rPlan.End(i) - rPlan.Begin(i);
        const bool bLast = i + 1 == rPlan.Pieces();
        rPiece.document.SetPacking(rInput.bPack);
        rPiece.document.Reserve(std::min(rPlan.nHeaderEnd + nBody, PIECE_RESERVE_BYTES));
        CQarn_RecordHandler handler(rPiece.document);
        CQarn_PieceErrors errors;
        CQarn_SaxReader reader(handler, errors);
        // The last piece holds the real end tag and whatever follows it, as the whole file does.
        bool bRootEnd = false;
        const CQarn_PieceSource input(
            {rInput.pcBytes, rPlan.nHeaderEnd}, {rInput.pcBytes + rPlan.Begin(i), nBody},
            {reinterpret_cast<const unsigned char*>(rInput.sTail.data()),
             bLast ? 0 : rInput.sTail.size()},
            bLast ? std::string_view{} : rInput.sRootEnd, bRootEnd, rStop);
        reader.parse(input);
        rPiece.bParsed = !bRootEnd && !errors.Failed() && handler.SawDocumentElement();
    } catch (...) {
        rPiece.bParsed = false;  // a refused entity, an unknown version, memory
    }
    if (!rPiece.bParsed) {
        rStop.store(true, std::memory_order_relaxed);
        rPiece.document.Clear();
    }
}
}  // namespace

std::size_t QarnPiecesFor(int nWorkers, std::size_t nSize)
{
    if (nWorkers > 1) {
        return std::min(static_cast<std::size_t>(nWorkers), MAX_FORCED_PIECES);
    }
    if (nWorkers == 1 || nSize < SPLIT_THRESHOLD) {
        return 1;
    }
    return std::min({UsableCores(), MAX_AUTO_PIECES, nSize / MIN_PIECE_BYTES});
}

std::size_t QarnSlicesFor(std::size_t nWorkers, std::size_t nSize)
{
    const std::size_t nMost = std::min(nWorkers * SLICES_PER_WORKER, MAX_SLICES);
    return std::max(nWorkers, std::min(nMost, nSize / MIN_PIECE_BYTES));
}

std::size_t QarnReadersFor(int nWorkers)
{
    if (nWorkers > 1) {
        return std::min(static_cast<std::size_t>(nWorkers), MAX_AUTO_PIECES);
    }
    return nWorkers == 1 ? 1 : std::min(UsableCores(), MAX_AUTO_PIECES);
}

// What makes the pieces' records exactly those of a sequential parse:
//   - the record handler keeps no position and no state from one record to the next: a record
//     is what lies between its start tag and its end tag, so the records that a piece gives
//     are those that the same bytes give in the whole file;
//   - a piece is accepted only when it parses as a whole document (header, body, end tag)
//     without a fatal error: a cut inside a comment, a CDATA section or a nested element makes
//     some piece fail, and then all of them are given up for the sequential parse.
bool QarnParseInPieces(const unsigned char* pcBytes, const QarnSplitPlan& plan,
                       std::size_t nWorkers, CQarn_CompactDocument& rDocument,
                       QarnWorkerTimes& rTimes) noexcept
{
    const std::size_t nPieces = plan.Pieces();
    std::atomic<bool> stop{false};
    std::unique_ptr<QarnPiece[]> pPieces;
    rTimes = QarnWorkerTimes{};
    try {
        const std::string sTail =
            "</" + std::string(reinterpret_cast<const char*>(plan.pcRootName), plan.nRootLength) +
            ">";
        // The end tag without its ">": white space may stand before that.
        const QarnPieceInput input{pcBytes, plan, sTail,
                                   std::string_view(sTail).substr(0, sTail.size() - 1),
                                   rDocument.Packing()};
        pPieces = std::make_unique<QarnPiece[]>(nPieces);
        QarnPiece* const pieces = pPieces.get();
        const std::size_t nThreads = std::max<std::size_t>(1, std::min(nWorkers, nPieces));
        std::vector<double> adEnd(nThreads, 0.0);
        CQarn_WorkQueue queue(nPieces);
        const auto tStart = std::chrono::steady_clock::now();
        // Each worker takes the next piece until none is left or one has failed, and notes
        // when it ended.
        const auto Work = [&input, &stop, &queue, pieces, tStart](double& rdEnd) noexcept {
            std::size_t i = 0;
            while (!stop.load(std::memory_order_relaxed) && queue.Take(i)) {
                ParsePiece(input, i, stop, pieces[i]);
            }
            rdEnd =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        };
        // Declared after all that its threads use: whatever happens, it is joined before any
        // of that goes.
        CQarn_ThreadGroup workers;
        for (std::size_t w = 1; w < nThreads && !stop.load(); ++w) {
            double* const pdEnd = &adEnd[w];
            if (!workers.Start([&Work, pdEnd] { Work(*pdEnd); })) {
                // A thread that could not be started: the split is given up, the others end
                // early, and the caller parses sequentially.
                stop.store(true);
            }
        }
        if (!stop.load()) {
            Work(adEnd[0]);
        }
        workers.JoinAll();
        // A piece that no worker took (the parse stopped) is not parsed either.
        if (stop.load() ||
            std::any_of(pieces, pieces + nPieces, [](const QarnPiece& r) { return !r.bParsed; })) {
            return false;
        }
        std::sort(adEnd.begin(), adEnd.end());
        rTimes.dSlowestSeconds = adEnd.back();
        rTimes.dMedianSeconds = adEnd[adEnd.size() / 2];
        for (std::size_t i = 0; i < nPieces; ++i) {
            rDocument.Join(pieces[i].document);
        }
        return true;
    } catch (...) {
        // Memory for the tail, the queue's times or the join: no document rather than half of
        // one. The workers were joined on the way out.
        rDocument.Clear();
        return false;
    }
}

bool QarnParsePrefix(const unsigned char* pcBytes, const QarnSplitPlan& plan, std::size_t nBodyEnd,
                     CQarn_CompactDocument& rDocument) noexcept
{
    try {
        // One piece of a plan of two, cut at nBodyEnd: the first piece gets the end tag.
        QarnSplitPlan prefix;
        prefix.nHeaderEnd = plan.nHeaderEnd;
        prefix.anStarts.push_back(nBodyEnd);
        prefix.nSize = nBodyEnd;
        prefix.pcRootName = plan.pcRootName;
        prefix.nRootLength = plan.nRootLength;
        const std::string sTail =
            "</" + std::string(reinterpret_cast<const char*>(plan.pcRootName), plan.nRootLength) +
            ">";
        // Its one piece is parsed as the file of the prefix and the end tag would be parsed
        // whole, whatever follows an end of the document element in it: nothing is searched
        // for.
        const QarnPieceInput input{pcBytes, prefix, sTail, {}, rDocument.Packing()};
        std::atomic<bool> stop{false};
        QarnPiece piece;
        ParsePiece(input, 0, stop, piece);
        if (!piece.bParsed) {
            return false;
        }
        rDocument.Join(piece.document);
        return true;
    } catch (...) {
        rDocument.Clear();
        return false;
    }
}

bool QarnParseHeaderAndBody(const unsigned char* pcHeader, std::size_t nHeader,
                            const unsigned char* pcBody, std::size_t nBody,
                            CQarn_CompactDocument& rDocument) noexcept
{
    const std::atomic<bool> stop{false};
    try {
        rDocument.Reserve(std::min(nHeader + nBody, PIECE_RESERVE_BYTES));
        CQarn_RecordHandler handler(rDocument);
        CQarn_PieceErrors errors;
        CQarn_SaxReader reader(handler, errors);
        bool bRootEnd = false;  // never set: the body is the last piece, and not searched
        const CQarn_PieceSource input({pcHeader, nHeader}, {pcBody, nBody}, {nullptr, 0}, {},
                                      bRootEnd, stop);
        reader.parse(input);
        if (!errors.Failed() && handler.SawDocumentElement()) {
            return true;
        }
    } catch (...) {
        // a refused entity, an unknown version, memory: not well-formed for the caller
    }
    rDocument.Clear();
    return false;
}
