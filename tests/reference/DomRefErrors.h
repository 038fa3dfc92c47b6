// The DOM reference's error handler of a parse: keeps the first fatal error, so that Open refuses
// the file.
#pragma once

#include <xercesc/dom/DOMErrorHandler.hpp>

#include "QarnDayFile.h"

namespace qarn_domref {
class CTextConverter;

// Without a handler the library hands back the part of a document before a fatal error as if
// it were whole. This handler notes the first fatal error (the library's message with its line
// and column) and stops the parse there; warnings and errors let it go on.
class CParseErrors : public xercesc::DOMErrorHandler
{
public:
    // The converter turns the library's messages into the local code set; it must outlive us.
    explicit CParseErrors(CTextConverter& rConverter);
    CParseErrors(const CParseErrors&) = delete;
    CParseErrors& operator=(const CParseErrors&) = delete;

    // Forgets the error of the previous parse.
    void Clear();
    bool HasFatalError() const { return m_bFatal; }
    // "expected end of tag 'msg' at line 6, column 11"; empty without a fatal error.
    const char* Text() const { return m_pcText; }

    bool handleError(const xercesc::DOMError& rError) override;

private:
    CTextConverter& m_rConverter;
    bool m_bFatal;
    char m_pcText[QARN_MSG_SIZE];
};
}  // namespace qarn_domref
