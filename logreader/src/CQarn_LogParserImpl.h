// The XML library's side of CQarn_LogParser: its objects, the catalogue ids and the helpers
// that work on DOM types. Private to the library.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <xercesc/dom/DOM.hpp>

#include "CQarn_LogParser.h"
#include "QarnParseErrors.h"
#include "QarnXmlText.h"

// Catalogue ids; each is also the result of the operation that logs it.
constexpr int QARN_ID_EMPTY_NAME = 1000;
constexpr int QARN_ID_NO_DOCUMENT = 1001;
constexpr int QARN_ID_PARSE_FAILED = 1002;
constexpr int QARN_ID_NOT_OPEN = 1003;
constexpr int QARN_ID_WALK_FAILED = 1004;
constexpr int QARN_ID_ATTRIBUTES_FAILED = 1005;
constexpr int QARN_ID_NO_ATTRIBUTE_MAP = 1006;
constexpr int QARN_ID_ATTRIBUTE_FAILED = 1007;
constexpr int QARN_ID_MISSING_ATTRIBUTE = 1008;
constexpr int QARN_ID_NO_ATTRIBUTES = 1009;
constexpr int QARN_ID_NO_TIMESTAMP = 1010;
constexpr int QARN_ID_NO_DAY_FILE = -1000;

constexpr const char* QARN_PARSER_CLASS = "CQarn_LogParser";
// Type words of the parser's records: customer + error for failures (0xC000), info level 0 +
// warning for a day without a file (0x3000).
constexpr int QARN_FAILURE_TYPE = 0xC000;
constexpr int QARN_NO_FILE_TYPE = 0x3000;

// Initialises the XML library for the life of the object and terminates it afterwards. The
// library's own count lets several parsers live at once; a process-wide mutex serialises the
// calls, which the library does not do itself.
class CQarn_XmlLibrary
{
public:
    CQarn_XmlLibrary() noexcept;
    ~CQarn_XmlLibrary();
    CQarn_XmlLibrary(const CQarn_XmlLibrary&) = delete;
    CQarn_XmlLibrary& operator=(const CQarn_XmlLibrary&) = delete;

    bool IsReady() const { return m_bReady; }
    // Why the initialisation failed; empty when it did not.
    const char* Failure() const { return m_pcFailure; }

private:
    bool m_bReady;
    char m_pcFailure[QARN_PATH_SIZE];
};

struct QarnReleaseBuilder
{
    void operator()(xercesc::DOMLSParser* pBuilder) const { pBuilder->release(); }
};

// One of the six attributes: its name for the log and for the lookup.
struct QarnAttributeName
{
    const char* pcName;
    const XMLCh* pwName;
};

struct CQarn_LogParser::Impl
{
    explicit Impl(CQarn_LogParser& rOwner);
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
    int ReadAttribute(xercesc::DOMNamedNodeMap* pAttributes, const QarnAttributeName& rName,
                      char* pcDest, std::size_t nSize);
    // The element's whole text content, less one leading and one trailing line feed, into
    // pcDest (nSize bytes, all zero on entry). On an exception pcDest is left all zero.
    void ReadText(const xercesc::DOMNode* pElement, char* pcDest, std::size_t nSize);

    CQarn_LogParser& m_rOwner;
    // Declared first so that it is destroyed last: the library outlives everything below.
    CQarn_XmlLibrary m_library;
    CQarn_TextConverter m_converter;
    CQarn_ParseErrors m_errors;
    // The builder owns the documents that it parses; it refers to m_errors.
    std::unique_ptr<xercesc::DOMLSParser, QarnReleaseBuilder> m_pBuilder;
    xercesc::DOMDocument* m_pDocument;
    xercesc::DOMNode* m_pPosition;
    // The text of a record spread over several nodes, joined. One unit more than the text
    // field leaves room for the leading line feed that is removed.
    std::array<XMLCh, QARN_TEXT_SIZE + 1> m_pwJoined;
};
