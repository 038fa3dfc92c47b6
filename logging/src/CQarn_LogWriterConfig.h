// What the writer's source files share about the configuration file of one record.
#pragma once

#include <sys/stat.h>

#include "CQarn_LogWriter.h"
#include "QarnWinTypes.h"

// The place where the configuration file was found (CONFIG_PLACE_COUNT: none), its path and
// status; bTooLong when a place's path did not fit.
struct CQarn_LogWriter::CConfigProbe
{
    int nPlace = CONFIG_PLACE_COUNT;
    bool bTooLong = false;
    char pcPath[MAX_PATH] = {};
    struct stat st = {};
};
