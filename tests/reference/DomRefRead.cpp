// CQarn_DomReferenceParser: walking the records of the DOM document, filtering and decoding them.
#include <cstring>
#include <xercesc/util/XMLString.hpp>

#include "DomRefImpl.h"
#include "QarnMessageType.h"

using namespace xercesc;
using namespace qarn_domref;

namespace {
constexpr const char* METHOD = "GetLogElement";

// The six attributes, looked up by name in this order. Each value is cut to its field if it is
// longer (the element is still returned): timestamp 24 characters, class and method 259, the
// numeric texts 19, always at a character boundary.
constexpr AttributeName TIMESTAMP{"timestamp", u"timestamp"};
constexpr AttributeName CLASS{"class", u"class"};
constexpr AttributeName METHOD_NAME{"method", u"method"};
constexpr AttributeName THREAD_ID{"threadid", u"threadid"};
constexpr AttributeName TYPE{"type", u"type"};
constexpr AttributeName ID{"id", u"id"};

bool IsCharacterData(DOMNode::NodeType eType)
{
    return eType == DOMNode::TEXT_NODE || eType == DOMNode::CDATA_SECTION_NODE;
}

// Joins the text of every text and CDATA node below pElement, in document order: what
// getTextContent gives, but into the caller's buffer instead of a new string on the document's
// heap, and without recursion however deep the elements nest. Stops after nCapacity units;
// *pbComplete tells whether the whole text fitted.
std::size_t JoinText(const DOMNode* pElement, XMLCh* pwBuffer, std::size_t nCapacity,
                     bool* pbComplete)
{
    std::size_t nLength = 0;
    *pbComplete = true;
    const DOMNode* pNode = pElement->getFirstChild();
    while (pNode != nullptr) {
        const DOMNode::NodeType eType = pNode->getNodeType();
        if (IsCharacterData(eType)) {
            const XMLCh* pwValue = pNode->getNodeValue();
            const std::size_t nValue = pwValue != nullptr ? XMLString::stringLen(pwValue) : 0;
            if (nValue > nCapacity - nLength) {
                std::memcpy(pwBuffer + nLength, pwValue, (nCapacity - nLength) * sizeof(XMLCh));
                *pbComplete = false;
                return nCapacity;
            }
            std::memcpy(pwBuffer + nLength, pwValue, nValue * sizeof(XMLCh));
            nLength += nValue;
        }
        // Comments and processing instructions add nothing; elements and entity references
        // add the text below them.
        const bool bDescend =
            eType == DOMNode::ELEMENT_NODE || eType == DOMNode::ENTITY_REFERENCE_NODE;
        const DOMNode* pChild = bDescend ? pNode->getFirstChild() : nullptr;
        if (pChild != nullptr) {
            pNode = pChild;
            continue;
        }
        while (pNode != nullptr && pNode != pElement && pNode->getNextSibling() == nullptr) {
            pNode = pNode->getParentNode();
        }
        pNode = (pNode == nullptr || pNode == pElement) ? nullptr : pNode->getNextSibling();
    }
    return nLength;
}
}  // namespace

int CQarn_DomReferenceParser::GetLogElement(LogElement& st)
{
    if (m_pImpl == nullptr || m_pImpl->m_pDocument == nullptr) {
        return Log(PARSER_CLASS, METHOD, FAILURE_TYPE, ID_NOT_OPEN);
    }
    Impl& r = *m_pImpl;
    try {
        if (r.m_pPosition == nullptr) {
            const DOMElement* pRoot = r.m_pDocument->getDocumentElement();
            r.m_pPosition = pRoot != nullptr ? pRoot->getFirstChild() : nullptr;
        } else {
            r.m_pPosition = r.m_pPosition->getNextSibling();
        }
        while (r.m_pPosition != nullptr) {
            if (r.m_pPosition->getNodeType() == DOMNode::ELEMENT_NODE) {
                LogElement stCandidate;
                std::memset(&stCandidate, 0, sizeof stCandidate);
                if (r.ReadAttributes(r.m_pPosition, stCandidate) == 0 &&
                    (m_pcDateFilter[0] == '\0' ||
                     std::strstr(stCandidate.pcTimeStamp, m_pcDateFilter) != nullptr) &&
                    QarnTypeFilterPasses(m_lTypeFilter, stCandidate.lType)) {
                    // The caller has the record's values at once; if reading the text fails,
                    // its text stays empty and its category 0.
                    st = stCandidate;
                    r.ReadText(r.m_pPosition, st.pcText, sizeof st.pcText);
                    st.nCategory = QarnDisplayCategory(st.lType);
                    return 0;
                }
            }
            r.m_pPosition = r.m_pPosition->getNextSibling();
        }
    } catch (...) {
        char pcMessage[QARN_MSG_SIZE];
        r.DescribeException(pcMessage, sizeof pcMessage);
        return Log(PARSER_CLASS, METHOD, FAILURE_TYPE, ID_WALK_FAILED, pcMessage);
    }
    ReleaseDocument();
    return -1;
}

