// CQarn_DayMerge: the k-way merge of several parsers' records by timestamp, with the copies
// of one record in two files paired; and the parts of a day file's name.
#include "CQarn_DayMerge.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "CQarn_LogParser.h"

namespace {
constexpr std::size_t TIMESTAMP_LENGTH = 23;  // "DD/MM/YYYY hh:mm:ss.mmm"

// The decimal value of nDigits digits at pc, or -1 if one of them is not a digit.
long Digits(const char* pc, int nDigits)
{
    long lValue = 0;
    for (int i = 0; i < nDigits; ++i) {
        if (pc[i] < '0' || pc[i] > '9') {
            return -1;
        }
        lValue = lValue * 10 + (pc[i] - '0');
    }
    return lValue;
}

// About a second in the keys of QarnTimeStampKey, whose last three digits are milliseconds.
constexpr std::uint64_t DISORDER_KEYS = 1000;

// Every field that makes two records the same record.
bool SameRecord(const LogElement& st1, const LogElement& st2)
{
    return st1.lId == st2.lId && st1.lThreadId == st2.lThreadId && st1.lType == st2.lType &&
           std::strcmp(st1.pcTimeStamp, st2.pcTimeStamp) == 0 &&
           std::strcmp(st1.pcClass, st2.pcClass) == 0 &&
           std::strcmp(st1.pcMethod, st2.pcMethod) == 0 && std::strcmp(st1.pcText, st2.pcText) == 0;
}

// Copies pcText into a field of nSize bytes; false if it does not fit.
bool CopyField(char* pcField, std::size_t nSize, const char* pcText, std::size_t nLength)
{
    if (nLength >= nSize) {
        return false;
    }
    std::memcpy(pcField, pcText, nLength);
    pcField[nLength] = '\0';
    return true;
}
}  // namespace

std::uint64_t QarnTimeStampKey(const char* pcTimeStamp)
{
    if (pcTimeStamp == nullptr || strnlen(pcTimeStamp, TIMESTAMP_LENGTH + 1) != TIMESTAMP_LENGTH) {
        return 0;
    }
    const char* pc = pcTimeStamp;
    if (pc[2] != '/' || pc[5] != '/' || pc[10] != ' ' || pc[13] != ':' || pc[16] != ':' ||
        pc[19] != '.') {
        return 0;
    }
    const long lDay = Digits(pc, 2);
    const long lMonth = Digits(pc + 3, 2);
    const long lYear = Digits(pc + 6, 4);
    const long lHour = Digits(pc + 11, 2);
    const long lMinute = Digits(pc + 14, 2);
    const long lSecond = Digits(pc + 17, 2);
    const long lMillisecond = Digits(pc + 20, 3);
    if (lDay < 1 || lDay > 31 || lMonth < 1 || lMonth > 12 || lYear < 0 || lHour < 0 ||
        lHour > 23 || lMinute < 0 || lMinute > 59 || lSecond < 0 || lSecond > 60 ||
        lMillisecond < 0) {
        return 0;
    }
    // Year, month, day, hour, minute, second, millisecond as the digits of one number: at most
    // 99991231235960999, well within 64 bits. One more, so that 0 stays for the unreadable.
    std::uint64_t ullKey = static_cast<std::uint64_t>(lYear);
    ullKey = ullKey * 100 + static_cast<std::uint64_t>(lMonth);
    ullKey = ullKey * 100 + static_cast<std::uint64_t>(lDay);
    ullKey = ullKey * 100 + static_cast<std::uint64_t>(lHour);
    ullKey = ullKey * 100 + static_cast<std::uint64_t>(lMinute);
    ullKey = ullKey * 100 + static_cast<std::uint64_t>(lSecond);
    ullKey = ullKey * 1000 + static_cast<std::uint64_t>(lMillisecond);
    return ullKey + 1;
}

