// The XML library's side of CQarn_DomReferenceParser: its objects, the catalogue ids and the
// helpers that work on DOM types. Its helpers live in namespace qarn_domref, apart from the
// reader library's own, which a program may link at the same time.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <xercesc/dom/DOM.hpp>

#include "CQarn_DomReferenceParser.h"
#include "DomRefErrors.h"
#include "DomRefText.h"

namespace qarn_domref {
// Catalogue ids; each is also the result of the operation that logs it.
constexpr int ID_EMPTY_NAME = 1000;
constexpr int ID_NO_DOCUMENT = 1001;
constexpr int ID_PARSE_FAILED = 1002;
constexpr int ID_NOT_OPEN = 1003;
constexpr int ID_WALK_FAILED = 1004;
constexpr int ID_ATTRIBUTES_FAILED = 1005;
constexpr int ID_NO_ATTRIBUTE_MAP = 1006;
constexpr int ID_ATTRIBUTE_FAILED = 1007;
constexpr int ID_MISSING_ATTRIBUTE = 1008;
constexpr int ID_NO_ATTRIBUTES = 1009;
constexpr int ID_NO_TIMESTAMP = 1010;
constexpr int ID_NO_DAY_FILE = -1000;

// The records name the reader's class, as the reader's own do.
constexpr const char* PARSER_CLASS = "CQarn_LogParser";
// Customer + error for failures (0xC000), info level 0 + warning for a day without a file.
constexpr int FAILURE_TYPE = 0xC000;
constexpr int NO_FILE_TYPE = 0x3000;

// Initialises the XML library for the life of the object and terminates it afterwards.
class CXmlLibrary
{
public:
    CXmlLibrary() noexcept;
    ~CXmlLibrary();
    CXmlLibrary(const CXmlLibrary&) = delete;
    CXmlLibrary& operator=(const CXmlLibrary&) = delete;

    bool IsReady() const { return m_bReady; }
    // Why the initialisation failed; empty when it did not.
    const char* Failure() const { return m_pcFailure; }

private:
    bool m_bReady;
    char m_pcFailure[QARN_PATH_SIZE];
};

struct ReleaseBuilder
{
    void operator()(xercesc::DOMLSParser* pBuilder) const { pBuilder->release(); }
};

// One of the six attributes: its name for the log and for the lookup.
struct AttributeName
{
    const char* pcName;
    const XMLCh* pwName;
};
}  // namespace qarn_domref

struct CQarn_DomReferenceParser::Impl
{
    explicit Impl(CQarn_DomReferenceParser& rOwner);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Deletes the builder, which releases its documents; clears document and position.
    void ReleaseBuilder();
    // Parses pcFileName with the builder under a shared lock on the file.
    xercesc::DOMDocument* Parse(const char* pcFileName);
    // Describes the exception being handled, into pcText (nSize bytes). Call only in a catch.
    void DescribeException(char* pcText, std::size_t nSize) noexcept;

    // The six attributes of an element into the candidate record; 0 or the logged id.
    int ReadAttributes(xercesc::DOMNode* pElement, LogElement& stCandidate);
    // Logs a failure of the library with its message under GetLogElement; returns the id.
    int LogLibraryFailure(int nMsgId, const XMLCh* pwMessage);
    // One attribute's value into pcDest (nSize bytes); 0 or the logged id.
    int ReadAttribute(xercesc::DOMNamedNodeMap* pAttributes,
                      const qarn_domref::AttributeName& rName, char* pcDest, std::size_t nSize);
    // The element's whole text content, less one leading and one trailing line feed, into
    // pcDest (nSize bytes, all zero on entry). On an exception pcDest is left all zero.
    void ReadText(const xercesc::DOMNode* pElement, char* pcDest, std::size_t nSize);

    CQarn_DomReferenceParser& m_rOwner;
    // Declared first so that it is destroyed last: the library outlives everything below.
    qarn_domref::CXmlLibrary m_library;
    qarn_domref::CTextConverter m_converter;
    qarn_domref::CParseErrors m_errors;
    // The builder owns the documents that it parses; it refers to m_errors.
    std::unique_ptr<xercesc::DOMLSParser, qarn_domref::ReleaseBuilder> m_pBuilder;
    xercesc::DOMDocument* m_pDocument;
    xercesc::DOMNode* m_pPosition;
    // The text of a record spread over several nodes, joined. One unit more than the text
    // field leaves room for the leading line feed that is removed.
    std::array<XMLCh, QARN_TEXT_SIZE + 1> m_pwJoined;
};
