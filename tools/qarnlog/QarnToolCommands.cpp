// qarnlog's commands on the log parser: list, follow and find.
#include "QarnToolCommands.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "CQarn_LogWriter.h"
#include "QarnDayFile.h"
#include "QarnFileWatch.h"
#include "QarnToolOutput.h"

#ifndef QARN_VERSION
#define QARN_VERSION "unknown"
#endif

namespace {
// The parser's ids for elements that are not records (missing attributes and the like).
constexpr int FIRST_ELEMENT_FAILURE = 1005;
constexpr int LAST_ELEMENT_FAILURE = 1009;
// What Find gives for a day without a file of the current month, and for an unreadable status.
constexpr int NO_DAY_FILE = -1000;
constexpr int NO_TIMESTAMP = 1010;
// A file replaced while it was read is read again, a few times at most.
constexpr int READ_ATTEMPTS = 3;
constexpr long MIN_COLUMNS = 20;
constexpr long MAX_COLUMNS = 100000;
// JSON texts are UTF-8: the parser converts into the code set of this locale.
constexpr const char* UTF8_LOCALE = "C.UTF-8";
constexpr const char* SCRATCH_NAME = "qarnlog";

void Print(std::FILE* pFile, const std::string& sText)
{
    // A reader that went away (a closed pipe) ends the program through SIGPIPE; a full disk
    // leaves nothing better to do than go on.
    static_cast<void>(std::fwrite(sText.data(), 1, sText.size(), pFile));
}

// fprintf whose failure is not looked at, for the same reason.
__attribute__((format(printf, 2, 3))) void PrintF(std::FILE* pFile, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    static_cast<void>(std::vfprintf(pFile, pcFormat, args));
    va_end(args);
}

void Flush(std::FILE* pFile) { static_cast<void>(std::fflush(pFile)); }

// The identity of the file at a path, to tell a replaced day file from the one read before.
// The inode alone does not do: the writer deletes last month's file and creates the new one at
// once, and the file system may hand the freed inode number to it. The birth time tells them
// apart where the file system keeps one; elsewhere the directory's events do (see Follow).
struct CFileIdentity
{
    dev_t nDevice = 0;
    ino_t nInode = 0;
    long long llBirthSeconds = 0;
    long lBirthNanoseconds = 0;
    bool bBirthKnown = false;
    bool bKnown = false;

    bool operator==(const CFileIdentity& r) const
    {
        return bKnown == r.bKnown && nDevice == r.nDevice && nInode == r.nInode &&
               bBirthKnown == r.bBirthKnown && llBirthSeconds == r.llBirthSeconds &&
               lBirthNanoseconds == r.lBirthNanoseconds;
    }
    bool operator!=(const CFileIdentity& r) const { return !(*this == r); }
};

CFileIdentity IdentityOf(const std::string& sPath)
{
    CFileIdentity identity;
    struct statx stx = {};
    if (::statx(AT_FDCWD, sPath.c_str(), 0, STATX_INO | STATX_BTIME, &stx) == 0) {
        identity.nDevice = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        identity.nInode = stx.stx_ino;
        identity.bBirthKnown = (stx.stx_mask & STATX_BTIME) != 0;
        if (identity.bBirthKnown) {
            identity.llBirthSeconds = stx.stx_btime.tv_sec;
            identity.lBirthNanoseconds = static_cast<long>(stx.stx_btime.tv_nsec);
        }
        identity.bKnown = true;
    }
    return identity;
}

// Why a file cannot be read at all, before the parser is asked: the system's reason, or
// empty when it is a regular file that can be opened for reading. ("" is the parser's to
// refuse, with its own id.)
std::string UnreadableReason(const std::string& sPath)
{
    if (sPath.empty()) {
        return "";
    }
    const int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat st = {};
    std::string sReason;
    if (::fstat(fd, &st) != 0) {
        sReason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        sReason = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        sReason = "not a regular file";
    }
    static_cast<void>(::close(fd));  // opened for reading only
    return sReason;
}

// Removes the scratch directory of QarnOpenFailureText with the day files in it.
void RemoveScratch(const std::string& sDirectory)
{
    if (DIR* pDir = ::opendir(sDirectory.c_str())) {
        while (const struct dirent* pEntry = ::readdir(pDir)) {
            if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0) {
                static_cast<void>(::unlink((sDirectory + "/" + pEntry->d_name).c_str()));
            }
        }
        static_cast<void>(::closedir(pDir));
    }
    static_cast<void>(::rmdir(sDirectory.c_str()));
}