int QarnParseDayFilePath(const char* pcPath, QarnDayFilePath& rst)
{
    std::memset(&rst, 0, sizeof rst);
    if (pcPath == nullptr) {
        return EINVAL;
    }
    const std::size_t nPath = std::strlen(pcPath);
    const char* pcSlash = std::strrchr(pcPath, '/');
    const std::size_t nDirectory = pcSlash == nullptr ? 0 : (pcSlash - pcPath) + 1;
    const char* pcFile = pcPath + nDirectory;
    std::size_t nFile = nPath - nDirectory;

    constexpr const char* EXTENSION = ".xml";
    constexpr std::size_t EXTENSION_LENGTH = 4;
    const std::size_t nSuffix = std::strlen(QARN_DEBUG_SUFFIX);
    if (nFile < EXTENSION_LENGTH ||
        std::strcmp(pcFile + nFile - EXTENSION_LENGTH, EXTENSION) != 0) {
        return EINVAL;
    }
    nFile -= EXTENSION_LENGTH;  // "<name>-DD" or "<name>-DD-d"
    bool bDebug = false;
    // "-DD-d" ends a debug file's name; "x-d-05" is the customer file of a writer "x-d".
    if (nFile >= nSuffix + 3 &&
        std::strncmp(pcFile + nFile - nSuffix, QARN_DEBUG_SUFFIX, nSuffix) == 0 &&
        pcFile[nFile - nSuffix - 3] == '-' && Digits(pcFile + nFile - nSuffix - 2, 2) >= 0) {
        bDebug = true;
        nFile -= nSuffix;
    }
    if (nFile < 4 || pcFile[nFile - 3] != '-') {  // a name of one character at least, "-DD"
        return EINVAL;
    }
    const long lDay = Digits(pcFile + nFile - 2, 2);
    if (lDay < 1 || lDay > 31) {
        return EINVAL;
    }
    const std::size_t nName = nFile - 3;

    QarnDayFilePath st{};
    if (!CopyField(st.pcDirectory, sizeof st.pcDirectory, pcPath, nDirectory) ||
        !CopyField(st.pcName, sizeof st.pcName, pcFile, nName)) {
        return ENAMETOOLONG;
    }
    st.nDay = static_cast<int>(lDay);
    st.bDebug = bDebug;
    const int nLength =
        std::snprintf(st.pcPartner, sizeof st.pcPartner, "%s%s-%02d%s.xml", st.pcDirectory,
                      st.pcName, st.nDay, bDebug ? QARN_CUSTOMER_SUFFIX : QARN_DEBUG_SUFFIX);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= sizeof st.pcPartner) {
        return ENAMETOOLONG;
    }
    rst = st;
    return 0;
}

// One record read ahead: the parser's record, its key, and whether it was paired with an
// earlier file's record (then it is dropped when it comes to the front, never handed out).
struct QarnMergeEntry
{
    std::unique_ptr<LogElement> pst;
    std::uint64_t ullKey;
    bool bTaken;
    bool bTextCut;  // the parser cut its text (CQarn_LogParser::WasTextCut)
};

// One file of the merge: its parser and the records read ahead of it, oldest first.
struct QarnMergeFile
{
    std::string sPath;
    std::string sName;
    std::unique_ptr<CQarn_LogParser> pParser;
    int nOpen = 0;
    int nEnd = 0;
    std::string sFailure;
    std::deque<QarnMergeEntry> ahead;
    bool bEnded = true;  // no record left to read from the parser
};

struct CQarn_DayMerge::Impl
{
    std::vector<std::function<void(CQarn_LogParser&)>> filters;
    int nWorkers = -1;  // -1: the parser's own default
    std::vector<QarnMergeFile> files;
    // Record buffers not in use, and the one handed out last (valid until the next record).
    std::vector<std::unique_ptr<LogElement>> spare;
    std::unique_ptr<LogElement> pLast;
    bool bLastCut = false;

    // Reads the file's next record behind those read ahead; false when it has none.
    bool ReadAhead(QarnMergeFile& rFile);
    // The file's next record that is not a paired copy, or nullptr at its end.
    QarnMergeEntry* Front(QarnMergeFile& rFile);
    // Marks the first record of the file equal to st among its records of key ullKey at its
    // front (reading ahead as far as they go) as paired; true if there was one.
    bool TakeCopy(QarnMergeFile& rFile, const LogElement& st, std::uint64_t ullKey);
    // The next record of the merge and its files; nullptr at the end of every file.
    const LogElement* Next(std::uint32_t& rulFiles);
};

