// The parse of a split file: each piece on its own worker thread with its own SAX2 reader,
// the pieces' records joined in order.
#pragma once

#include <cstddef>

#include "QarnCompactDocument.h"
#include "QarnSplitPlan.h"

// The pieces that a file of nSize bytes is split into for a parser with nWorkers workers (see
// CQarn_LogParser::SetWorkers): 0 or 1 means a sequential parse.
std::size_t QarnPiecesFor(int nWorkers, std::size_t nSize);

// The threads that read the snapshot of a large file for a parser with nWorkers workers: as
// many as its pieces may be, 1 for a sequential parse.
std::size_t QarnReadersFor(int nWorkers);

// Parses the pieces of plan over the nSize bytes at pcBytes, all at once, and joins their
// records into rDocument (empty on entry) in the file's order. true when every piece parsed
// without a fatal error, which makes rDocument exactly what a sequential parse of the whole
// file gives; false, with rDocument empty, when any did not, or when any worker could not be
// started or their results could not be joined: the caller then parses the file sequentially.
// The bytes are only read, by all workers at once. The workers have ended, and their stacks
// are gone, when it returns; never throws.
bool QarnParseInPieces(const unsigned char* pcBytes, const QarnSplitPlan& plan,
                       CQarn_CompactDocument& rDocument) noexcept;

// Parses, on the calling thread, the header of plan, the body bytes [plan.nHeaderEnd, nBodyEnd)
// and the document element's end tag, as one piece is parsed, into rDocument (empty on entry).
// true when that parsed without a fatal error; false, with rDocument empty, otherwise. Never
// throws.
bool QarnParsePrefix(const unsigned char* pcBytes, const QarnSplitPlan& plan, std::size_t nBodyEnd,
                     CQarn_CompactDocument& rDocument) noexcept;
// Parses the nHeader bytes at pcHeader followed by the nBody bytes at pcBody as one document
// into rDocument (empty on entry): the records of the body, as a piece of a split parse gives
// them. true when it parsed without a fatal error and reached the document element; false,
// with rDocument empty, otherwise. Runs on the calling thread; never throws.
bool QarnParseHeaderAndBody(const unsigned char* pcHeader, std::size_t nHeader,
                            const unsigned char* pcBody, std::size_t nBody,
                            CQarn_CompactDocument& rDocument) noexcept;
