// CQuorvelTools: the main window's tools, made, told of new rows and destroyed together.
#include "QuorvelTools.h"

#include <QClipboard>
#include <QGuiApplication>
#include <functional>
#include <vector>

#include "QarnMfcWidgets.h"
#include "QarnSettings.h"
#include "QuorvelCommands.h"
#include "QuorvelDayView.h"
#include "QuorvelDetails.h"
#include "QuorvelFilterBar.h"
#include "QuorvelFindBar.h"
#include "QuorvelFollower.h"
#include "QuorvelGoToBar.h"
#include "QuorvelHistory.h"
#include "QuorvelKeysHelp.h"
#include "QuorvelPartialMark.h"
#include "QuorvelSettings.h"
#include "QuorvelSorter.h"
#include "QuorvelToolContext.h"

// The members are made in this order and go in the reverse one: every tool before the context
// whose receiver ends their connections.
struct CQuorvelTools::Impl
{
    Impl(CQuorvelRows& rHost, CQuorvelTools& rTools)
        : m_context(rHost),
          m_settings(m_context),
          m_filterHistory(m_settings, "filter/history"),
          m_findHistory(m_settings, "find/history"),
          m_sorter(m_context),
          m_findBar(m_context),
          m_filterBar(m_context),
          m_goToBar(m_context),
          m_details(m_context),
          m_follower(m_context),
          m_dayView(m_context),
          m_keysHelp(m_context),
          m_partial(m_context),
          m_commands(m_context, rTools)
    {
    }

    CQuorvelToolContext m_context;
    CQuorvelSettings m_settings;
    // The bars' last texts, made before the bars and so gone after them.
    CQuorvelHistory m_filterHistory;
    CQuorvelHistory m_findHistory;
    CQuorvelSorter m_sorter;
    CQuorvelFindBar m_findBar;
    CQuorvelFilterBar m_filterBar;
    CQuorvelGoToBar m_goToBar;
    CQuorvelDetails m_details;
    CQuorvelFollower m_follower;
    CQuorvelDayView m_dayView;
    CQuorvelKeysHelp m_keysHelp;
    CQuorvelPartialMark m_partial;
    CQuorvelCommands m_commands;
};

CQuorvelTools::CQuorvelTools(CQuorvelRows& rHost) : m_pImpl(std::make_unique<Impl>(rHost, *this))
{
    CQuorvelToolContext& context = m_pImpl->m_context;
    m_pImpl->m_filterBar.SetHistory(&m_pImpl->m_filterHistory);
    m_pImpl->m_findBar.SetHistory(&m_pImpl->m_findHistory);
    if (m_pImpl->m_settings.RestoredWidths()) {
        m_pImpl->m_sorter.KeepStartWidths();
    }
    if (!context.IsReady()) {
        return;
    }
    // Find goes over the shown rows: it counts again whenever the filter changed them.
    CQuorvelFindBar& findBar = m_pImpl->m_findBar;
    m_pImpl->m_filterBar.SetOnFiltered([&findBar]() { findBar.RowsChanged(); });
    // The status line has no name of its own: assistive technology then reads its text, and
    // hears of each change of it.
    // The hidden rows move with their records; find counts its matches in the new order.
    m_pImpl->m_sorter.SetOnReordered([&findBar]() { findBar.RowsChanged(); });
    // Rows that came without a load while filtered or sorted: filtered and sorted again.
    CQuorvelSorter& sorter = m_pImpl->m_sorter;
    CQuorvelFilterBar& filterBar = m_pImpl->m_filterBar;
    m_pImpl->m_sorter.SetOnStale([&sorter, &filterBar, &findBar]() {
        if (!filterBar.RowsChanged()) {
            sorter.RowsChanged();
            findBar.RowsChanged();
        }
    });
    QarnSetAccessibleName(rHost.PathField(), "Log file path");
    QarnSetAccessibleName(rHost.RowList(), "Messages");
    QuorvelNameComboBox(QarnWidgetOf(rHost.LevelList()), QStringLiteral("Info level"));
    QarnSetRowDescription(rHost.RowList(), [&context](int nRow) {
        CQuorvelRow row;
        return context.ReadRow(nRow, row) ? QuorvelRowDescription(row) : std::string();
    });
}

CQuorvelTools::~CQuorvelTools()
{
    // The list may outlive the tools by a moment: it must not call back into them.
    QarnSetRowDescription(m_pImpl->m_context.Host().RowList(), nullptr);
}

void CQuorvelTools::RowsChanged()
{
    // The filter chooses the rows and the sort orders them, in one map; the find bar then
    // counts among the rows shown.
    if (!m_pImpl->m_filterBar.RowsChanged()) {
        m_pImpl->m_sorter.RowsChanged();
        m_pImpl->m_findBar.RowsChanged();
    }
    m_pImpl->m_details.Update();
    m_pImpl->m_follower.RowsChanged();
    m_pImpl->m_dayView.RowsChanged();
    m_pImpl->m_settings.RowsChanged();
}

