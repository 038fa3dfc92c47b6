// CQarn_DomReferenceParser: life, catalogue, filters, and opening a day file into a DOM document.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "CQarn_FileDescriptor.h"
#include "CQarn_FileLock.h"
#include "DomRefFdInputSource.h"
#include "DomRefImpl.h"
#include "QarnString.h"

using namespace xercesc;
using namespace qarn_domref;

namespace {
// DOM heap sizes: the first block, the largest block, and the largest request served from a
// block. With the library's defaults every record text over about 127 characters becomes a
// block of its own on a list that is searched whenever a text node grows, which makes the
// parse of a day file quadratic in its records; with large sub-allocations it stays linear.
// A request up to the largest sub-allocation is carved out of the current block, and a new
// block starts with a header of at most 16 bytes: the largest sub-allocation plus that header
// must fit the first block, or a long text, a long comment or an element with thousands of
// attributes writes past the block's end.
//   first block 0x4000, sub-allocation 0x10000 -> a 40 KB text overruns a 32 KB block
//   first block 0x10000, sub-allocation 0xFFF0 -> every sub-allocation fits
constexpr XMLSize_t DOM_HEAP_INITIAL_SIZE = 0x10000;
constexpr XMLSize_t DOM_HEAP_MAX_SIZE = 0x100000;
constexpr XMLSize_t DOM_BLOCK_HEADER_ROOM = 0x10;
constexpr XMLSize_t DOM_HEAP_MAX_SUB_ALLOCATION = DOM_HEAP_INITIAL_SIZE - DOM_BLOCK_HEADER_ROOM;
static_assert(DOM_HEAP_MAX_SUB_ALLOCATION + DOM_BLOCK_HEADER_ROOM <= DOM_HEAP_INITIAL_SIZE,
              "a sub-allocation must fit the first block with its header");

// A day file that is being replaced (deleted and created again) while Open waits for its lock
// is opened again, a few times at most.
constexpr int OPEN_ATTEMPTS = 4;
constexpr const char* MEMORY_SYSTEM_ID = "in-memory:day-file";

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
    {ID_EMPTY_NAME, "The filename is empty."},
    {ID_NO_DOCUMENT, "Error parsing log file %s : invalid format."},
    {ID_PARSE_FAILED, "Error parsing log file %s : %s."},
    {ID_NOT_OPEN, "Parser not initialize."},
    {ID_WALK_FAILED, "Error getting log element : %s."},
    {ID_ATTRIBUTES_FAILED, "Error retreiving log element attributes : %s."},
    {ID_NO_ATTRIBUTE_MAP, "Error parsing log element attributes."},
    {ID_ATTRIBUTE_FAILED, "Error retreiving log element attribute value : %s."},
    {ID_MISSING_ATTRIBUTE, "Unable to find the log element attribute %s."},
    {ID_NO_ATTRIBUTES, "No attributes found for this log element."},
    {ID_NO_TIMESTAMP, "Unable to retreive timestamp from the log file %s (error %d)."},
    {ID_NO_DAY_FILE, "No log file found for the %d of the month."},
};

// Whether fd still is the file that pcFileName names (it was not replaced meanwhile).
bool NamesSameFile(int fd, const char* pcFileName)
{
    struct stat stOpen = {};
    struct stat stNamed = {};
    return ::fstat(fd, &stOpen) == 0 && ::stat(pcFileName, &stNamed) == 0 &&
           stOpen.st_dev == stNamed.st_dev && stOpen.st_ino == stNamed.st_ino;
}
}  // namespace

// ----------------------------------------------------------------------------------------
// The library's life and the parser's XML side

CXmlLibrary::CXmlLibrary() noexcept : m_bReady(false), m_pcFailure{}
{
    std::lock_guard<std::mutex> guard(LibraryMutex());
    try {
        XMLPlatformUtils::Initialize(DOM_HEAP_INITIAL_SIZE, DOM_HEAP_MAX_SIZE,
                                     DOM_HEAP_MAX_SUB_ALLOCATION, XMLUni::fgXercescDefaultLocale,
                                     nullptr, nullptr, nullptr);
        m_bReady = true;
    } catch (const XMLException& e) {
        // No transcoder exists yet: the message is written as ASCII.
        CTextConverter converter;
        converter.ConvertNoThrow(e.getMessage(), m_pcFailure, sizeof m_pcFailure);
    } catch (...) {
        CopyText(m_pcFailure, sizeof m_pcFailure, "the XML library could not be initialised");
    }
}

