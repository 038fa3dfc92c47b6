// Test helpers: a temporary day-file directory per test, and files read and written exactly.
#pragma once

#include <string>

std::string ReadBytes(const std::string& sPath);
// Writes the bytes exactly, replacing the file's content; fails the calling test if it cannot.
void WriteBytes(const std::string& sPath, const std::string& sBytes);
// The text with every line feed stored as CR LF, as day files keep it on disk.
std::string OnDisk(const std::string& sText);

// A directory of its own for the running test, and theLogWriter pointed at it with a base name
// unique to the test and the process, so that tests run in parallel. The writer's
// configuration file for that name lives beside the test executable.
class CQarn_TestDayDirectory
{
public:
    // Makes /tmp/qarn-<pcArea>-XXXXXX and sets the writer's directory and name; false on failure.
    bool Create(const char* pcArea);
    // Removes the directory and the configuration file, and clears the writer's settings.
    void Remove();
    // Writes the configuration file with this debug level.
    void SetDebugLevel(int nLevel) const;
    // The day file of a day in the directory.
    std::string DayFile(int nDay, bool bDebug = false) const;

    std::string m_sDirectory;
    std::string m_sName;
    std::string m_sConfigPath;
};