// The state of one "list" run: what has been printed and counted so far.
class CListRun
{
public:
    CListRun(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
        : m_rOptions(rOptions),
          m_pOut(pOut),
          m_pErr(pErr),
          m_lTypeFilter(QarnToolFilterWord(rOptions)),
          m_table(QarnOutputWidth(pOut)),
          m_nPrinted(0),
          m_bRecreated(false)
    {
    }

    int Run();

private:
    // The whole file, read again should it be replaced meanwhile; notes its identity.
    CQarn_ReadOutcome ReadWholeFile(std::vector<CQarn_ToolRecord>& rRecords);
    // The heading, the records in the order asked for, the status line.
    void PrintFirstRecords(const std::vector<CQarn_ToolRecord>& records);
    int ReportOpenFailure(int nOpen);
    bool IsNotADayFile(const CQarn_ReadOutcome& rOutcome);
    void PrintRecord(const CQarn_ToolRecord& rRecord);
    int Follow(CQarn_FileWatch& rWatch);
    // Prints the records beyond those printed, or all of a new file's.
    void ReadNewRecords();

    const CQarn_ToolOptions& m_rOptions;
    std::FILE* m_pOut;
    std::FILE* m_pErr;
    int m_lTypeFilter;
    CQarn_ToolParser m_parser;
    CQarn_RecordTable m_table;
    CQarn_RecordTally m_tally;
    std::size_t m_nPrinted;  // records of the file at m_identity already printed
    CFileIdentity m_identity;
    bool m_bRecreated;  // the directory saw the file's name come anew since the last reading
};

int CListRun::ReportOpenFailure(int nOpen)
{
    PrintF(m_pErr, "Error opening log file (error %d)\n", nOpen);
    const char* pcFile = m_rOptions.sFile.c_str();
    if (m_rOptions.sFile.empty()) {
        PrintF(m_pErr, "qarnlog: the file name is empty\n");
    } else {
        const std::string sWhy = QarnOpenFailureText(m_rOptions.sFile);
        PrintF(m_pErr, "qarnlog: %s is not a day file: %s\n", pcFile,
               sWhy.empty() ? "it is not a well-formed XML document" : sWhy.c_str());
    }
    return QARN_EXIT_FAILURE;
}

// A document whose elements were all passed over, none of them a record: not a day file. With
// filters, the records they hid count too, so the file is read once more without them.
bool CListRun::IsNotADayFile(const CQarn_ReadOutcome& rOutcome)
{
    if (rOutcome.nPassedOver == 0 || rOutcome.nRecords > 0) {
        return false;
    }
    if (m_lTypeFilter == 0 && m_rOptions.sDate.empty()) {
        return true;
    }
    const CQarn_ReadOutcome all =
        QarnReadDayFile(m_parser, m_rOptions.sFile, 0, "", 0, [](const LogElement&) {});
    return all.nOpen == 0 && all.nRecords == 0;
}

void CListRun::PrintRecord(const CQarn_ToolRecord& rRecord)
{
    m_tally.Add(rRecord.nCategory);
    if (m_rOptions.bJson) {
        Print(m_pOut, QarnJsonRecord(rRecord) + "\n");
    } else {
        Print(m_pOut, m_table.Rows(rRecord));
    }
}

int CListRun::Run()
{
    if (m_rOptions.bJson && std::setlocale(LC_CTYPE, UTF8_LOCALE) == nullptr) {
        PrintF(m_pErr, "qarnlog: the locale %s is missing: texts keep the locale's code set\n",
               UTF8_LOCALE);
    }
    // A file that cannot be read at all is the system's failure, told as such; the parser
    // judges the rest.
    const std::string sUnreadable = UnreadableReason(m_rOptions.sFile);
    if (!sUnreadable.empty()) {
        PrintF(m_pErr, "qarnlog: %s: %s\n", m_rOptions.sFile.c_str(), sUnreadable.c_str());
        return QARN_EXIT_FAILURE;
    }
    // Watching starts before the first reading, so that no record written meanwhile is missed.
    std::unique_ptr<CQarn_FileWatch> pWatch;
    if (m_rOptions.bFollow) {
        pWatch = std::make_unique<CQarn_FileWatch>();
        const int nWatch = pWatch->Start(m_rOptions.sFile);
        if (nWatch != 0) {
            PrintF(m_pErr, "qarnlog: %s cannot be watched: %s\n", m_rOptions.sFile.c_str(),
                   std::strerror(nWatch));
            return QARN_EXIT_FAILURE;
        }
    }

    std::vector<CQarn_ToolRecord> records;
    const CQarn_ReadOutcome outcome = ReadWholeFile(records);
    if (outcome.nOpen != 0) {
        return ReportOpenFailure(outcome.nOpen);
    }
    if (IsNotADayFile(outcome)) {
        PrintF(m_pErr, "qarnlog: %s is not a day file: none of its %zu elements is a log record\n",
               m_rOptions.sFile.c_str(), outcome.nPassedOver);
        return QARN_EXIT_FAILURE;
    }

    if (pWatch) {
        // From here on an interruption ends the following with the counts, not the process.
        const int nSignals = pWatch->CatchStopSignals();
        if (nSignals != 0) {
            PrintF(m_pErr, "qarnlog: cannot wait for signals: %s\n", std::strerror(nSignals));
            return QARN_EXIT_FAILURE;
        }
    }
    PrintFirstRecords(records);
    records = std::vector<CQarn_ToolRecord>();  // what follows needs them no more
    if (outcome.nEnd > 0) {
        PrintF(m_pErr, "Error getting log element (error %d)\n", outcome.nEnd);
        return QARN_EXIT_FAILURE;
    }
    if (outcome.nPassedOver > 0) {
        PrintF(m_pErr, "qarnlog: %s: %zu elements that are not log records were passed over\n",
               m_rOptions.sFile.c_str(), outcome.nPassedOver);
    }
    return pWatch ? Follow(*pWatch) : QARN_EXIT_OK;
}

CQarn_ReadOutcome CListRun::ReadWholeFile(std::vector<CQarn_ToolRecord>& rRecords)
{
    CQarn_ReadOutcome outcome;
    for (int nAttempt = 0; nAttempt < READ_ATTEMPTS; ++nAttempt) {
        rRecords.clear();
        m_identity = IdentityOf(m_rOptions.sFile);
        outcome = QarnReadDayFile(
            m_parser, m_rOptions.sFile, m_lTypeFilter, m_rOptions.sDate, 0,
            [&rRecords](const LogElement& st) { rRecords.push_back(QarnToolRecordOf(st)); });
        if (IdentityOf(m_rOptions.sFile) == m_identity) {
            break;  // else replaced while it was read: read the new one
        }
    }
    return outcome;
}

void CListRun::PrintFirstRecords(const std::vector<CQarn_ToolRecord>& records)
{
    if (!m_rOptions.bJson) {
        for (const CQarn_ToolRecord& rRecord : records) {
            m_table.Measure(rRecord);
        }
        m_table.SetOpenEnded(m_rOptions.bFollow);
        if (!records.empty() || m_rOptions.bFollow) {
            Print(m_pOut, m_table.Heading());
        }
    }
    // Records come oldest first; the viewer puts each new one at the top unless asked not to.
    if (m_rOptions.bOldestFirst) {
        for (const CQarn_ToolRecord& rRecord : records) {
            PrintRecord(rRecord);
        }
    } else {
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            PrintRecord(*it);
        }
    }
    m_nPrinted = records.size();
    if (!m_rOptions.bJson) {
        Print(m_pOut, m_tally.StatusLine() + "\n");
    }
    Flush(m_pOut);
}