CXmlLibrary::~CXmlLibrary()
{
    if (m_bReady) {
        std::lock_guard<std::mutex> guard(LibraryMutex());
        XMLPlatformUtils::Terminate();
    }
}

CQarn_DomReferenceParser::Impl::Impl(CQarn_DomReferenceParser& rOwner)
    : m_rOwner(rOwner),
      m_errors(m_converter),
      m_pDocument(nullptr),
      m_pPosition(nullptr),
      m_pwJoined{}
{
}

CQarn_DomReferenceParser::Impl::~Impl() { ReleaseBuilder(); }

void CQarn_DomReferenceParser::Impl::ReleaseBuilder()
{
    m_pDocument = nullptr;
    m_pPosition = nullptr;
    m_pBuilder.reset();
}

DOMDocument* CQarn_DomReferenceParser::Impl::Parse(const char* pcFileName)
{
    for (int nAttempt = 1; nAttempt <= OPEN_ATTEMPTS; ++nAttempt) {
        // A name is a path, whatever it looks like: the library never resolves it.
        CQarn_FileDescriptor file(::open(pcFileName, O_RDONLY | O_CLOEXEC));
        if (file.Get() < 0) {
            throw std::runtime_error(std::string("unable to open primary document entity '") +
                                     pcFileName + "': " + std::strerror(errno));
        }
        // The writer holds an exclusive lock for each insertion: waiting for a shared one
        // means never reading a half-inserted record. Without the lock (a file system that
        // refuses it) the parse goes on; a torn record then only makes the file refused.
        CQarn_FileLock lock(file.Get(), CQarn_FileLock::SHARED);
        if (nAttempt < OPEN_ATTEMPTS && !NamesSameFile(file.Get(), pcFileName)) {
            continue;  // replaced while we waited: take the new file
        }
        // A directory opens for reading but has no bytes to give, and the library's own
        // failure on it leaks: refuse it here, as the library would.
        struct stat st = {};
        if (::fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
            throw std::system_error(EISDIR, std::generic_category());
        }
        // The wrapper adopts the source (true) and deletes it.
        // The system id that the reader gives its memory input: it shows in the library's
        // messages, and it resolves to nothing.
        Wrapper4InputSource input(new CFdInputSource(file.Get(), MEMORY_SYSTEM_ID), true,
                                  XMLPlatformUtils::fgMemoryManager);
        return m_pBuilder->parse(&input);
    }
    return nullptr;  // not reached: the last attempt parses whatever it opened
}

void CQarn_DomReferenceParser::Impl::DescribeException(char* pcText, std::size_t nSize) noexcept
{
    try {
        throw;
    } catch (const XMLException& e) {
        m_converter.ConvertNoThrow(e.getMessage(), pcText, nSize);
    } catch (const DOMException& e) {
        m_converter.ConvertNoThrow(e.getMessage(), pcText, nSize);
    } catch (const OutOfMemoryException&) {
        CopyText(pcText, nSize, "out of memory");
    } catch (const std::bad_alloc&) {
        CopyText(pcText, nSize, "out of memory");
    } catch (const std::exception& e) {
        CopyText(pcText, nSize, e.what());  // cut to the buffer if need be
    } catch (...) {
        CopyText(pcText, nSize, "unknown exception");
    }
}

// ----------------------------------------------------------------------------------------
// CQarn_DomReferenceParser

CQarn_DomReferenceParser::CQarn_DomReferenceParser() : m_pcDateFilter{}, m_lTypeFilter(0)
{
    try {
        m_pImpl = std::make_unique<Impl>(*this);
    } catch (...) {
        // Out of memory: every operation then reports its failure instead.
        m_pImpl.reset();
    }
}

// The builder and its documents go before the library is terminated (Impl's member order).
CQarn_DomReferenceParser::~CQarn_DomReferenceParser() = default;

