// qarnlog's command line: commands, options, operands and the filter word.
#include "QarnToolOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "CQarn_DayMerge.h"
#include "QarnMessageType.h"

namespace {
// Turns the words after the program's name into a CQarn_ToolOptions, or into a one-line reason and
// the usage status. The first word picks the command and a matching bit; the loop over the rest
// looks each option up in the table, tests that bit, fetches a value where the row asks for one
// and stores the result. Operands are only collected on the way and judged after the loop, because
// rules such as the one on --follow with --day depend on options that may come after a file name.
// The filter word is worked out separately, from the finished options.
constexpr int MIN_DAY = 1;
constexpr int MAX_DAY = 31;

// Which commands accept an option.
enum : unsigned
{
    // Single bits, so one table row can name both commands: --help carries 1 | 2 = 3 and passes
    // the mask test for either.
    FOR_LIST = 1,
    FOR_FIND = 2
};

enum class QarnOptionId
{
    CUSTOMER,
    ERROR_KIND,
    WARNING,
    INFO,
    DATE,
    OLDEST_FIRST,
    JSON,
    FOLLOW,
    DAY,
    BEFORE_DAMAGE,
    DEBUG_FILE,
    HELP
};

struct QarnOptionSpec
{
    const char* pcName;
    QarnOptionId eId;
    bool bTakesValue;
    unsigned nCommands;
};

// Names are compared whole, so "--err" is unknown. A new id also needs a case in ApplyOption: its
// switch has no default, and an id without a case would be accepted and do nothing.
constexpr QarnOptionSpec OPTIONS[] = {
    {"--customer", QarnOptionId::CUSTOMER, false, FOR_LIST},
    {"--error", QarnOptionId::ERROR_KIND, false, FOR_LIST},
    {"--warning", QarnOptionId::WARNING, false, FOR_LIST},
    {"--info", QarnOptionId::INFO, true, FOR_LIST},
    {"--date", QarnOptionId::DATE, true, FOR_LIST},
    {"--oldest-first", QarnOptionId::OLDEST_FIRST, false, FOR_LIST},
    {"--json", QarnOptionId::JSON, false, FOR_LIST},
    {"--follow", QarnOptionId::FOLLOW, false, FOR_LIST},
    {"--day", QarnOptionId::DAY, false, FOR_LIST},
    {"--before-damage", QarnOptionId::BEFORE_DAMAGE, false, FOR_LIST},
    {"--debug", QarnOptionId::DEBUG_FILE, false, FOR_FIND},
    {"--help", QarnOptionId::HELP, false, FOR_LIST | FOR_FIND},
    {"-h", QarnOptionId::HELP, false, FOR_LIST | FOR_FIND},
};

// The pointer leads into the static table, so it stays valid and is not to be freed; null means an
// unknown name.
const QarnOptionSpec* FindOption(const std::string& sName)
{
    for (const QarnOptionSpec& rSpec : OPTIONS) {
        if (sName == rSpec.pcName) {
            return &rSpec;
        }
    }
    return nullptr;
}

// A whole decimal number within [nMin, nMax], nothing before or after it.
bool ParseWholeNumber(const std::string& sText, int nMin, int nMax, int& rnValue)
{
    // Nine digits stay below 1,000,000,000, so strtol cannot overflow even where long has 32 bits.
    // Leading zeros count towards the nine.
    if (sText.empty() || sText.size() > 9) {
        return false;
    }
    // strtol alone would skip leading blanks, take a sign and stop quietly at the first other
    // character; this loop refuses " 5", "+5" and "5x" first.
    for (const char c : sText) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    const long lValue = std::strtol(sText.c_str(), nullptr, 10);
    if (lValue < nMin || lValue > nMax) {
        return false;
    }
    // Written only on success, so a refused --info leaves nInfoLevel as it was.
    rnValue = static_cast<int>(lValue);
    return true;
}

int UsageError(std::string& rsError, std::string sReason)
{
    rsError = std::move(sReason);
    return QARN_EXIT_USAGE;
}

// sValue is empty for options that take no value. A repeated option is no error: for --info and
// --date the last value wins.
int ApplyOption(const QarnOptionSpec& rSpec, const std::string& sValue, CQarn_ToolOptions& rOptions,
                std::string& rsError)
{
    switch (rSpec.eId) {
        case QarnOptionId::CUSTOMER:
            rOptions.bCustomer = true;
            break;
        case QarnOptionId::ERROR_KIND:
            rOptions.bError = true;
            break;
        case QarnOptionId::WARNING:
            rOptions.bWarning = true;
            break;
        case QarnOptionId::INFO:
            if (!ParseWholeNumber(sValue, 0, QARN_MAX_INFO_LEVEL, rOptions.nInfoLevel)) {
                return UsageError(rsError,
                                  "--info needs a level from 0 to 5, not '" + sValue + "'");
            }
            break;
        case QarnOptionId::DATE:
            // The limit counts bytes. An empty value, as in "--date=", passes and means no date
            // filter.
            if (sValue.size() > QARN_MAX_DATE_FILTER) {
                return UsageError(rsError,
                                  "--date takes at most 15 characters, such as 05/03/2024");
            }
            rOptions.sDate = sValue;
            break;
        case QarnOptionId::OLDEST_FIRST:
            rOptions.bOldestFirst = true;
            break;
        case QarnOptionId::JSON:
            rOptions.bJson = true;
            break;
        case QarnOptionId::FOLLOW:
            rOptions.bFollow = true;
            break;
        case QarnOptionId::DAY:
            rOptions.bDay = true;
            break;
        case QarnOptionId::BEFORE_DAMAGE:
            rOptions.bBeforeDamage = true;
            break;
        case QarnOptionId::DEBUG_FILE:
            rOptions.bDebug = true;
            break;
        case QarnOptionId::HELP:
            // Replaces list or find, but the parse loop goes on, so a bad option after --help is
            // still a usage error.
            rOptions.eCommand = QarnToolCommand::HELP;
            break;
    }
    return QARN_EXIT_OK;
}

// Needs the final options, hence the call after the loop. Whatever is not LIST is treated as find;
// the caller has already returned for HELP.
int TakeOperands(const std::vector<std::string>& operands, CQarn_ToolOptions& rOptions,
                 std::string& rsError)
{
    if (rOptions.eCommand == QarnToolCommand::LIST) {
        if (operands.empty()) {
            return UsageError(rsError, "list needs the day file to read");
        }
        if (rOptions.bFollow && (operands.size() > 1 || rOptions.bDay)) {
            return UsageError(rsError, "--follow follows one day file, without --day");
        }
        if (rOptions.bDay) {
            for (const std::string& rsFile : operands) {
                // Only the verdict of the parse counts, 0 being success: stPath is dropped and the
                // file names are kept as typed.
                QarnDayFilePath stPath;
                if (QarnParseDayFilePath(rsFile.c_str(), stPath) != 0) {
                    return UsageError(
                        rsError, "--day needs day files such as app-05.xml, not '" + rsFile + "'");
                }
            }
        }
        // There is a first operand, since an empty list was refused above.
        rOptions.sFile = operands[0];
        rOptions.files = operands;
        if (rOptions.bBeforeDamage && rOptions.bFollow) {
            return UsageError(rsError, "--before-damage and --follow do not go together");
        }
        return QARN_EXIT_OK;
    }
    // Exactly three operands pass. With "find logs app 5 6" the next test names '6', the first one
    // too many.
    if (operands.size() < 3) {
        return UsageError(rsError, "find needs DIR NAME DAY");
    }
    if (operands.size() > 3) {
        return UsageError(rsError, "unexpected argument '" + operands[3] + "'");
    }
    rOptions.sDirectory = operands[0];
    rOptions.sName = operands[1];
    if (rOptions.sName.empty()) {
        return UsageError(rsError, "find needs a base name that is not empty");
    }
    // "05" is accepted as 5. No month is known here, so 31 passes whatever the month.
    if (!ParseWholeNumber(operands[2], MIN_DAY, MAX_DAY, rOptions.nDay)) {
        return UsageError(rsError,
                          "DAY must be a day of the month from 1 to 31, not '" + operands[2] + "'");
    }
    return QARN_EXIT_OK;
}
}  // namespace

