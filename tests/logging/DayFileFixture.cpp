// Fixture and helpers shared by the writing half's tests.
#include "DayFileFixture.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "QarnPath.h"

using namespace xercesc;

namespace {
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

std::vector<ParsedRecord> ParseDayFile(const std::string& sPath)
{
    std::vector<ParsedRecord> records;
    XMLPlatformUtils::Initialize();
    {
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

std::string ReadBytes(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sBytes;
    ASSERT_TRUE(out.good()) << sPath;
}

bool FileExists(const std::string& sPath) { return std::filesystem::exists(sPath); }

int CountRecords(const std::string& sBytes)
{
    int nCount = 0;
    for (std::size_t n = sBytes.find("<msg "); n != std::string::npos;
         n = sBytes.find("<msg ", n + 1)) {
        ++nCount;
    }
    return nCount;
}

std::string OnDisk(const std::string& sText)
{
    std::string sDisk;
    for (char c : sText) {
        if (c == '\n') {
            sDisk += '\r';
        }
        sDisk += c;
    }
    return sDisk;
}

void DayFileTest::SetUp()
{
    char pcTemplate[] = "/tmp/qarn-logging-XXXXXX";
    ASSERT_NE(mkdtemp(pcTemplate), nullptr);
    m_sDirectory = pcTemplate;
    const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_sName = std::string("t-") + pInfo->name() + "-" + std::to_string(getpid());
    for (char& c : m_sName) {
        if (c == '/') {
            c = '_';
        }
    }
    char pcExe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, pcExe, MAX_PATH), 0u);
    PathRemoveFileSpecA(pcExe);
    m_sConfigPath = std::string(pcExe) + "/" + m_sName + ".config";
    ASSERT_EQ(theLogWriter.SetDirectory(m_sDirectory.c_str()), 0);
    ASSERT_EQ(theLogWriter.SetName(m_sName.c_str()), 0);
    CQarn_Clock::SetFixedUtc(2004, 3, 5, 14, 7, 9, 250);
}

void DayFileTest::TearDown()
{
    CQarn_Clock::Release();
    RemoveConfig();
    theLogWriter.SetDirectory("");
    theLogWriter.SetName("");
    std::error_code ec;
    std::filesystem::remove_all(m_sDirectory, ec);
}

std::string DayFileTest::DayFile(int nDay, bool bDebug) const
{
    char pcDay[8];
    std::snprintf(pcDay, sizeof pcDay, "%02d", nDay);
    return m_sDirectory + "/" + m_sName + "-" + pcDay + (bDebug ? "-d" : "") + ".xml";
}

void DayFileTest::SetDebugLevel(int nLevel)
{
    WriteBytes(m_sConfigPath, "[General]\ndebug level=" + std::to_string(nLevel) + "\n");
}

void DayFileTest::RemoveConfig() { std::remove(m_sConfigPath.c_str()); }
