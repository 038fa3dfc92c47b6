// CQuorvelTools: the main window's tools, made, told of new rows and destroyed together.
#include "QuorvelTools.h"

#include <QClipboard>
#include <QGuiApplication>

#include "QarnMfcWidgets.h"
#include "QarnSettings.h"
#include "QuorvelCommands.h"
#include "QuorvelDayView.h"
#include "QuorvelDetails.h"
#include "QuorvelFilterBar.h"
#include "QuorvelFindBar.h"
#include "QuorvelFollower.h"
#include "QuorvelSettings.h"
#include "QuorvelToolContext.h"

// The members are made in this order and go in the reverse one: every tool before the context
// whose receiver ends their connections.
struct CQuorvelTools::Impl
{
    Impl(CQuorvelRows& rHost, CQuorvelTools& rTools)
        : m_context(rHost),
          m_settings(m_context),
          m_findBar(m_context),
          m_filterBar(m_context),
          m_details(m_context),
          m_follower(m_context),
          m_dayView(m_context),
          m_commands(m_context, rTools)
    {
    }

    CQuorvelToolContext m_context;
    CQuorvelSettings m_settings;
    CQuorvelFindBar m_findBar;
    CQuorvelFilterBar m_filterBar;
    CQuorvelDetails m_details;
    CQuorvelFollower m_follower;
    CQuorvelDayView m_dayView;
    CQuorvelCommands m_commands;
};

CQuorvelTools::CQuorvelTools(CQuorvelRows& rHost) : m_pImpl(std::make_unique<Impl>(rHost, *this))
{
    CQuorvelToolContext& context = m_pImpl->m_context;
    if (!context.IsReady()) {
        return;
    }
    // Find goes over the shown rows: it counts again whenever the filter changed them.
    CQuorvelFindBar& findBar = m_pImpl->m_findBar;
    m_pImpl->m_filterBar.SetOnFiltered([&findBar]() { findBar.RowsChanged(); });
    QarnSetAccessibleName(rHost.PathField(), "Log file path");
    QarnSetAccessibleName(rHost.RowList(), "Messages");
    QarnSetAccessibleName(rHost.StatusLine(), "Counts");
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
    // The filter first: the find bar then counts among the rows it shows.
    if (!m_pImpl->m_filterBar.RowsChanged()) {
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

void CQuorvelTools::CopyRows(bool bMessagesOnly)
{
    CQuorvelToolContext& context = m_pImpl->m_context;
    if (context.List() == nullptr) {
        return;
    }
    std::string stText;
    CQuorvelRow row;
    for (const int nRow : context.SelectedRows()) {
        if (context.ReadRow(nRow, row)) {
            stText += QuorvelCopyLine(row, bMessagesOnly);
        }
    }
    if (!stText.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(stText));
    }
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
