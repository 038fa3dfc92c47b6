// The error handler of a parse: keeps the first fatal error, so that Open refuses the file.
#pragma once

#include <xercesc/dom/DOMErrorHandler.hpp>

#include "QarnDayFile.h"

class CQarn_TextConverter;

// Without a handler the library hands back the part of a document before a fatal error as if
// it were whole. This handler notes the first fatal error (the library's message with its line
// and column) and stops the parse there; warnings and errors let it go on.
class CQarn_ParseErrors : public xercesc::DOMErrorHandler
{
public:
    // The converter turns the library's messages into the local code set; it must outlive us.
    explicit CQarn_ParseErrors(CQarn_TextConverter& rConverter);
    CQarn_ParseErrors(const CQarn_ParseErrors&) = delete;
    CQarn_ParseErrors& operator=(const CQarn_ParseErrors&) = delete;

    // Forgets the error of the previous parse.
    void Clear();
    bool HasFatalError() const { return m_bFatal; }
    // "expected end of tag 'msg' at line 6, column 11"; empty without a fatal error.
    const char* Text() const { return m_pcText; }

    bool handleError(const xercesc::DOMError& rError) override;

private:
    CQarn_TextConverter& m_rConverter;
    bool m_bFatal;
    char m_pcText[QARN_MSG_SIZE];
};