void CListRun::ReadNewRecords()
{
    for (int nAttempt = 0; nAttempt < READ_ATTEMPTS; ++nAttempt) {
        const CFileIdentity identity = IdentityOf(m_rOptions.sFile);
        if (!identity.bKnown) {
            return;  // gone for now: its directory tells when it is back
        }
        // A new file (the writer replaced last month's) is printed from its first record.
        const bool bSameFile = identity == m_identity && !(m_bRecreated && !identity.bBirthKnown);
        const std::size_t nSkip = bSameFile ? m_nPrinted : 0;
        std::vector<CQarn_ToolRecord> fresh;
        const CQarn_ReadOutcome outcome = QarnReadDayFile(
            m_parser, m_rOptions.sFile, m_lTypeFilter, m_rOptions.sDate, nSkip,
            [&fresh](const LogElement& st) { fresh.push_back(QarnToolRecordOf(st)); });
        if (IdentityOf(m_rOptions.sFile) != identity) {
            continue;  // replaced while it was read: read the new one
        }
        if (outcome.nOpen != 0) {
            return;  // caught between creation and its first record: the next change serves
        }
        for (const CQarn_ToolRecord& rRecord : fresh) {
            PrintRecord(rRecord);
        }
        Flush(m_pOut);
        m_identity = identity;
        m_bRecreated = false;
        m_nPrinted = outcome.nRecords;  // fewer than before if the file was cut
        if (outcome.nEnd > 0) {
            PrintF(m_pErr, "Error getting log element (error %d)\n", outcome.nEnd);
        }
        return;
    }
}