void CQuorvelTools::Reload() { m_pImpl->m_follower.Reload(); }

void CQuorvelTools::SetFollowing(bool bFollow) { m_pImpl->m_follower.SetFollowing(bFollow); }

bool CQuorvelTools::IsFollowing() const { return m_pImpl->m_follower.IsFollowing(); }

void CQuorvelTools::ShowFindBar() { m_pImpl->m_findBar.Show(); }

int CQuorvelTools::FindNext(bool bForward) { return m_pImpl->m_findBar.FindNext(bForward); }

void CQuorvelTools::ShowFilterBar() { m_pImpl->m_filterBar.Show(); }

int CQuorvelTools::ApplyFilter() { return m_pImpl->m_filterBar.ApplyNow(); }

void CQuorvelTools::ClickHeading(int nColumn) { m_pImpl->m_sorter.ClickHeading(nColumn); }

bool CQuorvelTools::SortBy(int nColumn, bool bDescending)
{
    return m_pImpl->m_sorter.SortBy(nColumn, bDescending);
}

void CQuorvelTools::ShowFileOrder() { m_pImpl->m_sorter.ShowFileOrder(); }

int CQuorvelTools::SortColumn() const { return m_pImpl->m_sorter.SortColumn(); }

bool CQuorvelTools::IsSortDescending() const { return m_pImpl->m_sorter.IsDescending(); }

void CQuorvelTools::ShowGoToTime() { m_pImpl->m_goToBar.Show(); }

int CQuorvelTools::GoToTime(const std::string& stTime) { return m_pImpl->m_goToBar.GoTo(stTime); }

void CQuorvelTools::ShowDetails() { m_pImpl->m_details.Show(); }

void CQuorvelTools::ChooseFile() { m_pImpl->m_commands.ChooseFile(); }

void CQuorvelTools::RestoreKinds() { m_pImpl->m_settings.RestoreKinds(); }

void CQuorvelTools::AddSettingsMenu(QMenu& menu) { m_pImpl->m_settings.AddToMenu(menu); }

std::string CQuorvelTools::LastDirectory() const
{
    return m_pImpl->m_settings.LastDirectory().toLocal8Bit().toStdString();
}

std::vector<std::string> CQuorvelTools::RecentEntries() const
{
    return m_pImpl->m_settings.RecentEntries();
}

void CQuorvelTools::OpenRecent(int nEntry) { m_pImpl->m_settings.OpenRecent(nEntry); }

void CQuorvelTools::ChooseDay() { m_pImpl->m_dayView.ChooseDay(); }

void CQuorvelTools::ShowWholeDay() { m_pImpl->m_dayView.ShowWholeDay(); }

bool CQuorvelTools::IsWholeDayOffered() const { return m_pImpl->m_dayView.IsWholeDayOffered(); }

void CQuorvelTools::ShowKeys() { m_pImpl->m_keysHelp.Show(); }

void CQuorvelTools::SetPartial(const char* pcReason) { m_pImpl->m_partial.Set(pcReason); }

namespace {

// The selected rows, each made into a line by fnLine, on the clipboard; nothing without rows.
void CopySelected(CQuorvelToolContext& context,
                  const std::function<std::string(const CQuorvelRow&)>& fnLine)
{
    if (context.List() == nullptr) {
        return;
    }
    std::string stText;
    CQuorvelRow row;
    std::vector<int> stRows = context.SelectedRows();
    if (stRows.empty() && context.IsRowShown(context.CurrentRow())) {
        stRows.push_back(context.CurrentRow());
    }
    for (const int nRow : stRows) {
        if (context.ReadRow(nRow, row)) {
            stText += fnLine(row);
        }
    }
    if (!stText.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(stText));
    }
}

}  // namespace

void CQuorvelTools::CopyRows(bool bMessagesOnly)
{
    CopySelected(m_pImpl->m_context, [bMessagesOnly](const CQuorvelRow& row) {
        return QuorvelCopyLine(row, bMessagesOnly);
    });
}

void CQuorvelTools::CopyRowsAsCsv()
{
    CopySelected(m_pImpl->m_context, [](const CQuorvelRow& row) { return QuorvelCsvLine(row); });
}

std::string CQuorvelTools::CopyLine(int nRow, bool bMessageOnly) const
{
    CQuorvelRow row;
    return m_pImpl->m_context.ReadRow(nRow, row) ? QuorvelCopyLine(row, bMessageOnly)
                                                 : std::string();
}

std::string CQuorvelTools::DetailsText(int nRow) const
{
    CQuorvelRow row;
    return m_pImpl->m_context.ReadRow(nRow, row) ? QuorvelDetailsText(row) : std::string();
}

std::string CQuorvelTools::KindWord(int nCategory) { return QuorvelKindWord(nCategory); }
