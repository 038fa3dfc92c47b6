// The SAX side of Open: the handler that turns the library's events into the compact
// document, and the library's SAX2 reader with every document type declaration refused.
#pragma once

#include <cstddef>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "QarnCompactDocument.h"
#include "QarnFileSnapshot.h"

// The system id of every input that the reader gives the library: bytes from memory, never a
// name. Its scheme is none that the library knows, so nothing can be resolved against it
// either; the reader never lets it resolve anything anyway (no document type declaration, no
// entity, no schema).
constexpr const char* QARN_MEMORY_SYSTEM_ID = "in-memory:day-file";

// The snapshot of a file as the library's input, read where it lies. The scanner reads it
// once from the start to the end, so the pages that it has read go back to the system as it
// goes: while a large file is parsed, its snapshot and its document are not both resident.
// rbZeroByte is set when the bytes that the scanner read hold a zero byte; in a file that
// parses, that can only follow the root's end tag, where it ends the document.
class CQarn_SnapshotSource : public xercesc::InputSource
{
public:
    CQarn_SnapshotSource(CQarn_FileSnapshot& rSnapshot, bool& rbZeroByte);
    xercesc::BinInputStream* makeStream() const override;

private:
    CQarn_FileSnapshot& m_rSnapshot;
    bool& m_rbZeroByte;
};

// Keeps, for each child element of the document element, what GetLogElement reads: whether
// it has attributes, the six attributes looked up by their qualified names, and its
// character data (text and CDATA sections at any depth below it) joined. Comments and
// processing instructions add no text; deeper elements are no records. Also notes whether
// the text came as one run of character data, which is what a tree would hold as a single
// text node (CDATA sections merge with the text around them, comments, instructions and
// elements split it). At each record's end the document packs it, when its packing is on.
class CQarn_RecordHandler : public xercesc::DefaultHandler
{
public:
    explicit CQarn_RecordHandler(CQarn_CompactDocument& rDocument);
    CQarn_RecordHandler(const CQarn_RecordHandler&) = delete;
    CQarn_RecordHandler& operator=(const CQarn_RecordHandler&) = delete;

    // Whether the parse reached the document element (a parse without a fatal error does).
    bool SawDocumentElement() const { return m_bSawRoot; }
    // Where the library is in the document; null before the parse has begun.
    const xercesc::Locator* GetLocator() const { return m_pLocator; }

    void setDocumentLocator(const xercesc::Locator* const pLocator) override;
    void startElement(const XMLCh* const pwUri, const XMLCh* const pwLocalName,
                      const XMLCh* const pwQualifiedName,
                      const xercesc::Attributes& rAttributes) override;
    void endElement(const XMLCh* const pwUri, const XMLCh* const pwLocalName,
                    const XMLCh* const pwQualifiedName) override;
    void characters(const XMLCh* const pwChars, const XMLSize_t nLength) override;
    void ignorableWhitespace(const XMLCh* const pwChars, const XMLSize_t nLength) override;
    void processingInstruction(const XMLCh* const pwTarget, const XMLCh* const pwData) override;
    void comment(const XMLCh* const pwChars, const XMLSize_t nLength) override;
    // Never reached (the reader refuses the declaration first); refuses it all the same.
    void startDTD(const XMLCh* const pwName, const XMLCh* const pwPublicId,
                  const XMLCh* const pwSystemId) override;
    // No entity is ever fetched from outside: every request ends the parse.
    xercesc::InputSource* resolveEntity(const XMLCh* const pwPublicId,
                                        const XMLCh* const pwSystemId) override;

private:
    // A node other than character data directly below the current record.
    void OtherChild();

    CQarn_CompactDocument& m_rDocument;
    const xercesc::Locator* m_pLocator = nullptr;
    std::size_t m_nDepth = 0;  // open elements: 1 in the document element, 2 in a record
    bool m_bSawRoot = false;
    // Children of the current record, as a tree would count them.
    std::size_t m_nChildren = 0;
    bool m_bFirstIsText = false;
    bool m_bLastIsText = false;
};

// The library's SAX2 reader, set up as the day files need it: no validation, no schema (nor a
// schema location followed), no external DTD, no entity resolved by the library itself (and
// SAX2 knows no XInclude), namespaces on with the declarations reported as attributes (as the tree
// kept them), and every document type declaration refused as a fatal error where it starts, with
// the library's own message and position, before any of it is read. Day files never carry
// one; refusing it keeps a file from elsewhere from pulling in local files or URLs as entities
// and from expanding nested entities without end.
class CQarn_SaxReader : public xercesc::SAX2XMLReaderImpl
{
public:
    // rHandler receives the content; rErrors the errors. Both must outlive the reader.
    CQarn_SaxReader(CQarn_RecordHandler& rHandler, xercesc::ErrorHandler& rErrors);

    // Called by the scanner right after "<!DOCTYPE".
    void resetDocType() override;
    // The XML declaration: a version other than 1.0 and 1.1, which the scanner lets pass, is
    // refused as a document of this library refuses it (NOT_SUPPORTED_ERR), so that such a
    // file reads as it always did.
    void XMLDecl(const XMLCh* const pwVersion, const XMLCh* const pwEncoding,
                 const XMLCh* const pwStandalone, const XMLCh* const pwActualEncoding) override;

private:
    CQarn_RecordHandler& m_rHandler;
};
