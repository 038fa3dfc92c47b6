// The XML library's UTF-16 texts in the process's code page, written into fixed buffers, and
// the decimal conversion of attribute texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>
#include <xercesc/util/TransService.hpp>

// Wide literals such as u"timestamp" are the library's XMLCh strings on this build.
static_assert(std::is_same_v<XMLCh, char16_t>, "XMLCh is expected to be char16_t");

// Converts into the code set of the locale that is current when Reset is called:
//   UTF-8 locale                          -> UTF-8
//   C or POSIX locale (plain ASCII)       -> UTF-8, as the library's own local code page
//                                            conversion does here; ASCII text is unchanged
//   any other code set (ISO-8859-15, ...) -> that code set; what it cannot hold becomes the
//                                            code set's substitute character
// A text longer than its buffer is cut after the last whole character that fits, never in the
// middle of a multi-byte sequence. One converter serves one thread at a time.
class CQarn_TextConverter
{
public:
    CQarn_TextConverter();
    ~CQarn_TextConverter();
    CQarn_TextConverter(const CQarn_TextConverter&) = delete;
    CQarn_TextConverter& operator=(const CQarn_TextConverter&) = delete;

    // Takes the code set of the current locale. Needs the initialised library; may throw the
    // library's exceptions (the converter then keeps its previous target, or none).
    void Reset();

    // Writes the first nLength units of pwText into pcDest, a buffer of nSize bytes: as many
    // whole characters as fit into nSize - 1 bytes, then the NUL. Returns the bytes written
    // before the NUL. May throw the library's exceptions.
    std::size_t Convert(const XMLCh* pwText, std::size_t nLength, char* pcDest, std::size_t nSize);

    // The same for nLength units that are all at most 0xFF, given one byte each: written
    // straight as UTF-8 when that is the target, else widened and converted as above.
    std::size_t ConvertNarrow(const unsigned char* pcUnits, std::size_t nLength, char* pcDest,
                              std::size_t nSize);

    // The same for a NUL-terminated text (null reads as empty); never throws. Without a
    // target, or when the library fails, it writes ASCII and '?' for every other character.
    std::size_t ConvertNoThrow(const XMLCh* pwText, char* pcDest, std::size_t nSize) noexcept;

    // Whether ASCII text is written as it is, byte for byte, with nothing else to it: true for
    // a UTF-8 target (the text then needs no conversion at all).
    bool WritesAsciiAsIs() const { return m_pTranscoder != nullptr && m_bUtf8; }

private:
    std::size_t ConvertOther(const XMLCh* pwText, std::size_t nLength, char* pcDest,
                             std::size_t nSize);

    std::unique_ptr<xercesc::XMLTranscoder> m_pTranscoder;
    bool m_bUtf8;
    std::vector<char> m_scratch;  // whole output of a code set other than UTF-8, then cut
    std::vector<XMLCh> m_wide;    // narrow units widened for another code set
};

// The nLength units at pcUnits, all at most 0xFF and one byte each, into pcDest (nSize bytes)
// as UTF-8, exactly as the library's UTF-8 transcoder writes them: as many whole characters as
// fit into nSize - 1 bytes, then the NUL. Returns the bytes written before the NUL; *pnUsed
// (when not null) receives the units written, nLength when none was left out. Keeps no state,
// so any thread may call it.   {0x48, 0xE9} -> "H\xC3\xA9" (3 bytes)
std::size_t QarnNarrowToUtf8(const unsigned char* pcUnits, std::size_t nLength, char* pcDest,
                             std::size_t nSize, std::size_t* pnUsed);

// Copies pcText (null reads as empty) into pcDest, a buffer of nSize bytes, cut to fit at a
// byte boundary; false when it had to be cut. For texts that are informative or known to fit.
bool QarnCopyText(char* pcDest, std::size_t nSize, const char* pcText);

// Decimal conversion as atol does it with a 32-bit long: leading white space, an optional
// sign, the digits up to the first other character; 0 without digits; values beyond the
// 32-bit range saturate at its ends.   "49152" -> 49152, "12ab" -> 12, "0xC000" -> 0
std::int32_t QarnAtol32(const char* pcText);

// The same conversion of the text that the first nLength units of pwText give once converted
// into a buffer of QARN_NUMBER_TEXT_SIZE bytes, into *plValue; false, with *plValue 0, when
// the result would depend on how a character beyond ASCII is converted (one stands where the
// conversion stops). Every code set of a locale writes ASCII as it is, so a true result holds
// for every one.   u"  -12ab" -> -12, u"\u00A012" -> false
bool QarnAtol32Units(const char16_t* pwText, std::size_t nLength, std::int32_t* plValue);
