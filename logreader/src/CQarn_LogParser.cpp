// CQarn_LogParser: life, catalogue, filters, and opening a day file.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "CQarn_LogParserImpl.h"
#include "QarnPieceParse.h"
#include "QarnRecordHandler.h"
#include "QarnSplitPlan.h"
#include "QarnString.h"

using namespace xercesc;

namespace {
// A document whose memory is at least this large is given back to the system when it goes:
// the allocator would otherwise keep the freed pages of a large file for the process.
constexpr std::size_t TRIM_THRESHOLD = std::size_t{1024} * 1024;
// The largest room reserved for the strings of a document at once, in bytes; beyond it the
// arena grows as it fills.
constexpr std::size_t ARENA_RESERVE_BYTES = std::size_t{1} << 30;

// The variable that sets the workers of every parser that is not told otherwise, to look into
// a file's reading: 1 reads sequentially.
constexpr const char* WORKERS_VARIABLE = "QUORVEL_READER_WORKERS";
constexpr long MAX_WORKERS_SETTING = 1024;

// The workers that the environment asks for; 0 (automatic) when it asks for none or for
// something that is no count.
int WorkersFromEnvironment()
{
    const char* pcValue = std::getenv(WORKERS_VARIABLE);
    if (pcValue == nullptr || *pcValue < '0' || *pcValue > '9') {
        return 0;
    }
    char* pcEnd = nullptr;
    const long lValue = std::strtol(pcValue, &pcEnd, 10);
    return *pcEnd == '\0' && lValue <= MAX_WORKERS_SETTING ? static_cast<int>(lValue) : 0;
}

std::mutex& LibraryMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

struct QarnTemplate
{
    int nMsgId;
    const char* pcTemplate;
};

constexpr QarnTemplate CATALOGUE[] = {
    {QARN_PARSER_EMPTY_NAME, "The filename is empty."},
    {QARN_PARSER_NO_DOCUMENT, "Error parsing log file %s : invalid format."},
    {QARN_PARSER_PARSE_FAILED, "Error parsing log file %s : %s."},
    {QARN_PARSER_NOT_OPEN, "Parser not initialize."},
    {QARN_PARSER_WALK_FAILED, "Error getting log element : %s."},
    {QARN_PARSER_ATTRIBUTES_FAILED, "Error retreiving log element attributes : %s."},
    {QARN_PARSER_NO_ATTRIBUTE_MAP, "Error parsing log element attributes."},
    {QARN_PARSER_ATTRIBUTE_FAILED, "Error retreiving log element attribute value : %s."},
    {QARN_PARSER_MISSING_ATTRIBUTE, "Unable to find the log element attribute %s."},
    {QARN_PARSER_NO_ATTRIBUTES, "No attributes found for this log element."},
    {QARN_PARSER_NO_TIMESTAMP, "Unable to retreive timestamp from the log file %s (error %d)."},
    {QARN_PARSER_NO_DAY_FILE, "No log file found for the %d of the month."},
    {QARN_PARSER_FILE_CHANGED, "The log file %s is no longer the one read."},
};
}  // namespace

// ----------------------------------------------------------------------------------------
// The library's life and the parser's XML side

CQarn_XmlLibrary::CQarn_XmlLibrary() noexcept : m_bReady(false), m_pcFailure{}
{
    std::lock_guard<std::mutex> guard(LibraryMutex());
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, nullptr, nullptr);
        m_bReady = true;
    } catch (const XMLException& e) {
        // No transcoder exists yet: the message is written as ASCII.
        CQarn_TextConverter converter;
        converter.ConvertNoThrow(e.getMessage(), m_pcFailure, sizeof m_pcFailure);
    } catch (...) {
        QarnCopyText(m_pcFailure, sizeof m_pcFailure, "the XML library could not be initialised");
    }
}

CQarn_XmlLibrary::~CQarn_XmlLibrary()
{
    if (m_bReady) {
        std::lock_guard<std::mutex> guard(LibraryMutex());
        XMLPlatformUtils::Terminate();
    }
}

CQarn_LogParser::Impl::Impl(CQarn_LogParser& rOwner)
    : m_rOwner(rOwner),
      m_errors(m_converter),
      m_nWorkers(WorkersFromEnvironment()),
      m_nLockWaitMs(QARN_PARSER_DEFAULT_LOCK_WAIT_MS),
      m_report{0, false},
      m_bOpen(false),
      m_bStarted(false),
      m_nPosition(0),
      m_bFollowing(false)
{
}

