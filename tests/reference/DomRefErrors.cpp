// CParseErrors: the first fatal error of a parse, as text.
#include "DomRefErrors.h"

#include <cstdio>
#include <cstring>
#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMLocator.hpp>

#include "DomRefText.h"

namespace qarn_domref {

CParseErrors::CParseErrors(CTextConverter& rConverter)
    : m_rConverter(rConverter), m_bFatal(false), m_pcText{}
{
}

void CParseErrors::Clear()
{
    m_bFatal = false;
    m_pcText[0] = '\0';
}

bool CParseErrors::handleError(const xercesc::DOMError& rError)
{
    if (rError.getSeverity() != xercesc::DOMError::DOM_SEVERITY_FATAL_ERROR) {
        return true;
    }
    if (m_bFatal) {
        return false;
    }
    m_bFatal = true;
    char pcMessage[QARN_MSG_SIZE];
    m_rConverter.ConvertNoThrow(rError.getMessage(), pcMessage, sizeof pcMessage);
    const xercesc::DOMLocator* pLocation = rError.getLocation();
    const unsigned long long llLine = pLocation != nullptr ? pLocation->getLineNumber() : 0;
    const unsigned long long llColumn = pLocation != nullptr ? pLocation->getColumnNumber() : 0;
    // Line 0 is the library's way of saying that no line applies (a file it cannot open).
    const int nLength =
        llLine == 0 ? std::snprintf(m_pcText, sizeof m_pcText, "%s", pcMessage)
                    : std::snprintf(m_pcText, sizeof m_pcText, "%s at line %llu, column %llu",
                                    pcMessage, llLine, llColumn);
    // A text cut by the buffer keeps its start, which is what a reader needs.
    if (nLength < 0) {
        m_pcText[0] = '\0';
    }
    return false;
}
}  // namespace qarn_domref