int CListRun::Follow(CQarn_FileWatch& rWatch)
{
    while (true) {
        switch (rWatch.Wait()) {
            case CQarn_FileWatch::CHANGED:
                m_bRecreated = rWatch.TakeRecreated() || m_bRecreated;
                ReadNewRecords();
                break;
            case CQarn_FileWatch::STOPPED:
                if (!m_rOptions.bJson) {
                    Print(m_pOut, m_tally.StatusLine() + "\n");
                }
                Flush(m_pOut);
                return QARN_EXIT_OK;
            case CQarn_FileWatch::FAILED:
                PrintF(m_pErr, "qarnlog: waiting for %s failed: %s\n", m_rOptions.sFile.c_str(),
                       std::strerror(rWatch.Error()));
                return QARN_EXIT_FAILURE;
        }
    }
}
}  // namespace

int CQarn_ToolParser::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    if (nMsgId >= FIRST_ELEMENT_FAILURE && nMsgId <= LAST_ELEMENT_FAILURE) {
        ++m_nPassedOver;
    }
    return CQarn_LogParser::GetMessageTemplate(nMsgId, pcMsgTemplate);
}

CQarn_ReadOutcome QarnReadDayFile(CQarn_ToolParser& rParser, const std::string& sFile,
                                  int lTypeFilter, const std::string& sDateFilter,
                                  std::size_t nSkip,
                                  const std::function<void(const LogElement&)>& rOnRecord)
{
    CQarn_ReadOutcome outcome;
    rParser.ResetPassedOver();
    rParser.SetFilter("date", sDateFilter.c_str());
    rParser.SetFilter("type", static_cast<long>(lTypeFilter));
    outcome.nOpen = rParser.Open(sFile.c_str());
    if (outcome.nOpen != 0) {
        rParser.ReleaseDocument();  // what a failed Open may have left
        return outcome;
    }
    // One record buffer for the whole file: a LogElement is over 4 KB.
    auto pElement = std::make_unique<LogElement>();
    while ((outcome.nEnd = rParser.GetLogElement(*pElement)) == 0) {
        if (outcome.nRecords >= nSkip) {
            rOnRecord(*pElement);
        }
        ++outcome.nRecords;
    }
    rParser.ReleaseDocument();
    outcome.nPassedOver = rParser.PassedOver();
    return outcome;
}

std::string QarnOpenFailureText(const std::string& sFile)
{
    const char* pcTemp = std::getenv("TMPDIR");
    std::string sTemplate =
        std::string(pcTemp != nullptr && *pcTemp != '\0' ? pcTemp : "/tmp") + "/qarnlog-XXXXXX";
    std::vector<char> pcDirectory(sTemplate.begin(), sTemplate.end());
    pcDirectory.push_back('\0');
    if (::mkdtemp(pcDirectory.data()) == nullptr) {
        return "";
    }
    const std::string sDirectory = pcDirectory.data();
    std::string sText;
    // The parser logs the failure with the customer bit, so it lands in the customer file.
    if (theLogWriter.SetDirectory(sDirectory.c_str()) == 0 &&
        theLogWriter.SetName(SCRATCH_NAME) == 0) {
        {
            CQarn_LogParser failing;
            failing.Open(sFile.c_str());
        }
        const std::string sLogFile = theLogWriter.GetPath();
        theLogWriter.SetDirectory("");  // nothing else goes there
        CQarn_LogParser reader;
        if (!sLogFile.empty() && reader.Open(sLogFile.c_str()) == 0) {
            auto pElement = std::make_unique<LogElement>();
            while (reader.GetLogElement(*pElement) == 0) {
                sText = pElement->pcText;
            }
        }
        reader.ReleaseDocument();
    }
    theLogWriter.SetDirectory("");
    RemoveScratch(sDirectory);
    return sText;
}

