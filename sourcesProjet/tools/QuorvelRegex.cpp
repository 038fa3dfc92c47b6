// CQuorvelRegex: regular expressions on UTF-8 bytes through PCRE2's 8-bit library.
#include "QuorvelRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8  // the library's header asks which width is meant
#include <pcre2.h>

#include <cstdint>
#include <cstring>

namespace {

// Whether every byte is below 0x80, eight at a time.
bool IsAscii(const char* pcBytes, std::size_t nBytes)
{
    std::uint64_t llSeen = 0;
    std::size_t n = 0;
    for (; n + 8 <= nBytes; n += 8) {
        std::uint64_t llWord = 0;
        std::memcpy(&llWord, pcBytes + n, sizeof llWord);
        llSeen |= llWord;
    }
    for (; n < nBytes; ++n) {
        llSeen |= static_cast<unsigned char>(pcBytes[n]);
    }
    return (llSeen & 0x8080808080808080ULL) == 0;
}

// Whether the ASCII bytes hold c in either case (c an ASCII byte).
bool HoldsEitherCase(const char* pcBytes, std::size_t nBytes, unsigned char c)
{
    const bool bLetter = (c | 0x20U) >= 'a' && (c | 0x20U) <= 'z';
    const unsigned char cFolded = bLetter ? static_cast<unsigned char>(c | 0x20U) : c;
    const unsigned char cMask = bLetter ? 0x20U : 0U;
    for (std::size_t n = 0; n < nBytes; ++n) {
        if ((static_cast<unsigned char>(pcBytes[n]) | cMask) == cFolded) {
            return true;
        }
    }
    return false;
}

struct CodeFree
{
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataFree
{
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct ContextFree
{
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackFree
{
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

// Qt's stack for the compiled matcher, made when the machine stack's 32 KB run out: 32 KB
// growing to 512 KB. The same limits give the same answers on deep patterns.
constexpr PCRE2_SIZE JIT_STACK_START = 32 * 1024;
constexpr PCRE2_SIZE JIT_STACK_MAX = 512 * 1024;

}  // namespace

struct CQuorvelRegex::CState
{
    std::unique_ptr<pcre2_code, CodeFree> pCode;
    bool bCompiled = false;  // the just-in-time compilation succeeded
    // ASCII code units that every match holds (the library's first and last code unit of any
    // match, where it recorded one below 0x80); 0 for none.
    unsigned char acRequired[2] = {0, 0};
    // The scratch of one match at a time: the whole match's offsets only (Find asks no more).
    std::unique_ptr<pcre2_match_data, MatchDataFree> pMatch;
    std::unique_ptr<pcre2_match_context, ContextFree> pContext;
    std::unique_ptr<pcre2_jit_stack, JitStackFree> pJitStack;  // made at need, as Qt does
};

CQuorvelRegex::CQuorvelRegex(std::string stPattern, bool bMatchCase)
    : m_stPattern(std::move(stPattern)), m_bMatchCase(bMatchCase)
{
    // QRegularExpression compiles with PCRE2_UTF, and PCRE2_CASELESS for its
    // CaseInsensitiveOption. \C (one code unit) is refused: on bytes it is not what it is on
    // UTF-16.
    const uint32_t nOptions =
        PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C | (m_bMatchCase ? 0U : PCRE2_CASELESS);
    int nError = 0;
    PCRE2_SIZE nErrorOffset = 0;
    std::unique_ptr<pcre2_code, CodeFree> pCode(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_stPattern.data()), m_stPattern.size(),
                      nOptions, &nError, &nErrorOffset, nullptr));
    if (!pCode) {
        return;
    }
    // Without the compiled matcher (no JIT on this machine, or no memory for it) the library
    // interprets the pattern, with the same answers.
    const bool bCompiled = pcre2_jit_compile(pCode.get(), PCRE2_JIT_COMPLETE) == 0;
    std::unique_ptr<pcre2_match_data, MatchDataFree> pMatch(pcre2_match_data_create(1, nullptr));
    std::unique_ptr<pcre2_match_context, ContextFree> pContext(pcre2_match_context_create(nullptr));
    if (!pMatch || !pContext) {
        return;
    }
    auto pState = std::make_unique<CState>();
    pState->pCode = std::move(pCode);
    pState->bCompiled = bCompiled;
    const uint32_t anInfo[2][2] = {{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                                   {PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}};
    for (std::size_t n = 0; n < 2; ++n) {
        uint32_t nType = 0;
        uint32_t nUnit = 0;
        if (pcre2_pattern_info(pState->pCode.get(), anInfo[n][0], &nType) == 0 && nType == 1 &&
            pcre2_pattern_info(pState->pCode.get(), anInfo[n][1], &nUnit) == 0 && nUnit > 0 &&
            nUnit < 0x80) {
            pState->acRequired[n] = static_cast<unsigned char>(nUnit);
        }
    }
    pState->pMatch = std::move(pMatch);
    pState->pContext = std::move(pContext);
    m_pState = std::move(pState);
}

CQuorvelRegex::~CQuorvelRegex() = default;

EQuorvelFound CQuorvelRegex::Find(const char* pcBytes, std::size_t nBytes) const
{
    if (!m_pState) {
        return EQuorvelFound::Unsure;
    }
    // QString::fromUtf8 drops a byte order mark at the start; the bytes here would keep it.
    if (nBytes >= 3 && static_cast<unsigned char>(pcBytes[0]) == 0xEF &&
        static_cast<unsigned char>(pcBytes[1]) == 0xBB &&
        static_cast<unsigned char>(pcBytes[2]) == 0xBF) {
        return EQuorvelFound::Unsure;
    }
    static const char cEmpty = '\0';  // the library takes no null subject, even an empty one
    const auto* pcSubject = reinterpret_cast<PCRE2_SPTR>(pcBytes != nullptr ? pcBytes : &cEmpty);
    const std::size_t nLength = pcBytes != nullptr ? nBytes : 0;
    // ASCII is UTF-8 as it is, and the compiled matcher's own entry skips the library's checks
    // (of UTF-8 among them), about half the time of a cell; anything else the library checks
    // and says when it is no UTF-8.
    const bool bAscii = IsAscii(reinterpret_cast<const char*>(pcSubject), nLength);
    // A cell of ASCII without a code unit that every match holds has no match: the library
    // records such a unit only when any matched string must hold it, and in ASCII text a
    // letter can only match itself in one case or the other (the unit may have been recorded
    // without regard to case: both are looked for). Looking costs a fraction of a match.
    if (bAscii) {
        for (const unsigned char cUnit : m_pState->acRequired) {
            if (cUnit != 0 &&
                !HoldsEitherCase(reinterpret_cast<const char*>(pcSubject), nLength, cUnit)) {
                return EQuorvelFound::No;
            }
        }
    }
    const auto match = [&]() {
        return bAscii && m_pState->bCompiled
                   ? pcre2_jit_match(m_pState->pCode.get(), pcSubject, nLength, 0, 0,
                                     m_pState->pMatch.get(), m_pState->pContext.get())
                   : pcre2_match(m_pState->pCode.get(), pcSubject, nLength, 0,
                                 bAscii ? PCRE2_NO_UTF_CHECK : 0, m_pState->pMatch.get(),
                                 m_pState->pContext.get());
    };
    int nResult = match();
    if (nResult == PCRE2_ERROR_JIT_STACKLIMIT && !m_pState->pJitStack) {
        m_pState->pJitStack.reset(pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr));
        if (m_pState->pJitStack) {
            pcre2_jit_stack_assign(m_pState->pContext.get(), nullptr, m_pState->pJitStack.get());
            nResult = match();
        }
    }
    // 0 is a match whose groups did not fit the one pair of offsets kept.
    if (nResult >= 0) {
        return EQuorvelFound::Yes;
    }
    return nResult == PCRE2_ERROR_NOMATCH ? EQuorvelFound::No : EQuorvelFound::Unsure;
}
