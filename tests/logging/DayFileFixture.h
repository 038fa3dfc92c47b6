// A temporary day-file directory per test, the writer pointed at it, and readers of its files.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "QarnMessageType.h"

// One record of a day file as a real XML parser reads it back (texts in UTF-8).
struct ParsedRecord
{
    std::string sName;
    std::map<std::string, std::string> attributes;
    std::string sText;
};

// Parses a day file with Xerces-C; a fatal error fails the calling test and returns nothing.
std::vector<ParsedRecord> ParseDayFile(const std::string& sPath);

std::string ReadBytes(const std::string& sPath);
void WriteBytes(const std::string& sPath, const std::string& sBytes);
bool FileExists(const std::string& sPath);
// Number of records ("<msg " start tags) in a file's bytes.
int CountRecords(const std::string& sBytes);
// The text with every line feed stored as CR LF, as day files keep it on disk.
std::string OnDisk(const std::string& sText);

class DayFileTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The day file of the given day in the test directory (debug or customer).
    std::string DayFile(int nDay, bool bDebug = false) const;
    // Writes "<exe dir>/<name>.config" with the debug level, or removes it for nullopt-like -2.
    void SetDebugLevel(int nLevel);
    void RemoveConfig();

    std::string m_sDirectory;
    std::string m_sName;
    std::string m_sConfigPath;
};
