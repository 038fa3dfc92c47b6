// CQarn_RecordHandler and CQarn_SaxReader: the library's events into the compact document.
#include "QarnRecordHandler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace {
// The six attributes by name, in the order of QarnRecordString.
constexpr const char16_t* ATTRIBUTE_NAMES[QARN_ATTRIBUTE_COUNT] = {
    u"timestamp", u"class", u"method", u"threadid", u"type", u"id"};
// Room for the library's message of a refused declaration.
constexpr XMLSize_t MESSAGE_UNITS = 1023;
}  // namespace

namespace {
// The snapshot's bytes in order, each page given back once it has been read.
class CQarn_SnapshotStream : public BinInputStream
{
public:
    CQarn_SnapshotStream(CQarn_FileSnapshot& rSnapshot, bool& rbZeroByte)
        : m_rSnapshot(rSnapshot), m_rbZeroByte(rbZeroByte)
    {
    }

    XMLFilePos curPos() const override { return m_nPosition; }
    XMLSize_t readBytes(XMLByte* const pcToFill, const XMLSize_t nMaxToRead) override
    {
        const std::size_t nCount =
            std::min<std::size_t>(nMaxToRead, m_rSnapshot.Size() - m_nPosition);
        if (nCount > 0) {
            std::memcpy(pcToFill, m_rSnapshot.Bytes() + m_nPosition, nCount);
            if (!m_rbZeroByte && std::memchr(pcToFill, 0, nCount) != nullptr) {
                m_rbZeroByte = true;
            }
        }
        m_nPosition += nCount;
        m_rSnapshot.Drop(m_nPosition);
        return nCount;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    CQarn_FileSnapshot& m_rSnapshot;
    bool& m_rbZeroByte;
    std::size_t m_nPosition = 0;
};
}  // namespace

CQarn_SnapshotSource::CQarn_SnapshotSource(CQarn_FileSnapshot& rSnapshot, bool& rbZeroByte)
    : InputSource(QARN_MEMORY_SYSTEM_ID, XMLPlatformUtils::fgMemoryManager),
      m_rSnapshot(rSnapshot),
      m_rbZeroByte(rbZeroByte)
{
}

BinInputStream* CQarn_SnapshotSource::makeStream() const
{
    return new (getMemoryManager()) CQarn_SnapshotStream(m_rSnapshot, m_rbZeroByte);
}

CQarn_RecordHandler::CQarn_RecordHandler(CQarn_CompactDocument& rDocument) : m_rDocument(rDocument)
{
}

void CQarn_RecordHandler::setDocumentLocator(const Locator* const pLocator)
{
    m_pLocator = pLocator;
}

void CQarn_RecordHandler::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                                       const Attributes& rAttributes)
{
    ++m_nDepth;
    if (m_nDepth == 1) {
        m_bSawRoot = true;
        return;
    }
    if (m_nDepth > 2) {
        if (m_nDepth == 3) {
            OtherChild();
        }
        return;
    }
    QarnCompactRecord& r = m_rDocument.Begin();
    const XMLSize_t nAttributes = rAttributes.getLength();
    if (nAttributes > 0) {
        r.nFlags |= QARN_RECORD_HAS_ATTRIBUTES;
    }
    // One pass over the attributes finds the six; names are unique within an element.
    std::array<XMLSize_t, QARN_ATTRIBUTE_COUNT> pnIndex{};
    for (XMLSize_t i = 0; i < nAttributes; ++i) {
        const XMLCh* pwName = rAttributes.getQName(i);
        for (int n = 0; n < QARN_ATTRIBUTE_COUNT; ++n) {
            if ((r.nPresent & (1u << n)) == 0 && XMLString::equals(pwName, ATTRIBUTE_NAMES[n])) {
                r.nPresent = static_cast<std::uint8_t>(r.nPresent | (1u << n));
                pnIndex[n] = i;
                break;
            }
        }
    }
    std::array<const XMLCh*, QARN_ATTRIBUTE_COUNT> ppwValue{};
    std::array<std::size_t, QARN_ATTRIBUTE_COUNT> pnLength{};
    for (int n = 0; n < QARN_ATTRIBUTE_COUNT; ++n) {
        if ((r.nPresent & (1u << n)) != 0) {
            ppwValue[n] = rAttributes.getValue(pnIndex[n]);
            pnLength[n] = XMLString::stringLen(ppwValue[n]);
        }
    }
    m_rDocument.AppendAttributes(ppwValue.data(), pnLength.data());
    m_nChildren = 0;
    m_bFirstIsText = false;
    m_bLastIsText = false;
}

