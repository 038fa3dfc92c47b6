// Fixture of qarnlog's tests: a temporary directory per test, day files written byte by byte,
// and a small JSON reader to take qarnlog's JSON lines apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One record element as the writer lays it out; values go into the file as given.
struct FixtureRecord
{
    std::string sTimeStamp;
    std::int32_t lType;
    std::int32_t lId;
    std::string sText;  // XML character data: "&amp;" stays as written
    std::string sClass = "COrderService";
    std::string sMethod = "Ship";
    std::int32_t lThreadId = 4242;
};

// A whole day file: declaration, root, the records, the end tag; CR LF line ends.
std::string DayFileBytes(const std::vector<FixtureRecord>& records);

// The lines of a text, without their line feeds; a final line feed ends the last line.
std::vector<std::string> Lines(const std::string& sText);

class ToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a file in the test's directory.
    std::string PathOf(const std::string& sName) const { return m_sDirectory + "/" + sName; }
    // Writes a file into the test's directory and returns its path.
    std::string WriteFile(const std::string& sName, const std::string& sBytes) const;

    std::string m_sDirectory;
};

// A parsed JSON value: enough of JSON to check qarnlog's output strictly.
struct JsonValue
{
    enum Kind
    {
        NUL,
        BOOLEAN,
        NUMBER,
        STRING,
        ARRAY,
        OBJECT
    };
    Kind eKind = NUL;
    bool bValue = false;
    std::string sNumber;  // the number's text as written
    std::string sValue;   // a string, decoded into UTF-8
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;
    std::vector<std::string> memberOrder;
};

// Parses one JSON text (RFC 8259: no trailing text, no control characters in strings, valid
// UTF-8, paired surrogates). False with a reason when it is not valid JSON.
bool ParseJson(const std::string& sText, JsonValue& rValue, std::string& rsError);