void CQarn_LogParser::Impl::ReleaseDocument()
{
    const bool bLarge = m_document.MemoryBytes() + m_snapshot.Size() >= TRIM_THRESHOLD;
    m_bOpen = false;
    m_bStarted = false;
    m_nPosition = 0;
    m_document.Clear();
    m_snapshot.Release();
    if (bLarge) {
        static_cast<void>(::malloc_trim(0));  // says only whether memory went back
    }
}

bool CQarn_LogParser::Impl::Parse(const char* pcFileName)
{
    // The library is given only these bytes, never the name.
    m_snapshot.Read(pcFileName, QarnReadersFor(m_nWorkers), m_nLockWaitMs);
    // Before the parse: a sequential one gives the pages that it has read back as it goes.
    try {
        m_mark.Take(pcFileName, m_snapshot.Device(), m_snapshot.Inode(), m_snapshot.Bytes(),
                    m_snapshot.Size());
    } catch (const std::bad_alloc&) {
        m_mark.Clear();  // ReadAdded then asks for a full read
    }
    const std::size_t nWorkers = QarnPiecesFor(m_nWorkers, m_snapshot.Size());
    if (nWorkers > 1) {
        const QarnSplitPlan plan = QarnPlanSplit(m_snapshot.Bytes(), m_snapshot.Size(),
                                                 QarnSlicesFor(nWorkers, m_snapshot.Size()));
        m_report.nPieces = static_cast<int>(std::min(nWorkers, plan.Pieces()));
        m_report.nSlices = static_cast<int>(plan.Pieces());
        QarnWorkerTimes times;
        if (plan.Pieces() > 1 &&
            QarnParseInPieces(m_snapshot.Bytes(), plan, nWorkers, m_document, times)) {
            m_report.bSplitUsed = true;
            m_report.dSlowestWorkerSeconds = times.dSlowestSeconds;
            m_report.dMedianWorkerSeconds = times.dMedianSeconds;
            // Only the last piece can hold a zero byte (after the root's end tag); in the
            // others it is a fatal error.
            const std::size_t nLast = plan.Begin(plan.Pieces() - 1);
            if (std::memchr(m_snapshot.Bytes() + nLast, 0, m_snapshot.Size() - nLast) != nullptr) {
                m_mark.Clear();
            }
            m_snapshot.Release();
            return true;
        }
    }
    return ParseSequentially();
}

bool CQarn_LogParser::Impl::ParseSequentially()
{
    CQarn_RecordHandler handler(m_document);
    // The reader is made for each parse and gone before the document is read.
    auto pReader = std::make_unique<CQarn_SaxReader>(handler, m_errors);
    // Every unit of the strings kept comes from at least one byte of the file, and most lie
    // narrow, one byte each, so this much room is seldom outgrown; the pages that stay unused
    // are never touched. The allocation is bounded so that a file of many gigabytes is not
    // refused for it.
    m_document.Reserve(std::min(m_snapshot.Size(), ARENA_RESERVE_BYTES));
    bool bZeroByte = false;
    CQarn_SnapshotSource input(m_snapshot, bZeroByte);
    pReader->parse(input);
    pReader.reset();
    m_snapshot.Release();
    if (bZeroByte) {
        m_mark.Clear();
    }
    return handler.SawDocumentElement();
}

void CQarn_LogParser::Impl::DescribeException(char* pcText, std::size_t nSize) noexcept
{
    try {
        throw;
    } catch (const XMLException& e) {
        m_converter.ConvertNoThrow(e.getMessage(), pcText, nSize);
    } catch (const DOMException& e) {
        m_converter.ConvertNoThrow(e.getMessage(), pcText, nSize);
    } catch (const SAXException& e) {
        m_converter.ConvertNoThrow(e.getMessage(), pcText, nSize);
    } catch (const OutOfMemoryException&) {
        QarnCopyText(pcText, nSize, "out of memory");
    } catch (const std::bad_alloc&) {
        QarnCopyText(pcText, nSize, "out of memory");
    } catch (const std::exception& e) {
        QarnCopyText(pcText, nSize, e.what());  // cut to the buffer if need be
    } catch (...) {
        QarnCopyText(pcText, nSize, "unknown exception");
    }
}

// ----------------------------------------------------------------------------------------
// CQarn_LogParser

CQarn_LogParser::CQarn_LogParser() : m_pcDateFilter{}, m_lTypeFilter(0), m_pcLastFailure{}
{
    try {
        m_pImpl = std::make_unique<Impl>(*this);
    } catch (...) {
        // Out of memory: every operation then reports its failure instead.
        m_pImpl.reset();
    }
}

// The document goes before the library is terminated (Impl's member order).
CQarn_LogParser::~CQarn_LogParser() = default;