int QarnParseToolOptions(int argc, const char* const* argv, CQarn_ToolOptions& rOptions,
                         std::string& rsError)
{
    // Starting from the defaults keeps an earlier parse from showing through. After a failure
    // rOptions may be partly filled, so the status has to be checked first.
    rOptions = CQarn_ToolOptions{};
    rsError.clear();
    if (argc < 1) {
        return UsageError(rsError, "no command given");
    }
    const std::string sCommand = argv[0];
    // Words after a leading help are not looked at, so "help list" gives the general help.
    if (sCommand == "--help" || sCommand == "-h" || sCommand == "help") {
        rOptions.eCommand = QarnToolCommand::HELP;
        return QARN_EXIT_OK;
    }
    if (sCommand == "--version") {
        rOptions.eCommand = QarnToolCommand::VERSION;
        return QARN_EXIT_OK;
    }
    unsigned nCommandBit = 0;
    if (sCommand == "list") {
        rOptions.eCommand = QarnToolCommand::LIST;
        nCommandBit = FOR_LIST;
    } else if (sCommand == "find") {
        rOptions.eCommand = QarnToolCommand::FIND;
        nCommandBit = FOR_FIND;
    } else if (!sCommand.empty() && sCommand[0] == '-') {
        return UsageError(rsError, "unknown option '" + sCommand + "' (a command comes first)");
    } else {
        return UsageError(rsError, "unknown command '" + sCommand + "'");
    }

    std::vector<std::string> operands;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string sArgument = argv[i];
        // The size test also makes an empty word an operand and guards the look at its first
        // character. A file named "-x.xml" needs "--" before it.
        if (bOptionsEnded || sArgument.size() < 2 || sArgument[0] != '-') {
            operands.push_back(sArgument);  // "-" alone is an operand too
            continue;
        }
        if (sArgument == "--") {
            bOptionsEnded = true;
            continue;
        }
        // Splits at the first '=' only: "--date=a=b" has the value "a=b". Without one, nEquals is
        // npos and substr keeps the whole word.
        const std::size_t nEquals = sArgument.find('=');
        const std::string sName = sArgument.substr(0, nEquals);
        const QarnOptionSpec* pSpec = FindOption(sName);
        if (pSpec == nullptr) {
            return UsageError(rsError, "unknown option '" + sName + "'");
        }
        // For "find --json" the test is 1 & 2 = 0, so the option is refused.
        if ((pSpec->nCommands & nCommandBit) == 0) {
            std::string sReason = "option " + sName;
            sReason += " does not apply to " + sCommand;
            return UsageError(rsError, std::move(sReason));
        }
        std::string sValue;
        if (pSpec->bTakesValue) {
            if (nEquals != std::string::npos) {
                sValue = sArgument.substr(nEquals + 1);
            } else if (i + 1 < argc) {
                // The next word is taken whatever it looks like, even with a leading '-';
                // advancing i keeps it from being read again as an option or operand.
                sValue = argv[++i];
            } else {
                return UsageError(rsError, sName + " needs a value");
            }
        } else if (nEquals != std::string::npos) {
            return UsageError(rsError, "option " + sName + " takes no value");
        }
        const int nResult = ApplyOption(*pSpec, sValue, rOptions, rsError);
        if (nResult != QARN_EXIT_OK) {
            return nResult;
        }
    }
    // Comes before the operand checks so that "list --help" works without a file.
    if (rOptions.eCommand == QarnToolCommand::HELP) {
        return QARN_EXIT_OK;
    }
    return TakeOperands(operands, rOptions, rsError);
}

int QarnToolFilterWord(const CQarn_ToolOptions& rOptions)
{
    int lFilter = 0;
    if (rOptions.bCustomer) {
        lFilter |= QARN_MSG_CUSTOMER;
    }
    if (rOptions.bError) {
        lFilter |= QARN_MSG_ERROR;
    }
    if (rOptions.bWarning) {
        lFilter |= QARN_MSG_WARNING;
    }
    // Tests against -1 rather than 0 because level 0 is a real choice. The level sits in the low
    // bits below the flag: --info 3 gives 0x2000 + 3 = 0x2003.
    if (rOptions.nInfoLevel >= 0) {
        lFilter |= QARN_MSG_INFO + rOptions.nInfoLevel;
    }
    return lFilter;
}