bool CQarn_DayMerge::Impl::ReadAhead(QarnMergeFile& rFile)
{
    if (rFile.bEnded) {
        return false;
    }
    std::unique_ptr<LogElement> pst;
    if (spare.empty()) {
        pst = std::make_unique<LogElement>();
    } else {
        pst = std::move(spare.back());
        spare.pop_back();
    }
    const int nResult = rFile.pParser->GetLogElement(*pst);
    if (nResult != QARN_PARSER_OK) {
        spare.push_back(std::move(pst));
        rFile.bEnded = true;
        rFile.nEnd = nResult;
        if (nResult != QARN_PARSER_END) {
            rFile.sFailure = rFile.pParser->GetLastFailureText();
            rFile.pParser->ReleaseDocument();
        }
        return false;
    }
    const std::uint64_t ullKey = QarnTimeStampKey(pst->pcTimeStamp);
    rFile.ahead.push_back(
        QarnMergeEntry{std::move(pst), ullKey, false, rFile.pParser->WasTextCut()});
    return true;
}

QarnMergeEntry* CQarn_DayMerge::Impl::Front(QarnMergeFile& rFile)
{
    while (true) {
        if (rFile.ahead.empty() && !ReadAhead(rFile)) {
            return nullptr;
        }
        if (!rFile.ahead.front().bTaken) {
            return &rFile.ahead.front();
        }
        spare.push_back(std::move(rFile.ahead.front().pst));
        rFile.ahead.pop_front();
    }
}

bool CQarn_DayMerge::Impl::TakeCopy(QarnMergeFile& rFile, const LogElement& st,
                                    std::uint64_t ullKey)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(QARN_MERGE_MAX_RUN); ++i) {
        if (i == rFile.ahead.size() && !ReadAhead(rFile)) {
            return false;
        }
        QarnMergeEntry& rEntry = rFile.ahead[i];
        if (rEntry.ullKey > ullKey + DISORDER_KEYS) {
            return false;  // beyond what the writer's threads put out of order
        }
        if (rEntry.ullKey == ullKey && !rEntry.bTaken && SameRecord(*rEntry.pst, st)) {
            rEntry.bTaken = true;
            return true;
        }
    }
    return false;
}

const LogElement* CQarn_DayMerge::Impl::Next(std::uint32_t& rulFiles)
{
    if (pLast != nullptr) {
        spare.push_back(std::move(pLast));
    }
    // The smallest key at the files' fronts, ties to the file added first.
    std::size_t nBest = files.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QarnMergeEntry* pEntry = Front(files[i]);
        if (pEntry != nullptr &&
            (nBest == files.size() || pEntry->ullKey < files[nBest].ahead.front().ullKey)) {
            nBest = i;
        }
    }
    if (nBest == files.size()) {
        return nullptr;
    }
    QarnMergeFile& rBest = files[nBest];
    const std::uint64_t ullKey = rBest.ahead.front().ullKey;
    bLastCut = rBest.ahead.front().bTextCut;
    pLast = std::move(rBest.ahead.front().pst);
    rBest.ahead.pop_front();
    // Its copies in later files: the earlier files' copies came before it, ties going to them.
    std::uint32_t ulFiles = 1u << nBest;
    for (std::size_t j = nBest + 1; j < files.size(); ++j) {
        if (TakeCopy(files[j], *pLast, ullKey)) {
            ulFiles |= 1u << j;
        }
    }
    rulFiles = ulFiles;
    return pLast.get();
}

CQarn_DayMerge::CQarn_DayMerge() : m_pImpl(std::make_unique<Impl>()) {}

CQarn_DayMerge::~CQarn_DayMerge() = default;

