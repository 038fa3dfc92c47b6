// Where a day file can be cut into pieces that parse on their own: the prolog and the document
// element's start tag that every piece repeats, and the record starts where pieces begin.
#pragma once

#include <cstddef>
#include <vector>

// Pieces of one file's bytes. Piece i is the header (bytes [0, nHeaderEnd)), then its body
// [Begin(i), End(i)), then for every piece but the last the document element's end tag; the
// last runs to the end of the file, so that the real end tag and what follows it are parsed
// there. The bodies cover [nHeaderEnd, the file's size) exactly, in order.
struct QarnSplitPlan
{
    std::size_t nHeaderEnd = 0;
    std::vector<std::size_t> anStarts;          // the first byte of each body after the first
    std::size_t nSize = 0;                      // the file's size
    const unsigned char* pcRootName = nullptr;  // the document element's name, in the file
    std::size_t nRootLength = 0;

    // 0 when the file does not allow a split, else at least 2.
    std::size_t Pieces() const { return anStarts.empty() ? 0 : anStarts.size() + 1; }
    std::size_t Begin(std::size_t i) const { return i == 0 ? nHeaderEnd : anStarts[i - 1]; }
    std::size_t End(std::size_t i) const { return i < anStarts.size() ? anStarts[i] : nSize; }
};

// The header alone of the nSize bytes at pcBytes: a plan with no pieces whose nHeaderEnd,
// nSize and root name are set when the file has a header that a piece can repeat (the first
// four conditions below), else nHeaderEnd 0.
QarnSplitPlan QarnPlanHeader(const unsigned char* pcBytes, std::size_t nSize);

// The plan for at most nPieces pieces of the nSize bytes at pcBytes, cut at record starts near
// equal shares of the body; a plan with no pieces when the file is not one that splits safely:
//   - a UTF-16 or UTF-32 byte order mark, or an encoding in which ASCII bytes may mean
//     something else (UTF-8, US-ASCII, ISO-8859-1, ISO-8859-15 and windows-1252 split; no
//     declaration means UTF-8)
//   - anything in the prolog but the XML declaration, comments, processing instructions and
//     white space (a document type declaration among them)
//   - no document element start tag, or an empty one ("<messages/>")
//   - a header (declaration, prolog and the document element's start tag) over 64 KB
//   - no record start past the header
// A record start is "<msg" and a white space character at the start of a line, after a
// record's end ("</msg>" or "/>") and white space only. Whether the cut really lies between
// two records (not in a comment, a CDATA section or a nested element) is for the pieces'
// parses to show: a piece cut inside any of those is not well-formed.
QarnSplitPlan QarnPlanSplit(const unsigned char* pcBytes, std::size_t nSize, std::size_t nPieces);
