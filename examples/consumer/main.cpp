// quorvel-consumer: logs one record through its own log client into a temporary directory,
// finds today's day file and reads the record back with the log parser. Exit status 0 when the
// record comes back as it was logged, 1 otherwise.
#include <CQarn_LogParser.h>
#include <CQarn_LogWriter.h>
#include <LogElement.h>
#include <QarnMessageType.h>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "CInventory.h"

namespace {
// SetName and Find both take this name; with two different names the lookup would search for
// another file than the one written.
constexpr const char* BASE_NAME = "consumer";

// Returns 1 whatever nCode is, so a caller can report and leave in one statement; the code is only
// printed.
int Fail(const char* pcWhat, int nCode)
{
    static_cast<void>(std::fprintf(stderr, "quorvel-consumer: %s (%d)\n", pcWhat, nCode));
    return 1;
}

bool Equal(const char* pcActual, const char* pcExpected, const char* pcField)
{
    if (std::strcmp(pcActual, pcExpected) == 0) {
        return true;
    }
    static_cast<void>(std::fprintf(stderr, "quorvel-consumer: %s is \"%s\", not \"%s\"\n", pcField,
                                   pcActual, pcExpected));
    return false;
}

// The writer must already have its directory and name, which main sets before the call, and
// sDirectory must be that same directory. The result, 0 or 1, becomes the exit status.
int ReadBack(const std::string& sDirectory)
{
    CInventory inventory;
    if (inventory.Count("4711-B", 12) != CInventory::MSG_COUNTED) {
        return Fail("Log did not return its message id", 0);
    }
    const std::string sWritten = theLogWriter.GetPath();

    // The lookup of today's file (UTC) must find the very file the writer wrote.
    const std::time_t tNow = std::time(nullptr);
    // gmtime_r fills this struct of the caller; tm_mday runs from 1 to 31, so the cast to short
    // loses nothing.
    std::tm stNow{};
    gmtime_r(&tNow, &stNow);
    CQarn_LogParser parser;
    char pcPath[QARN_PATH_SIZE] = {};
    const int nFind =
        parser.Find(sDirectory.c_str(), BASE_NAME, static_cast<short>(stNow.tm_mday), pcPath, 0);
    if (nFind != 0) {
        return Fail("Find found no day file of today", nFind);
    }
    if (sWritten != pcPath) {
        static_cast<void>(std::fprintf(stderr, "quorvel-consumer: wrote %s, found %s\n",
                                       sWritten.c_str(), pcPath));
        return 1;
    }

    parser.SetFilter("type", static_cast<long>(QARN_MSG_CUSTOMER));
    const int nOpen = parser.Open(pcPath);
    if (nOpen != 0) {
        return Fail("Error opening log file", nOpen);
    }
    // One element serves both reads below, so its fields have to be compared before the second
    // GetLogElement call.
    auto pRecord = std::make_unique<LogElement>();
    const int nGet = parser.GetLogElement(*pRecord);
    if (nGet != 0) {
        return Fail("Error getting log element", nGet);
    }
    // The && chain stops at the first field that differs, so at most one text mismatch is printed;
    // the check of id, type and category runs either way.
    bool bSame = Equal(pRecord->pcText, "Article 4711-B counted: 12 in stock.", "the text") &&
                 Equal(pRecord->pcClass, "CInventory", "the class") &&
                 Equal(pRecord->pcMethod, "Count", "the method");
    if (pRecord->lId != CInventory::MSG_COUNTED || pRecord->lType != CInventory::TYPE_COUNTED ||
        pRecord->nCategory != QarnDisplayCategory(CInventory::TYPE_COUNTED)) {
        static_cast<void>(std::fprintf(stderr, "quorvel-consumer: id %d, type %d, category %d\n",
                                       static_cast<int>(pRecord->lId),
                                       static_cast<int>(pRecord->lType),
                                       static_cast<int>(pRecord->nCategory)));
        bSame = false;
    }
    // Here -1 is the wanted answer, the end of the records; a 0 would mean a second record passed
    // the filter.
    const int nEnd = parser.GetLogElement(*pRecord);
    // Released before nEnd and bSame are judged, so the returns below need no release of their
    // own.
    parser.ReleaseDocument();
    if (nEnd != -1) {
        return Fail("more than the one record, or no end", nEnd);
    }
    if (!bSame) {
        return 1;
    }
    static_cast<void>(std::printf("quorvel-consumer: read back from %s: [%s] %s\n", pcPath,
                                  pRecord->pcTimeStamp, "Article 4711-B counted: 12 in stock."));
    return 0;
}
}  // namespace

int main()
{
    const char* pcTemp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so it needs a writable string, and sTemplate holds the
    // real path afterwards. An empty TMPDIR counts as unset and gives /tmp/consumer-XXXXXX.
    std::string sTemplate =
        std::string(pcTemp != nullptr && *pcTemp != '\0' ? pcTemp : "/tmp") + "/consumer-XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr) {
        return Fail("cannot make a temporary directory", 0);
    }
    if (theLogWriter.SetDirectory(sTemplate.c_str()) != 0 || theLogWriter.SetName(BASE_NAME) != 0) {
        return Fail("the temporary directory's path is too long", 0);
    }
    const int nResult = ReadBack(sTemplate);
    theLogWriter.SetDirectory("");
    // The day files the writer made (the debug file too, should a configuration ask for one).
    if (DIR* pDir = opendir(sTemplate.c_str())) {
        // rmdir removes only an empty directory, so the entries go first, except the two that
        // stand for the directory itself and its parent.
        while (const dirent* pEntry = readdir(pDir)) {
            if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0) {
                unlink((sTemplate + "/" + pEntry->d_name).c_str());
            }
        }
        closedir(pDir);
    }
    rmdir(sTemplate.c_str());
    return nResult;
}
