// qarnlog's start: the locale, the arguments, and the command they name.
#include "QarnToolMain.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <new>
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

void QarnSetToolLocale() noexcept
{
    // An unknown locale in the environment leaves the C locale, handled as below.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    const char* pcCodeSet = nl_langinfo(CODESET);
    if (pcCodeSet != nullptr && std::strcmp(pcCodeSet, "ANSI_X3.4-1968") == 0) {
        static_cast<void>(std::setlocale(LC_CTYPE, QARN_UTF8_LOCALE));  // else ASCII stays
    }
}

namespace {
// The program's one-line message for a failure that no command handled, on pErr; the exit
// status of a failure. Writes with fputs only: no memory is needed to say it.
int ReportUncaught(std::FILE* pErr, const char* pcWhat) noexcept
{
    // A text of several lines is told by its first.
    const char* pcLine = pcWhat != nullptr && *pcWhat != '\0' ? pcWhat : "unexpected failure";
    const std::size_t nLength = std::strcspn(pcLine, "\r\n");
    static_cast<void>(std::fputs("qarnlog: ", pErr));
    static_cast<void>(std::fwrite(pcLine, 1, nLength, pErr));
    static_cast<void>(std::fputs("\n", pErr));
    static_cast<void>(std::fflush(pErr));
    return QARN_EXIT_FAILURE;
}

int RunTool(int argc, const char* const* argv, std::FILE* pOut, std::FILE* pErr)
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
}  // namespace

int QarnToolMain(int argc, const char* const* argv, std::FILE* pOut, std::FILE* pErr)
{
    // Whatever a command lets escape (memory above all) ends the program with a message and
    // the failure status, never with an abort.
    try {
        return RunTool(argc, argv, pOut, pErr);
    } catch (const std::bad_alloc&) {
        return ReportUncaught(pErr, "out of memory");
    } catch (const std::exception& e) {
        return ReportUncaught(pErr, e.what());
    } catch (...) {
        return ReportUncaught(pErr, "unexpected failure");
    }
}