void CQarn_RecordHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const)
{
    if (m_nDepth == 2) {
        if (m_nChildren == 1 && m_bFirstIsText) {
            m_rDocument.Last().nFlags |= QARN_RECORD_ONE_TEXT_NODE;
        }
        m_rDocument.End();
    }
    --m_nDepth;
}

void CQarn_RecordHandler::characters(const XMLCh* const pwChars, const XMLSize_t nLength)
{
    if (m_nDepth < 2) {
        return;  // text between records
    }
    if (m_nDepth == 2 && !m_bLastIsText) {
        ++m_nChildren;
        m_bFirstIsText = m_nChildren == 1;
        m_bLastIsText = true;
    }
    m_rDocument.AppendText(pwChars, nLength);
}

void CQarn_RecordHandler::ignorableWhitespace(const XMLCh* const pwChars, const XMLSize_t nLength)
{
    characters(pwChars, nLength);
}

void CQarn_RecordHandler::processingInstruction(const XMLCh* const, const XMLCh* const)
{
    if (m_nDepth == 2) {
        OtherChild();
    }
}

void CQarn_RecordHandler::comment(const XMLCh* const, const XMLSize_t)
{
    if (m_nDepth == 2) {
        OtherChild();
    }
}

void CQarn_RecordHandler::OtherChild()
{
    ++m_nChildren;
    m_bLastIsText = false;
}

void CQarn_RecordHandler::startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const)
{
    throw std::runtime_error("document type declaration refused");
}

InputSource* CQarn_RecordHandler::resolveEntity(const XMLCh* const, const XMLCh* const)
{
    throw std::runtime_error("external entity refused");
}

CQarn_SaxReader::CQarn_SaxReader(CQarn_RecordHandler& rHandler, ErrorHandler& rErrors)
    : SAX2XMLReaderImpl(XMLPlatformUtils::fgMemoryManager), m_rHandler(rHandler)
{
    setFeature(XMLUni::fgSAX2CoreValidation, false);
    setFeature(XMLUni::fgXercesDynamic, false);
    setFeature(XMLUni::fgXercesSchema, false);
    setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    setFeature(XMLUni::fgXercesLoadSchema, false);
    setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
    setContentHandler(&rHandler);
    // The lexical handler also makes the scanner report the declaration to resetDocType.
    setLexicalHandler(&rHandler);
    setEntityResolver(&rHandler);
    setErrorHandler(&rErrors);
}

void CQarn_SaxReader::resetDocType()
{
    // What the scanner does itself when it is told to refuse the declaration: the fatal error
    // "invalid document structure" right after the keyword, then the end of the parse.
    const XMLErrs::Codes eCode = XMLErrs::InvalidDocumentStructure;
    std::array<XMLCh, MESSAGE_UNITS + 1> pwMessage{};
    std::unique_ptr<XMLMsgLoader> pLoader(XMLPlatformUtils::loadMsgSet(XMLUni::fgXMLErrDomain));
    if (pLoader == nullptr || !pLoader->loadMsg(eCode, pwMessage.data(), MESSAGE_UNITS)) {
        XMLString::copyString(pwMessage.data(), u"invalid document structure");
    }
    const Locator* pLocator = m_rHandler.GetLocator();
    error(eCode, XMLUni::fgXMLErrDomain, XMLErrs::errorType(eCode), pwMessage.data(),
          pLocator != nullptr ? pLocator->getSystemId() : nullptr,
          pLocator != nullptr ? pLocator->getPublicId() : nullptr,
          pLocator != nullptr ? pLocator->getLineNumber() : 0,
          pLocator != nullptr ? pLocator->getColumnNumber() : 0);
    throw eCode;  // the scanner's own way out after a fatal error
}

void CQarn_SaxReader::XMLDecl(const XMLCh* const pwVersion, const XMLCh* const pwEncoding,
                              const XMLCh* const pwStandalone, const XMLCh* const pwActualEncoding)
{
    if (pwVersion != nullptr && !XMLString::equals(pwVersion, XMLUni::fgVersion1_0) &&
        !XMLString::equals(pwVersion, XMLUni::fgVersion1_1)) {
        throw DOMException(DOMException::NOT_SUPPORTED_ERR, 0, XMLPlatformUtils::fgMemoryManager);
    }
    SAX2XMLReaderImpl::XMLDecl(pwVersion, pwEncoding, pwStandalone, pwActualEncoding);
}
