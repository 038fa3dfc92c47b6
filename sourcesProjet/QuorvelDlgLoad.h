// What the dialog's loads share, the one file's (QuorvelDlg.cpp) and the merged view's
// (QuorvelDlgMerged.cpp): the status line's texts, the look for Escape, the loading flag.
#pragma once

#include <chrono>

namespace quorvel_dlg {

// The status line while a load runs ("Loading" and a horizontal ellipsis, in UTF-8).
constexpr const char* LOADING_TEXT = "Loading\xE2\x80\xA6";
// While a load reads, the input that came meanwhile is looked at (for Escape) every so many
// rows, when this long has passed since the last look; the first look is at the first check.
constexpr int ESCAPE_CHECK_ROWS = 1024;
constexpr std::chrono::milliseconds ESCAPE_CHECK_INTERVAL{50};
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
