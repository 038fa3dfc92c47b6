// qarnlog: the records of the toolkit's day files in a terminal, and the day file of a day.
#include <cstdio>

#include "QarnToolMain.h"

int main(int argc, char** argv)
{
    // Texts come out in the code set of the user's locale, as the viewer shows them.
    QarnSetToolLocale();
    return QarnToolMain(argc, argv, stdout, stderr);
}