int CQarn_DomReferenceParser::Impl::LogLibraryFailure(int nMsgId, const XMLCh* pwMessage)
{
    char pcMessage[QARN_MSG_SIZE];
    m_converter.ConvertNoThrow(pwMessage, pcMessage, sizeof pcMessage);
    return m_rOwner.Log(PARSER_CLASS, METHOD, FAILURE_TYPE, nMsgId, pcMessage);
}

int CQarn_DomReferenceParser::Impl::ReadAttributes(DOMNode* pElement, LogElement& stCandidate)
{
    DOMNamedNodeMap* pAttributes = nullptr;
    try {
        if (!pElement->hasAttributes()) {
            return m_rOwner.Log(PARSER_CLASS, METHOD, FAILURE_TYPE, ID_NO_ATTRIBUTES);
        }
        pAttributes = pElement->getAttributes();
    } catch (const XMLException& e) {
        return LogLibraryFailure(ID_ATTRIBUTES_FAILED, e.getMessage());
    } catch (const DOMException& e) {
        return LogLibraryFailure(ID_ATTRIBUTES_FAILED, e.getMessage());
    }
    if (pAttributes == nullptr) {
        return m_rOwner.Log(PARSER_CLASS, METHOD, FAILURE_TYPE, ID_NO_ATTRIBUTE_MAP);
    }
    int nResult = ReadAttribute(pAttributes, TIMESTAMP, stCandidate.pcTimeStamp,
                                sizeof stCandidate.pcTimeStamp);
    if (nResult == 0) {
        nResult =
            ReadAttribute(pAttributes, CLASS, stCandidate.pcClass, sizeof stCandidate.pcClass);
    }
    if (nResult == 0) {
        nResult = ReadAttribute(pAttributes, METHOD_NAME, stCandidate.pcMethod,
                                sizeof stCandidate.pcMethod);
    }
    char pcValue[QARN_NUMBER_TEXT_SIZE];
    std::int32_t* const plNumbers[] = {&stCandidate.lThreadId, &stCandidate.lType,
                                       &stCandidate.lId};
    const AttributeName* const pNumberNames[] = {&THREAD_ID, &TYPE, &ID};
    for (int i = 0; i < 3 && nResult == 0; ++i) {
        nResult = ReadAttribute(pAttributes, *pNumberNames[i], pcValue, sizeof pcValue);
        if (nResult == 0) {
            *plNumbers[i] = Atol32(pcValue);
        }
    }
    return nResult;
}

int CQarn_DomReferenceParser::Impl::ReadAttribute(DOMNamedNodeMap* pAttributes,
                                                  const AttributeName& rName, char* pcDest,
                                                  std::size_t nSize)
{
    try {
        const DOMNode* pAttribute = pAttributes->getNamedItem(rName.pwName);
        if (pAttribute == nullptr) {
            return m_rOwner.Log(PARSER_CLASS, METHOD, FAILURE_TYPE, ID_MISSING_ATTRIBUTE,
                                rName.pcName);
        }
        // An attribute's value is its text content; the parser keeps it as one text, so this
        // reads it in place without building a copy on the document's heap.
        const XMLCh* pwValue = pAttribute->getNodeValue();
        const std::size_t nLength = pwValue != nullptr ? XMLString::stringLen(pwValue) : 0;
        m_converter.Convert(pwValue, nLength, pcDest, nSize);
        return 0;
    } catch (const XMLException& e) {
        return LogLibraryFailure(ID_ATTRIBUTE_FAILED, e.getMessage());
    } catch (const DOMException& e) {
        return LogLibraryFailure(ID_ATTRIBUTE_FAILED, e.getMessage());
    }
}

void CQarn_DomReferenceParser::Impl::ReadText(const DOMNode* pElement, char* pcDest,
                                              std::size_t nSize)
{
    const DOMNode* pFirst = pElement->getFirstChild();
    if (pFirst == nullptr) {
        return;  // no text at all: the text stays empty
    }
    const XMLCh* pwText = nullptr;
    std::size_t nLength = 0;
    bool bComplete = true;
    if (IsCharacterData(pFirst->getNodeType()) && pFirst->getNextSibling() == nullptr) {
        // The usual record: one text node, read where it lies.
        pwText = pFirst->getNodeValue();
        nLength = pwText != nullptr ? XMLString::stringLen(pwText) : 0;
    } else {
        nLength = JoinText(pElement, m_pwJoined.data(), m_pwJoined.size(), &bComplete);
        pwText = m_pwJoined.data();
    }
    // One line feed at the start and one at the end are the record layout's, not the text's.
    // Behind a cut there is no end to trim. A message text over 4095 characters is cut to fit.
    std::size_t nStart = nLength > 0 && pwText[0] == u'\n' ? 1 : 0;
    std::size_t nEnd = nLength;
    if (bComplete && nEnd > nStart && pwText[nEnd - 1] == u'\n') {
        --nEnd;
    }
    try {
        m_converter.Convert(pwText + nStart, nEnd - nStart, pcDest, nSize);
    } catch (...) {
        std::memset(pcDest, 0, nSize);
        throw;
    }
}
