// What the dialog's loads share, the one file's (QuorvelDlg.cpp) and the merged view's
// (QuorvelDlgMerged.cpp): the status line's texts, the look for Escape, the loading flag, the
// rows of a reload kept aside.
#pragma once

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "CQarn_LogParser.h"
#include "QarnSystem.h"
#include "QuorvelRowText.h"

namespace quorvel_dlg {

// The status line while a load runs ("Loading" and a horizontal ellipsis, in UTF-8).
constexpr const char* LOADING_TEXT = "Loading\xE2\x80\xA6";
// While a load reads, the input that came meanwhile is looked at (for Escape) every so many
// rows, when this long has passed since the last look; the first look is at the first check.
constexpr int ESCAPE_CHECK_ROWS = 1024;
constexpr std::chrono::milliseconds ESCAPE_CHECK_INTERVAL{50};
// Whether Escape was pressed, looked at only every ESCAPE_CHECK_ROWS records and at most
// once every ESCAPE_CHECK_INTERVAL, so that a load pays for the look only now and then.
class CEscapeWatch
{
public:
    // nRead counts the records read so far, from 1.
    bool Pressed(int nRead)
    {
        if (nRead % ESCAPE_CHECK_ROWS != 0 ||
            std::chrono::steady_clock::now() - m_lastCheck < ESCAPE_CHECK_INTERVAL) {
            return false;
        }
        m_lastCheck = std::chrono::steady_clock::now();
        return QarnPollEscape() != FALSE;
    }

private:
    std::chrono::steady_clock::time_point m_lastCheck{};
};

// The mark of a load that Escape stopped.
constexpr const char* STOPPED_TEXT = "Partial list: the load was stopped (Escape)";

// The base name of a path: what follows its last slash.
const char* BaseName(const char* pcPath);

// Sets a flag for the life of a load.
class CLoadingScope
{
public:
    explicit CLoadingScope(bool& rbLoading) : m_rbLoading(rbLoading) { m_rbLoading = true; }
    ~CLoadingScope() { m_rbLoading = false; }
    CLoadingScope(const CLoadingScope&) = delete;
    CLoadingScope& operator=(const CLoadingScope&) = delete;

private:
    bool& m_rbLoading;
};

// The records of a reload (F5), kept aside until every record has been read: each record's
// texts one after the other in one string, NUL-terminated (timestamp, text, class, method and
// the cell of the column "File", empty for one file), and its numbers beside.
class CSideRows
{
public:
    void Add(const LogElement& st, bool bTextCut, const char* pcFile = "")
    {
        m_stRows.push_back(
            {m_stTexts.size(), st.lId, st.lType, st.lThreadId, static_cast<int>(st.nCategory)});
        Append(st.pcTimeStamp);
        if (bTextCut) {
            Append(QuorvelListText(st.pcText, true).c_str());
        } else {
            Append(st.pcText);
        }
        Append(st.pcClass);
        Append(st.pcMethod);
        Append(pcFile);
    }
    // Calls insert(time, category, text, id, class, method, type, thread id, file) for each
    // record in the order read.
    template <typename Insert>
    void Each(Insert insert) const
    {
        for (const Row& row : m_stRows) {
            const char* pcTime = m_stTexts.data() + row.nOffset;
            const char* pcText = pcTime + std::strlen(pcTime) + 1;
            const char* pcClass = pcText + std::strlen(pcText) + 1;
            const char* pcMethod = pcClass + std::strlen(pcClass) + 1;
            const char* pcFile = pcMethod + std::strlen(pcMethod) + 1;
            insert(pcTime, row.nCategory, pcText, row.lId, pcClass, pcMethod, row.lType,
                   row.lThreadId, pcFile);
        }
    }

private:
    struct Row
    {
        std::size_t nOffset;
        LONG lId;
        LONG lType;
        LONG lThreadId;
        int nCategory;
    };
    void Append(const char* pcText) { m_stTexts.append(pcText, std::strlen(pcText) + 1); }

    std::string m_stTexts;
    std::vector<Row> m_stRows;
};

}  // namespace quorvel_dlg
