// CQuorvelRegex: a regular expression matched on a cell's UTF-8 bytes as they are, without Qt,
// through PCRE2's 8-bit library: the engine that Qt's QRegularExpression runs on its UTF-16
// strings, compiled with the same options (UTF; caseless unless case matters). The filter bar
// checks a pattern with QRegularExpression first and asks this one only of a valid pattern;
// where it cannot say what QRegularExpression would say, it answers Unsure and the caller asks
// QRegularExpression itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// What Find says of a string.
enum class EQuorvelFound
{
    No,
    Yes,
    Unsure,  // the bytes are no valid UTF-8, or begin with a byte order mark (Qt drops it), or
             // the match ran out of the engine's limits: ask QRegularExpression
};

// Owns its compiled pattern and the scratch of its matches, so one object serves one thread at
// a time; another thread takes a copy of its own (a new object from Pattern() and MatchCase()).
// Nothing here throws but std::bad_alloc from the constructor.
class CQuorvelRegex
{
public:
    // Compiles stPattern (UTF-8), with just-in-time compilation where the library has it;
    // IsUsable() is false when it does not compile here (a pattern with \C, which means one
    // code unit and so differs between UTF-8 and UTF-16, or one too large).
    CQuorvelRegex(std::string stPattern, bool bMatchCase);
    ~CQuorvelRegex();
    CQuorvelRegex(const CQuorvelRegex&) = delete;
    CQuorvelRegex& operator=(const CQuorvelRegex&) = delete;

    bool IsUsable() const { return m_pState != nullptr; }
    const std::string& Pattern() const { return m_stPattern; }
    bool MatchCase() const { return m_bMatchCase; }
    // Whether pcBytes[0, nBytes) holds a match, as QRegularExpression::match(...).hasMatch() on
    // QString::fromUtf8 of them would say; Unsure when that cannot be told here, and always
    // when !IsUsable().
    EQuorvelFound Find(const char* pcBytes, std::size_t nBytes) const;

private:
    struct CState;
    std::string m_stPattern;
    bool m_bMatchCase;
    std::unique_ptr<CState> m_pState;
};
