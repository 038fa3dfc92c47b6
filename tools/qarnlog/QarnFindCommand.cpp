// qarnlog find: the parser's lookup by day, and why it found nothing.
#include "QarnFindCommand.h"

#include <sys/stat.h>

#include <cstddef>

#include "CQarn_LogParser.h"
#include "QarnDayFile.h"
#include "QarnToolPrint.h"

// Runs the parser's lookup and prints the path found on pOut, and nothing else there. On failure
// it composes the sought path itself, prints the error number on pErr, and for two known results
// adds a line of explanation.
int QarnRunFind(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
{
    CQarn_LogParser parser;
    char pcPath[QARN_PATH_SIZE] = {};
    const int nResult =
        parser.Find(rOptions.sDirectory.c_str(), rOptions.sName.c_str(),
                    static_cast<short>(rOptions.nDay), pcPath, rOptions.bDebug ? 1 : 0);
    if (nResult == 0) {
        QarnPrintF(pOut, "%s\n", pcPath);
        return QARN_EXIT_OK;
    }
    // The path that was looked for, composed as Find composes it.
    char pcSought[2 * QARN_PATH_SIZE];
    const int nLength =
        std::snprintf(pcSought, sizeof pcSought, QARN_DAY_FILE_FORMAT, rOptions.sDirectory.c_str(),
                      rOptions.sName.c_str(), rOptions.nDay,
                      rOptions.bDebug ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
    // snprintf returns the length the whole path would need, so a value at or above the buffer
    // size means it was cut. A placeholder then replaces it, and no message names a shortened
    // path.
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= sizeof pcSought) {
        static_cast<void>(std::snprintf(pcSought, sizeof pcSought, "%s", "(a path too long)"));
    }
    QarnPrintF(pErr, "Error finding log file (error %d)\n", nResult);
    if (nResult == QARN_PARSER_NO_DAY_FILE) {
        struct stat st = {};
        // The lookup gives the same result for an absent file and for one left from an earlier
        // month; a file that exists at the path must be the second case.
        if (::stat(pcSought, &st) == 0) {
            QarnPrintF(pErr,
                       "qarnlog: %s holds the records of an earlier month, not of day %d "
                       "of this one\n",
                       pcSought, rOptions.nDay);
        } else {
            QarnPrintF(pErr, "qarnlog: no day file for day %d: %s does not exist\n", rOptions.nDay,
                       pcSought);
        }
    } else if (nResult == QARN_PARSER_NO_TIMESTAMP) {
        QarnPrintF(pErr, "qarnlog: the creation time of %s cannot be read\n", pcSought);
    }
    return QARN_EXIT_FAILURE;
}
