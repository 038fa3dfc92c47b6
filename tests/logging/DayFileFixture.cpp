// Fixture and helpers shared by the writing half's tests.
#include "DayFileFixture.h"

#include <cstdio>
#include <filesystem>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"

using namespace xercesc;

namespace {
// Xerces hands out UTF-16 text. The conversion names UTF-8 explicitly, so the result does not
// depend on the locale. A null pointer, which the DOM gives for the value or text of some node
// types, becomes an empty string.
std::string ToUtf8(const XMLCh* pwText)
{
    if (pwText == nullptr) {
        return {};
    }
    TranscodeToStr utf8(pwText, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

// Records fatal errors instead of letting the parser go on with a partial document.
class CollectingErrorHandler : public HandlerBase
{
public:
    // Messages are appended, so several errors end up in one string. The buffer from transcode
    // belongs to the caller and has to go back through XMLString::release.
    void fatalError(const SAXParseException& e) override
    {
        char* pcMessage = XMLString::transcode(e.getMessage());
        m_sErrors += std::string(pcMessage) + " at line " + std::to_string(e.getLineNumber());
        XMLString::release(&pcMessage);
    }
    void error(const SAXParseException& e) override { fatalError(e); }
    std::string m_sErrors;
};
}  // namespace

// Walks the direct children of the root element and copies names, attributes and text into plain
// strings, so the records outlive the parser. They come back in file order.
std::vector<ParsedRecord> ParseDayFile(const std::string& sPath)
{
    std::vector<ParsedRecord> records;
    XMLPlatformUtils::Initialize();
    {
        // The inner block destroys the parser and the document it owns before Terminate, after
        // which no Xerces object may be used.
        XercesDOMParser parser;
        parser.setDisableDefaultEntityResolution(true);
        CollectingErrorHandler handler;
        parser.setErrorHandler(&handler);
        parser.parse(sPath.c_str());
        EXPECT_EQ(handler.m_sErrors, "") << sPath;
        DOMDocument* pDocument = parser.getDocument();
        if (handler.m_sErrors.empty() && pDocument != nullptr &&
            pDocument->getDocumentElement() != nullptr) {
            for (DOMNode* pNode = pDocument->getDocumentElement()->getFirstChild();
                 pNode != nullptr; pNode = pNode->getNextSibling()) {
                // The line ends between records are text nodes of the root and are passed over.
                if (pNode->getNodeType() != DOMNode::ELEMENT_NODE) {
                    continue;
                }
                ParsedRecord record;
                record.sName = ToUtf8(pNode->getNodeName());
                DOMNamedNodeMap* pAttributes = pNode->getAttributes();
                for (XMLSize_t i = 0; i < pAttributes->getLength(); ++i) {
                    DOMNode* pAttribute = pAttributes->item(i);
                    record.attributes[ToUtf8(pAttribute->getNodeName())] =
                        ToUtf8(pAttribute->getNodeValue());
                }
                record.sText = ToUtf8(pNode->getTextContent());
                records.push_back(record);
            }
        }
    }
    XMLPlatformUtils::Terminate();
    return records;
}

bool FileExists(const std::string& sPath) { return std::filesystem::exists(sPath); }

// Searches the raw bytes, so it also works on a cut file that the parser would reject.
int CountRecords(const std::string& sBytes)
{
    int nCount = 0;
    for (std::size_t n = sBytes.find("<msg "); n != std::string::npos;
         n = sBytes.find("<msg ", n + 1)) {
        ++nCount;
    }
    return nCount;
}

// The clock stands at 5 March 2004, 14:07:09.250, which is why the tests look for DayFile(5). If
// Create fails, the assertion returns before the clock is fixed, but TearDown still runs.
void DayFileTest::SetUp()
{
    ASSERT_TRUE(Create("logging"));
    CQarn_Clock::SetFixedUtc(2004, 3, 5, 14, 7, 9, 250);
}

// A derived fixture calls this last, since it removes the directory that its own clean-up may
// still need.
void DayFileTest::TearDown()
{
    CQarn_Clock::Release();
    Remove();
}

// The result is ignored, so a configuration file that does not exist is no failure.
void DayFileTest::RemoveConfig() { std::remove(m_sConfigPath.c_str()); }