int CQarn_DomReferenceParser::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    if (pcMsgTemplate == nullptr) {
        return 0;
    }
    std::memset(pcMsgTemplate, 0, QARN_MSG_SIZE);
    for (const QarnTemplate& rEntry : CATALOGUE) {
        if (rEntry.nMsgId == nMsgId) {
            CopyText(pcMsgTemplate, QARN_MSG_SIZE, rEntry.pcTemplate);  // all fit
            return 0;
        }
    }
    if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "invalid message template %ld",
                      static_cast<long>(nMsgId)) < 0) {
        pcMsgTemplate[0] = '\0';
    }
    return 0;
}

int CQarn_DomReferenceParser::Open(const char* pcFileName)
{
    // A builder that a failed Open left behind goes now, with whatever it parsed.
    if (m_pImpl != nullptr) {
        m_pImpl->ReleaseBuilder();
    }
    if (pcFileName == nullptr || pcFileName[0] == '\0') {
        return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_EMPTY_NAME);
    }
    if (m_pImpl == nullptr) {
        return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_PARSE_FAILED, pcFileName,
                   "out of memory");
    }
    Impl& r = *m_pImpl;
    if (!r.m_library.IsReady()) {
        return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_PARSE_FAILED, pcFileName,
                   r.m_library.Failure());
    }
    try {
        r.m_converter.Reset();
        r.m_errors.Clear();
        DOMImplementation* pImplementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        if (pImplementation == nullptr) {
            return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_PARSE_FAILED, pcFileName,
                       "no DOM implementation with load and save");
        }
        r.m_pBuilder.reset(static_cast<DOMImplementationLS*>(pImplementation)
                               ->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr,
                                                XMLPlatformUtils::fgMemoryManager, nullptr));
        DOMConfiguration* pConfig = r.m_pBuilder->getDomConfig();
        // Day files never carry a document type declaration. Refusing one keeps a file from
        // elsewhere from pulling in local files or URLs as entities, from expanding nested
        // entities without end, and away from the library's faults in DTD handling.
        pConfig->setParameter(XMLUni::fgDOMDisallowDoctype, true);
        pConfig->setParameter(XMLUni::fgDOMErrorHandler,
                              static_cast<DOMErrorHandler*>(&r.m_errors));

        DOMDocument* pDocument = r.Parse(pcFileName);
        if (r.m_errors.HasFatalError()) {
            // The library keeps the part before the fault: none of it is shown.
            r.m_pBuilder->resetDocumentPool();
            return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_PARSE_FAILED, pcFileName,
                       r.m_errors.Text());
        }
        if (pDocument == nullptr) {
            return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_NO_DOCUMENT, pcFileName);
        }
        r.m_pDocument = pDocument;
        return 0;
    } catch (...) {
        r.m_pDocument = nullptr;
        r.m_pPosition = nullptr;
        char pcMessage[QARN_MSG_SIZE];
        r.DescribeException(pcMessage, sizeof pcMessage);
        return Log(PARSER_CLASS, "Open", FAILURE_TYPE, ID_PARSE_FAILED, pcFileName, pcMessage);
    }
}

int CQarn_DomReferenceParser::ReleaseDocument()
{
    if (m_pImpl != nullptr) {
        m_pImpl->ReleaseBuilder();
    }
    return 0;
}

int CQarn_DomReferenceParser::SetFilter(const char* pcKey, const char* pcValue)
{
    if (pcKey == nullptr) {
        return 0;
    }
    const char* pcText = pcValue != nullptr ? pcValue : "";
    if (_stricmp(pcKey, "date") == 0) {
        // A date filter over 15 characters is cut to its first 15.
        CopyText(m_pcDateFilter, sizeof m_pcDateFilter, pcText);
    }
    if (_stricmp(pcKey, "type") == 0) {
        m_lTypeFilter = Atol32(pcText);
    }
    return 0;
}

int CQarn_DomReferenceParser::SetFilter(const char* pcKey, long lValue)
{
    char pcValue[34];  // what _ltoa needs for any radix
    _ltoa(lValue, pcValue, 10);
    return SetFilter(pcKey, pcValue);
}
