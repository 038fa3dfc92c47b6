// CQarn_ParseErrors: the first fatal error of a parse, as text.
#include "QarnParseErrors.h"

#include <cstdio>
#include <xercesc/sax/SAXParseException.hpp>

#include "QarnXmlText.h"

CQarn_ParseErrors::CQarn_ParseErrors(CQarn_TextConverter& rConverter)
    : m_rConverter(rConverter), m_bFatal(false), m_pcText{}
{
}

void CQarn_ParseErrors::Clear()
{
    m_bFatal = false;
    m_llLine = 0;
    m_llColumn = 0;
    m_pcText[0] = '\0';
}

void CQarn_ParseErrors::fatalError(const xercesc::SAXParseException& rError)
{
    if (m_bFatal) {
        return;
    }
    m_bFatal = true;
    char pcMessage[QARN_MSG_SIZE];
    m_rConverter.ConvertNoThrow(rError.getMessage(), pcMessage, sizeof pcMessage);
    const unsigned long long llLine = rError.getLineNumber();
    const unsigned long long llColumn = rError.getColumnNumber();
    m_llLine = llLine;
    m_llColumn = llColumn;
    // Line 0 is the library's way of saying that no line applies (a file it cannot open).
    const int nLength =
        llLine == 0 ? std::snprintf(m_pcText, sizeof m_pcText, "%s", pcMessage)
                    : std::snprintf(m_pcText, sizeof m_pcText, "%s at line %llu, column %llu",
                                    pcMessage, llLine, llColumn);
    // A text cut by the buffer keeps its start, which is what a reader needs.
    if (nLength < 0) {
        m_pcText[0] = '\0';
    }
}