std::size_t QarnOutputWidth(std::FILE* pFile)
{
    if (const char* pcColumns = std::getenv("COLUMNS")) {
        char* pcEnd = nullptr;
        const long lColumns = std::strtol(pcColumns, &pcEnd, 10);
        if (pcEnd != pcColumns && *pcEnd == '\0' && lColumns >= MIN_COLUMNS &&
            lColumns <= MAX_COLUMNS) {
            return static_cast<std::size_t>(lColumns);
        }
    }
    winsize stSize = {};
    const int fd = fileno(pFile);
    if (fd >= 0 && ::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &stSize) == 0 &&
        stSize.ws_col >= MIN_COLUMNS) {
        return stSize.ws_col;
    }
    return 0;
}

int QarnRunList(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
{
    CListRun run(rOptions, pOut, pErr);
    return run.Run();
}

int QarnRunFind(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
{
    CQarn_LogParser parser;
    char pcPath[QARN_PATH_SIZE] = {};
    const int nResult =
        parser.Find(rOptions.sDirectory.c_str(), rOptions.sName.c_str(),
                    static_cast<short>(rOptions.nDay), pcPath, rOptions.bDebug ? 1 : 0);
    if (nResult == 0) {
        PrintF(pOut, "%s\n", pcPath);
        return QARN_EXIT_OK;
    }
    // The path that was looked for, composed as Find composes it.
    char pcSought[2 * QARN_PATH_SIZE];
    const int nLength =
        std::snprintf(pcSought, sizeof pcSought, QARN_DAY_FILE_FORMAT, rOptions.sDirectory.c_str(),
                      rOptions.sName.c_str(), rOptions.nDay,
                      rOptions.bDebug ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= sizeof pcSought) {
        static_cast<void>(std::snprintf(pcSought, sizeof pcSought, "%s", "(a path too long)"));
    }
    PrintF(pErr, "Error finding log file (error %d)\n", nResult);
    if (nResult == NO_DAY_FILE) {
        struct stat st = {};
        if (::stat(pcSought, &st) == 0) {
            PrintF(pErr,
                   "qarnlog: %s holds the records of an earlier month, not of day %d "
                   "of this one\n",
                   pcSought, rOptions.nDay);
        } else {
            PrintF(pErr, "qarnlog: no day file for day %d: %s does not exist\n", rOptions.nDay,
                   pcSought);
        }
    } else if (nResult == NO_TIMESTAMP) {
        PrintF(pErr, "qarnlog: the creation time of %s cannot be read\n", pcSought);
    }
    return QARN_EXIT_FAILURE;
}

void QarnSetToolLocale()
{
    // An unknown locale in the environment leaves the C locale, handled as below.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    const char* pcCodeSet = nl_langinfo(CODESET);
    if (pcCodeSet != nullptr && std::strcmp(pcCodeSet, "ANSI_X3.4-1968") == 0) {
        static_cast<void>(std::setlocale(LC_CTYPE, UTF8_LOCALE));  // else ASCII stays
    }
}

int QarnToolMain(int argc, const char* const* argv, std::FILE* pOut, std::FILE* pErr)
{
    CQarn_ToolOptions options;
    std::string sError;
    if (argc <= 1) {
        QarnPrintToolUsage(pErr);
        return QARN_EXIT_USAGE;
    }
    if (QarnParseToolOptions(argc - 1, argv + 1, options, sError) != QARN_EXIT_OK) {
        PrintF(pErr, "qarnlog: %s\nTry 'qarnlog --help'.\n", sError.c_str());
        return QARN_EXIT_USAGE;
    }
    switch (options.eCommand) {
        case QarnToolCommand::HELP:
            QarnPrintToolUsage(pOut);
            return QARN_EXIT_OK;
        case QarnToolCommand::VERSION:
            PrintF(pOut, "qarnlog %s\n", QARN_VERSION);
            return QARN_EXIT_OK;
        case QarnToolCommand::LIST:
            return QarnRunList(options, pOut, pErr);
        case QarnToolCommand::FIND:
            return QarnRunFind(options, pOut, pErr);
        case QarnToolCommand::NONE:
            break;
    }
    QarnPrintToolUsage(pErr);
    return QARN_EXIT_USAGE;
}
