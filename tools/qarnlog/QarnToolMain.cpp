// qarnlog's start: the locale, the arguments, and the command they name.
#include "QarnToolMain.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include "QarnFindCommand.h"
#include "QarnListCommand.h"
#include "QarnToolOptions.h"
#include "QarnToolPrint.h"
#include "QarnToolText.h"
#include "QarnToolUsage.h"

#ifndef QARN_VERSION
#define QARN_VERSION "unknown"
#endif

void QarnSetToolLocale()
{
    // An unknown locale in the environment leaves the C locale, handled as below.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    const char* pcCodeSet = nl_langinfo(CODESET);
    if (pcCodeSet != nullptr && std::strcmp(pcCodeSet, "ANSI_X3.4-1968") == 0) {
        static_cast<void>(std::setlocale(LC_CTYPE, QARN_UTF8_LOCALE));  // else ASCII stays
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
        QarnPrintF(pErr, "qarnlog: %s\nTry 'qarnlog --help'.\n", sError.c_str());
        return QARN_EXIT_USAGE;
    }
    switch (options.eCommand) {
        case QarnToolCommand::HELP:
            QarnPrintToolUsage(pOut);
            return QARN_EXIT_OK;
        case QarnToolCommand::VERSION:
            QarnPrintF(pOut, "qarnlog %s\n", QARN_VERSION);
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
