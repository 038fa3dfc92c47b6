// QarnParseInPieces: the workers of a split parse, their input and their errors.
#include "QarnPieceParse.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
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
class CQarn_PieceStream : public BinInputStream
{
public:
    struct Span
    {
        const unsigned char* pcBytes;
        std::size_t nSize;
    };

    CQarn_PieceStream(Span header, Span body, Span tail, const std::atomic<bool>& rStop)
        : m_aSpans{header, body, tail}, m_rStop(rStop)
    {
    }

    XMLFilePos curPos() const override { return m_nPosition; }
    XMLSize_t readBytes(XMLByte* const pcToFill, const XMLSize_t nMaxToRead) override
    {
        if (m_rStop.load(std::memory_order_relaxed)) {
            return 0;
        }
        std::size_t nCount = 0;
        while (nCount < nMaxToRead && m_nSpan < std::size(m_aSpans)) {
            const Span& r = m_aSpans[m_nSpan];
            const std::size_t nTake = std::min<std::size_t>(nMaxToRead - nCount, r.nSize - m_nAt);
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
    Span m_aSpans[3];
    const std::atomic<bool>& m_rStop;
    std::size_t m_nSpan = 0;  // the span being read
    std::size_t m_nAt = 0;    // in it
    std::size_t m_nPosition = 0;
};

class CQarn_PieceSource : public InputSource
{
public:
    CQarn_PieceSource(CQarn_PieceStream::Span header, CQarn_PieceStream::Span body,
                      CQarn_PieceStream::Span tail, const std::atomic<bool>& rStop)
        : InputSource(QARN_MEMORY_SYSTEM_ID, XMLPlatformUtils::fgMemoryManager),
          m_header(header),
          m_body(body),
          m_tail(tail),
          m_rStop(rStop)
    {
    }

    BinInputStream* makeStream() const override
    {
        return new (getMemoryManager()) CQarn_PieceStream(m_header, m_body, m_tail, m_rStop);
    }

private:
    CQarn_PieceStream::Span m_header;
    CQarn_PieceStream::Span m_body;
    CQarn_PieceStream::Span m_tail;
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

// What every worker reads: the file's bytes, the plan, the end tag of its pieces.
struct QarnPieceInput
{
    const unsigned char* pcBytes;
    const QarnSplitPlan& rPlan;
    const std::string& sTail;
};

// Parses piece i into rPiece; on any failure sets rStop, so that the others end too.
void ParsePiece(const QarnPieceInput& rInput, std::size_t i, std::atomic<bool>& rStop,
                QarnPiece& rPiece) noexcept
{
    try {
        const QarnSplitPlan& rPlan = rInput.rPlan;
        const std::size_t nBody = rPlan.End(i) - rPlan.Begin(i);
        const bool bLast = i + 1 == rPlan.Pieces();
        rPiece.document.Reserve(std::min(rPlan.nHeaderEnd + nBody, PIECE_RESERVE_BYTES));
        CQarn_RecordHandler handler(rPiece.document);
        CQarn_PieceErrors errors;
        CQarn_SaxReader reader(handler, errors);
        const CQarn_PieceSource input({rInput.pcBytes, rPlan.nHeaderEnd},
                                      {rInput.pcBytes + rPlan.Begin(i), nBody},
                                      {reinterpret_cast<const unsigned char*>(rInput.sTail.data()),
                                       bLast ? 0 : rInput.sTail.size()},
                                      rStop);
        reader.parse(input);
        rPiece.bParsed = !errors.Failed() && handler.SawDocumentElement();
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
                       CQarn_CompactDocument& rDocument) noexcept
{
    const std::size_t nPieces = plan.Pieces();
    std::atomic<bool> stop{false};
    std::unique_ptr<QarnPiece[]> pPieces;
    try {
        const std::string sTail =
            "</" + std::string(reinterpret_cast<const char*>(plan.pcRootName), plan.nRootLength) +
            ">";
        const QarnPieceInput input{pcBytes, plan, sTail};
        pPieces = std::make_unique<QarnPiece[]>(nPieces);
        QarnPiece* const pieces = pPieces.get();
        // Declared after all that its threads use: whatever happens, it is joined before any
        // of that goes.
        CQarn_ThreadGroup workers;
        for (std::size_t i = 1; i < nPieces && !stop.load(); ++i) {
            QarnPiece* const pPiece = &pieces[i];
            if (!workers.Start(
                    [&input, i, &stop, pPiece] { ParsePiece(input, i, stop, *pPiece); })) {
                // A thread that could not be started: the split is given up, the others end
                // early, and the caller parses sequentially.
                stop.store(true);
            }
        }
        if (!stop.load()) {
            ParsePiece(input, 0, stop, pieces[0]);
        }
        workers.JoinAll();
        if (stop.load() ||
            std::any_of(pieces, pieces + nPieces, [](const QarnPiece& r) { return !r.bParsed; })) {
            return false;
        }
        for (std::size_t i = 0; i < nPieces; ++i) {
            rDocument.Join(pieces[i].document);
        }
        return true;
    } catch (...) {
        // Memory for the tail or the join: no document rather than half of one. The workers
        // were joined on the way out.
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
        const QarnPieceInput input{pcBytes, prefix, sTail};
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
        const CQarn_PieceSource input({pcHeader, nHeader}, {pcBody, nBody}, {nullptr, 0}, stop);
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