int CQarn_LogParser::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    if (pcMsgTemplate == nullptr) {
        return 0;
    }
    std::memset(pcMsgTemplate, 0, QARN_MSG_SIZE);
    for (const QarnTemplate& rEntry : CATALOGUE) {
        if (rEntry.nMsgId == nMsgId) {
            QarnCopyText(pcMsgTemplate, QARN_MSG_SIZE, rEntry.pcTemplate);  // all fit
            return 0;
        }
    }
    if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "invalid message template %ld",
                      static_cast<long>(nMsgId)) < 0) {
        pcMsgTemplate[0] = '\0';
    }
    return 0;
}

int CQarn_LogParser::Open(const char* pcFileName)
{
    // Whatever the parser held goes now, and what was said of its parse.
    if (m_pImpl != nullptr) {
        m_pImpl->ReleaseDocument();
        m_pImpl->m_report = QarnParseReport{};
        m_pImpl->m_bFollowing = false;
        m_pImpl->m_mark.Clear();
    }
    if (pcFileName == nullptr || pcFileName[0] == '\0') {
        return LogFailure("Open", QARN_FAILURE_TYPE, QARN_PARSER_EMPTY_NAME);
    }
    if (m_pImpl == nullptr) {
        return LogFailure("Open", QARN_FAILURE_TYPE, QARN_PARSER_PARSE_FAILED, pcFileName,
                          "out of memory");
    }
    Impl& r = *m_pImpl;
    if (!r.m_library.IsReady()) {
        return LogFailure("Open", QARN_FAILURE_TYPE, QARN_PARSER_PARSE_FAILED, pcFileName,
                          r.m_library.Failure());
    }
    try {
        r.m_converter.Reset();
        // For a UTF-8 target the parse leaves each record as the walk copies it.
        r.m_document.SetPacking(r.m_converter.WritesAsciiAsIs());
        r.m_errors.Clear();
        const bool bDocument = r.Parse(pcFileName);
        if (r.m_errors.HasFatalError()) {
            // The part before the fault: none of it is shown.
            r.ReleaseDocument();
            return LogFailure("Open", QARN_FAILURE_TYPE, QARN_PARSER_PARSE_FAILED, pcFileName,
                              r.m_errors.Text());
        }
        if (!bDocument) {
            r.ReleaseDocument();
            return LogFailure("Open", QARN_FAILURE_TYPE, QARN_PARSER_NO_DOCUMENT, pcFileName);
        }
        r.m_bOpen = true;
        r.m_bFollowing = true;
        return QARN_PARSER_OK;
    } catch (...) {
        char pcMessage[QARN_MSG_SIZE];
        r.DescribeException(pcMessage, sizeof pcMessage);
        r.ReleaseDocument();
        return LogFailure("Open", QARN_FAILURE_TYPE, QARN_PARSER_PARSE_FAILED, pcFileName,
                          pcMessage);
    }
}

void CQarn_LogParser::SetWorkers(int nWorkers)
{
    if (m_pImpl != nullptr) {
        m_pImpl->m_nWorkers = std::max(nWorkers, 0);
    }
}

int CQarn_LogParser::GetWorkers() const { return m_pImpl != nullptr ? m_pImpl->m_nWorkers : 0; }

void CQarn_LogParser::SetLockWait(int nMilliseconds)
{
    if (m_pImpl != nullptr) {
        m_pImpl->m_nLockWaitMs = std::max(nMilliseconds, 0);
    }
}

int CQarn_LogParser::GetLockWait() const
{
    return m_pImpl != nullptr ? m_pImpl->m_nLockWaitMs : QARN_PARSER_DEFAULT_LOCK_WAIT_MS;
}

QarnParseReport CQarn_LogParser::GetLastParse() const
{
    return m_pImpl != nullptr ? m_pImpl->m_report : QarnParseReport{};
}

int CQarn_LogParser::ReleaseDocument()
{
    if (m_pImpl != nullptr) {
        m_pImpl->ReleaseDocument();
    }
    return 0;
}

int CQarn_LogParser::SetFilter(const char* pcKey, const char* pcValue)
{
    if (pcKey == nullptr) {
        return 0;
    }
    const char* pcText = pcValue != nullptr ? pcValue : "";
    if (_stricmp(pcKey, "date") == 0) {
        // A date filter over 15 characters is cut to its first 15.
        QarnCopyText(m_pcDateFilter, sizeof m_pcDateFilter, pcText);
    }
    if (_stricmp(pcKey, "type") == 0) {
        m_lTypeFilter = QarnAtol32(pcText);
    }
    return 0;
}

int CQarn_LogParser::SetFilter(const char* pcKey, long lValue)
{
    char pcValue[QARN_LTOA_BUFFER_SIZE];  // room for any long in any radix
    _ltoa(lValue, pcValue, 10);
    return SetFilter(pcKey, pcValue);
}
