// The error handler of a parse: keeps the first fatal error, so that Open refuses the file.
#pragma once

#include <xercesc/sax/ErrorHandler.hpp>

#include "QarnDayFile.h"

class CQarn_TextConverter;

// The library reports a fatal error here and then ends the parse. This handler notes the
// first one (the library's message with its line and column); warnings and errors that are
// not fatal let the parse go on, as they always did.
class CQarn_ParseErrors : public xercesc::ErrorHandler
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
    // Where the first fatal error lies (1-based; line 0 when none applies or none came).
    unsigned long long Line() const { return m_llLine; }
    unsigned long long Column() const { return m_llColumn; }

    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException& rError) override;
    void resetErrors() override {}

private:
    CQarn_TextConverter& m_rConverter;
    bool m_bFatal;
    unsigned long long m_llLine = 0;
    unsigned long long m_llColumn = 0;
    char m_pcText[QARN_MSG_SIZE];
};
