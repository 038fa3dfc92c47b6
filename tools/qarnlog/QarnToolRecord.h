// One record as qarnlog keeps it, and the viewer's counts of the records printed.
#pragma once

#include <cstdint>
#include <string>

#include "LogElement.h"

// One record as qarnlog keeps it: the values of a LogElement without its fixed buffers, so that
// a file of many records costs only what its texts hold.
struct CQarn_ToolRecord
{
    std::string sTimeStamp;
    std::string sClass;
    std::string sMethod;
    std::int32_t lThreadId = 0;
    std::int32_t lType = 0;
    std::int32_t lId = 0;
    std::string sText;
    std::int16_t nCategory = 0;
};

CQarn_ToolRecord QarnToolRecordOf(const LogElement& st);

// The viewer's counts: every row, warnings by display category 1, errors by category 2.
class CQarn_RecordTally
{
public:
    void Add(int nCategory);
    // "%d lines : %ld warnings - %ld errors"
    std::string StatusLine() const;
    long Lines() const { return m_lLines; }

private:
    long m_lLines = 0;
    long m_lWarnings = 0;
    long m_lErrors = 0;
};
