// What the dialog's loads share, the one file's (QuorvelDlg.cpp), the merged view's
// (QuorvelDlgMerged.cpp) and the reloads (QuorvelDlgReload.cpp): the status line's texts, the
// look for Escape, the loading flag, the column "File".
#pragma once

#include <chrono>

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

// The last column of a merged view.
constexpr int FILE_COLUMN = static_cast<int>(QUORVEL_COLUMNS);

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

}  // namespace quorvel_dlg
