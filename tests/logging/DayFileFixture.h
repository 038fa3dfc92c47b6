// A temporary day-file directory per test, the writer pointed at it, and readers of its files.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "QarnMessageType.h"
#include "QarnTestFiles.h"

// One record of a day file as a real XML parser reads it back (texts in UTF-8).
struct ParsedRecord
{
    std::string sName;
    std::map<std::string, std::string> attributes;
    std::string sText;
};

// Parses a day file with Xerces-C; a fatal error fails the calling test and returns nothing.
std::vector<ParsedRecord> ParseDayFile(const std::string& sPath);

bool FileExists(const std::string& sPath);
// Number of records ("<msg " start tags) in a file's bytes.
int CountRecords(const std::string& sBytes);
class DayFileTest : public ::testing::Test, protected CQarn_TestDayDirectory
{
protected:
    void SetUp() override;
    void TearDown() override;

    void RemoveConfig();
};