int CQarn_DayMerge::SetFilter(const char* pcKey, const char* pcValue)
{
    try {
        // The parser copies what it keeps; the merge keeps its own copies for files to come.
        std::string sKey = pcKey != nullptr ? pcKey : "";
        std::string sValue = pcValue != nullptr ? pcValue : "";
        auto apply = [sKey, sValue](CQarn_LogParser& rParser) {
            rParser.SetFilter(sKey.c_str(), sValue.c_str());
        };
        for (QarnMergeFile& rFile : m_pImpl->files) {
            apply(*rFile.pParser);
        }
        m_pImpl->filters.push_back(std::move(apply));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

int CQarn_DayMerge::SetFilter(const char* pcKey, long lValue)
{
    // As the parser takes a number: its decimal text.
    try {
        return SetFilter(pcKey, std::to_string(lValue).c_str());
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

void CQarn_DayMerge::SetWorkers(int nWorkers) { m_pImpl->nWorkers = nWorkers < 0 ? 0 : nWorkers; }

int CQarn_DayMerge::AddFile(const char* pcPath)
{
    Impl& r = *m_pImpl;
    if (r.files.size() >= static_cast<std::size_t>(QARN_MERGE_MAX_FILES)) {
        return E2BIG;
    }
    try {
        QarnMergeFile file;
        file.sPath = pcPath != nullptr ? pcPath : "";
        const std::size_t nSlash = file.sPath.rfind('/');
        file.sName = nSlash == std::string::npos ? file.sPath : file.sPath.substr(nSlash + 1);
        file.pParser = std::make_unique<CQarn_LogParser>();
        if (r.nWorkers >= 0) {
            file.pParser->SetWorkers(r.nWorkers);
        }
        for (const auto& rApply : r.filters) {
            rApply(*file.pParser);
        }
        r.files.reserve(r.files.size() + 1);  // so that the push below cannot throw
        file.nOpen = file.pParser->Open(pcPath);
        if (file.nOpen != QARN_PARSER_OK) {
            file.sFailure = file.pParser->GetLastFailureText();
            file.nEnd = file.nOpen;
        } else {
            file.bEnded = false;
        }
        const int nOpen = file.nOpen;
        r.files.push_back(std::move(file));
        return nOpen;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

int CQarn_DayMerge::GetFileCount() const { return static_cast<int>(m_pImpl->files.size()); }

const char* CQarn_DayMerge::GetFilePath(int nFile) const
{
    return nFile >= 0 && nFile < GetFileCount() ? m_pImpl->files[nFile].sPath.c_str() : "";
}

const char* CQarn_DayMerge::GetFileName(int nFile) const
{
    return nFile >= 0 && nFile < GetFileCount() ? m_pImpl->files[nFile].sName.c_str() : "";
}

int CQarn_DayMerge::GetOpenResult(int nFile) const
{
    return nFile >= 0 && nFile < GetFileCount() ? m_pImpl->files[nFile].nOpen : E2BIG;
}

int CQarn_DayMerge::GetEndResult(int nFile) const
{
    return nFile >= 0 && nFile < GetFileCount() ? m_pImpl->files[nFile].nEnd : E2BIG;
}

const char* CQarn_DayMerge::GetFailureText(int nFile) const
{
    return nFile >= 0 && nFile < GetFileCount() ? m_pImpl->files[nFile].sFailure.c_str() : "";
}

int CQarn_DayMerge::GetLogElement(LogElement& st, std::uint32_t& rulFiles)
{
    try {
        std::uint32_t ulFiles = 0;
        const LogElement* pst = m_pImpl->Next(ulFiles);
        if (pst == nullptr) {
            return QARN_PARSER_END;
        }
        std::memcpy(&st, pst, sizeof st);
        rulFiles = ulFiles;
        return QARN_PARSER_OK;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

bool CQarn_DayMerge::WasTextCut() const { return m_pImpl->pLast != nullptr && m_pImpl->bLastCut; }

int CQarn_DayMerge::ForEach(const RecordCallback& rOnRecord)
{
    try {
        std::uint32_t ulFiles = 0;
        while (const LogElement* pst = m_pImpl->Next(ulFiles)) {
            rOnRecord(*pst, ulFiles);
        }
        return QARN_PARSER_END;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (...) {
        return ECANCELED;  // the callback's own exception; the merge goes on at the next record
    }
}

int CQarn_DayMerge::ReleaseDocuments()
{
    Impl& r = *m_pImpl;
    for (QarnMergeFile& rFile : r.files) {
        rFile.pParser->ReleaseDocument();
        rFile.ahead.clear();
        rFile.bEnded = true;
    }
    r.pLast.reset();
    r.spare.clear();
    return 0;
}
