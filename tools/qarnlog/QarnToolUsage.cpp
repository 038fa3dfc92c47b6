// qarnlog's help text.
#include "QarnToolUsage.h"

// Writes one fixed text with a single fputs call. The adjacent literals are joined into one string
// at compile time, so each printed line needs its own \n, and a comma between two literals would
// break the call. Nothing is formatted: a percent sign would come out as it stands, and fputs adds
// no line feed at the end. The stream is the caller's choice and is neither flushed nor closed
// here. Option names, limits such as LEVEL 0 to 5 and the exit statuses are typed in by hand, so a
// change to any of them elsewhere has to be repeated in this text.
void QarnPrintToolUsage(std::FILE* pFile)
{
    // Nothing useful remains to be done when the help text cannot be written.
    static_cast<void>(std::fputs(
        "Usage: qarnlog list FILE [--customer] [--error] [--warning] [--info LEVEL]\n"
        "                         [--date TEXT] [--oldest-first] [--json] [--follow]\n"
        "                         [--before-damage]\n"
        "       qarnlog find DIR NAME DAY [--debug]\n"
        "       qarnlog --help | --version\n"
        "\n"
        "Reads the day files that the Quorvel logging toolkit writes.\n"
        "\n"
        "list FILE     one row per record of the day file FILE, newest first: its kind,\n"
        "              timestamp, message, id (Nb), class and method; then the line\n"
        "              \"N lines : W warnings - E errors\".\n"
        "  --customer      records meant for the customer\n"
        "  --error         error records\n"
        "  --warning       warning records\n"
        "  --info LEVEL    information records of level 0 to LEVEL (LEVEL from 0 to 5)\n"
        "                  The kinds combine: a record is shown when it is of any kind asked\n"
        "                  for. Without a kind option every record is shown.\n"
        "  --date TEXT     only records whose timestamp (DD/MM/YYYY hh:mm:ss.mmm, UTC)\n"
        "                  contains TEXT, at most 15 characters: 05/03/2024, 03/2024, 14:0\n"
        "  --oldest-first  the oldest record first\n"
        "  --json          one JSON object per line with the record's eight fields:\n"
        "                  timestamp, class, method, threadid, type, id, text, category\n"
        "  --follow        after the records, print each new record as it is written,\n"
        "                  until interrupted (Ctrl-C)\n"
        "  --before-damage a file that is not well-formed: list the complete records\n"
        "                  before its first error and say where it is (on stderr)\n"
        "\n"
        "find DIR NAME DAY  prints the path of the day file DIR/NAME-DD.xml of day DAY\n"
        "              (1 to 31) if it belongs to the current month (UTC).\n"
        "  --debug         the debug file DIR/NAME-DD-d.xml instead\n"
        "\n"
        "Exit status: 0 done, 1 the file could not be read or no day file was found,\n"
        "2 bad arguments.\n",
        pFile));
}
