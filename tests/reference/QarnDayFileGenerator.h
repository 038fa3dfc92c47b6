// Day files generated for the reader's tests and benchmarks: large files in the writer's exact
// layout, and small files of every shape a reader meets, whole or damaged.
#pragma once

#include <cstdint>
#include <random>
#include <string>

// Writes a day file of lRecords records in the writer's layout (CR LF line ends) to sPath: a
// realistic mix of customer messages, errors, warnings and info levels 0 to 5, texts of 20 to
// 200 characters, some with line feeds, entity references and Latin-1 letters written as
// character references; timestamps spread over 5 March 2004. The same seed gives the same
// bytes. false when the file cannot be written.
bool QarnWriteBulkDayFile(const std::string& sPath, long lRecords, std::uint32_t uSeed);

// Small day files, drawn from one seeded generator: the same seed gives the same sequence of
// files. Not thread-safe.
class CQarn_DayFileGenerator
{
public:
    explicit CQarn_DayFileGenerator(std::uint64_t ullSeed);

    // A well-formed file (almost always: some shapes are refused by the XML library as a
    // whole, such as a character reference to a character that XML does not allow). Records of
    // every kind of type word and date; long and cut values; entity and character references
    // (non-ASCII letters, characters beyond 16 bits); texts split over CDATA sections, nested
    // elements, comments and processing instructions; missing, extra, reordered, prefixed
    // and no attributes; other element names; comments, instructions and text between records.
    std::string WholeFile();
    // A whole file that also holds one of: a 40,000-character text, an element of 5,000
    // attributes, a 64 KB comment, or thousands of nested elements.
    std::string LargeFile();
    // sBytes cut or corrupted at one or two random points: cut short, a byte replaced, a span
    // removed or repeated, markup inserted (a DOCTYPE, a stray end tag, an unknown entity, a
    // second root), junk after the root, or an unknown version in the XML declaration.
    std::string Damage(const std::string& sBytes);

    // The generator's random source, for the callers' own seeded choices.
    std::mt19937_64& Random() { return m_random; }
    // A number in [0, nBound).
    std::size_t Below(std::size_t nBound);
    // true with probability nPercent / 100.
    bool Chance(int nPercent);

private:
    std::string Word();
    std::string Timestamp();
    std::string NameValue();
    std::string NumberValue(int nCommon);
    int TypeWord();
    std::string TextPiece();
    std::string Text(std::size_t nTarget, bool bMarkup);
    std::string Record(const std::string& sEol);
    std::string Between(const std::string& sEol);
    std::string File(const std::string& sExtra);

    std::mt19937_64 m_random;
    bool m_bLatin1;  // the file being made declares ISO-8859-1 (else it is UTF-8)
};
