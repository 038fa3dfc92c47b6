// qarnlog's copy of a record, and the status line's counts.
#include "QarnToolRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "QarnDayFile.h"
#include "QarnMessageType.h"

CQarn_ToolRecord QarnToolRecordOf(const LogElement& st)
{
    CQarn_ToolRecord record;
    // The buffers are NUL-terminated by the parser; the bounded lengths keep a torn record
    // from reading past them all the same.
    record.sTimeStamp.assign(st.pcTimeStamp, strnlen(st.pcTimeStamp, sizeof st.pcTimeStamp));
    record.sClass.assign(st.pcClass, strnlen(st.pcClass, sizeof st.pcClass));
    record.sMethod.assign(st.pcMethod, strnlen(st.pcMethod, sizeof st.pcMethod));
    record.lThreadId = st.lThreadId;
    record.lType = st.lType;
    record.lId = st.lId;
    record.sText.assign(st.pcText, strnlen(st.pcText, sizeof st.pcText));
    record.nCategory = st.nCategory;
    return record;
}

void CQarn_RecordTally::Add(int nCategory)
{
    ++m_lLines;
    if (nCategory == QARN_CATEGORY_WARNING) {
        ++m_lWarnings;
    } else if (nCategory == QARN_CATEGORY_ERROR) {
        ++m_lErrors;
    }
}

std::string CQarn_RecordTally::StatusLine() const
{
    char pcLines[QARN_PATH_SIZE];  // the viewer's status text buffer
    const int nLines = static_cast<int>(std::min<long>(m_lLines, 0x7FFFFFFF));
    const int nLength =
        std::snprintf(pcLines, sizeof pcLines, "%d lines : %ld warnings - %ld errors", nLines,
                      m_lWarnings, m_lErrors);
    // Three numbers of at most 20 digits always fit.
    return nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcLines ? pcLines : "";
}
