// What an HDROP points at: the local file names of one drop, in the process's code page.
#pragma once

#include <string>
#include <vector>

struct QarnDropData
{
    std::vector<std::string> stFiles;
};
