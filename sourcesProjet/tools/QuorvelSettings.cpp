// CQuorvelSettings: the recent files and days, the last directory, the window and its
// columns, and the kinds shown, kept per user between runs.
#include "QuorvelSettings.h"

#include <QAction>
#include <QByteArray>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <cstdlib>
#include <cstring>

namespace {

// Passes state between the live window and one QSettings store, whose pointer stays null when
// settings are off, so methods that use the store test it first. The constructor applies the saved
// geometry, widths and order to the window and list, and the destructor writes them back through
// Save. Recent entries are plain texts in which a prefix tells a whole day from a single file:
// RowsChanged adds them after a load, and AddToMenu and OpenRecent turn them back into menu items
// and loads. The kinds are stored and restored only while a separate switch is on.
constexpr const char* KEY_RECENT = "recent";
constexpr const char* KEY_DIRECTORY = "lastDirectory";
constexpr const char* KEY_GEOMETRY = "window/geometry";
constexpr const char* KEY_WIDTHS = "columns/widths";
constexpr const char* KEY_ORDER = "columns/order";
constexpr const char* KEY_REMEMBER_KINDS = "rememberKinds";
constexpr const char* KEY_KINDS = "kinds";
// A recent entry that is a whole day.
const QString DAY_PREFIX = QStringLiteral("day:");
// The columns of every view; the merged views' last one is not remembered.
constexpr int REMEMBERED_COLUMNS = 5;

// The path of a recent entry.
QString EntryPath(const QString& stEntry)
{
    // "day:/logs/a.log" gives "/logs/a.log". A plain entry cannot be mistaken for a day, since
    // RowsChanged stores absolute paths.
    return stEntry.startsWith(DAY_PREFIX) ? stEntry.mid(DAY_PREFIX.size()) : stEntry;
}

bool IsMissing(const QString& stEntry)
{
    const QFileInfo info(EntryPath(stEntry));
    // A path that is now a directory counts as missing too, since only a file can be loaded.
    return !info.isFile();
}

}  // namespace

bool CQuorvelSettings::IsDisabled()
{
    const char* pcNoSettings = std::getenv("QUORVEL_NO_SETTINGS");
    // Only the exact text "1" turns settings off; an unset variable, an empty one or "true" leaves
    // them on.
    return pcNoSettings != nullptr && std::strcmp(pcNoSettings, "1") == 0;
}

CQuorvelSettings::CQuorvelSettings(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    // Leaving here keeps m_pSettings null, which is how the other methods know that nothing is to
    // be read or written.
    if (IsDisabled() || !m_rContext.IsReady()) {
        return;
    }
    m_pSettings = std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("quorvel"),
                                              QStringLiteral("quorvel"));
    const QByteArray stGeometry = m_pSettings->value(KEY_GEOMETRY).toByteArray();
    if (!stGeometry.isEmpty()) {
        m_rContext.Window()->restoreGeometry(stGeometry);
    }
    QHeaderView* pHeader = m_rContext.List()->horizontalHeader();
    const QStringList stWidths = m_pSettings->value(KEY_WIDTHS).toStringList();
    const QStringList stOrder = m_pSettings->value(KEY_ORDER).toStringList();
    const int nColumns = std::min(REMEMBERED_COLUMNS, pHeader->count());
    // Widths apply only when their number matches the columns; on a first run the list is empty
    // and the header keeps its own widths.
    if (stWidths.size() == nColumns) {
        for (int i = 0; i < nColumns; ++i) {
            bool bNumber = false;
            const int nWidth = stWidths[i].toInt(&bNumber);
            // A width beyond any screen is a damaged file's, not the user's.
            if (bNumber && nWidth > 0 && nWidth < 100000) {
                pHeader->resizeSection(i, nWidth);
                m_bRestoredWidths = true;
            }
        }
    }
    if (stOrder.size() == nColumns) {
        // Places are filled from the left. With a stored order that names each column once, a move
        // only shifts sections at or right of nVisual, so those placed before stay put.
        for (int nVisual = 0; nVisual < nColumns; ++nVisual) {
            bool bNumber = false;
            const int nLogical = stOrder[nVisual].toInt(&bNumber);
            if (bNumber && nLogical >= 0 && nLogical < nColumns) {
                pHeader->moveSection(pHeader->visualIndex(nLogical), nVisual);
            }
        }
    }
}

CQuorvelSettings::~CQuorvelSettings() { Save(); }

void CQuorvelSettings::Save()
{
    // The destructor comes through here as well, so the window and list must still be there for
    // anything to be written.
    if (!m_pSettings || !m_rContext.IsReady()) {
        return;
    }
    m_pSettings->setValue(KEY_GEOMETRY, m_rContext.Window()->saveGeometry());
    const QHeaderView* pHeader = m_rContext.List()->horizontalHeader();
    const int nColumns = std::min(REMEMBERED_COLUMNS, pHeader->count());
    QStringList stWidths;
    QStringList stOrder;
    // The same i is a logical index for the width and a visual place for the order, which is how
    // the constructor reads the two lists back.
    for (int i = 0; i < nColumns; ++i) {
        stWidths << QString::number(pHeader->sectionSize(i));
        stOrder << QString::number(pHeader->logicalIndex(i));
    }
    m_pSettings->setValue(KEY_WIDTHS, stWidths);
    m_pSettings->setValue(KEY_ORDER, stOrder);
    if (IsRememberingKinds()) {
        m_pSettings->setValue(KEY_KINDS, m_rContext.Host().KindsShown());
    }
    m_pSettings->sync();
}

QStringList CQuorvelSettings::Recent() const
{
    return m_pSettings ? m_pSettings->value(KEY_RECENT).toStringList() : QStringList();
}

void CQuorvelSettings::SetRecent(const QStringList& stEntries)
{
    if (m_pSettings) {
        // Entries come newest first, so cutting at the front ten drops the oldest when an eleventh
        // is added.
        m_pSettings->setValue(KEY_RECENT, stEntries.mid(0, QUORVEL_RECENT_MAX));
        m_pSettings->sync();
    }
}

// The key goes into the same store as the KEY_ constants, so a caller's key must differ from
// those.
QStringList CQuorvelSettings::Texts(const char* pcKey) const
{
    return m_pSettings ? m_pSettings->value(pcKey).toStringList() : QStringList();
}

void CQuorvelSettings::SetTexts(const char* pcKey, const QStringList& stTexts)
{
    if (m_pSettings) {
        m_pSettings->setValue(pcKey, stTexts);
        m_pSettings->sync();
    }
}

std::vector<std::string> CQuorvelSettings::RecentEntries() const
{
    std::vector<std::string> stEntries;
    for (const QString& stEntry : Recent()) {
        // The "day:" prefix stays in the text, so the caller can still tell a day from a file.
        stEntries.push_back(stEntry.toLocal8Bit().toStdString());
    }
    return stEntries;
}

QString CQuorvelSettings::LastDirectory() const
{
    return m_pSettings ? m_pSettings->value(KEY_DIRECTORY).toString() : QString();
}

void CQuorvelSettings::RowsChanged()
{
    if (!m_pSettings) {
        return;
    }
    const QString stPath = m_rContext.PathText();
    const QFileInfo info(stPath);
    // Only a file that is there is remembered; several files at once are not an entry.
    if (stPath.isEmpty() || !info.isFile() ||
        (m_rContext.Host().IsMergedView() && !m_rContext.Host().IsDayView())) {
        return;
    }
    const QString stEntry =
        (m_rContext.Host().IsDayView() ? DAY_PREFIX : QString()) + info.absoluteFilePath();
    QStringList stEntries = Recent();
    if (!stEntries.isEmpty() && stEntries.front() == stEntry &&
        m_pSettings->value(KEY_DIRECTORY).toString() == info.absolutePath()) {
        return;  // known already: a followed file is not written down again for every record
    }
    // Taking the entry out before putting it in front keeps it unique: with A, B, C stored,
    // opening C gives C, A, B.
    stEntries.removeAll(stEntry);
    stEntries.prepend(stEntry);
    SetRecent(stEntries);
    m_pSettings->setValue(KEY_DIRECTORY, info.absolutePath());
}

bool CQuorvelSettings::IsRememberingKinds() const
{
    return m_pSettings && m_pSettings->value(KEY_REMEMBER_KINDS, false).toBool();
}

void CQuorvelSettings::SetRememberKinds(bool bRemember)
{
    if (m_pSettings) {
        m_pSettings->setValue(KEY_REMEMBER_KINDS, bRemember);
        if (!bRemember) {
            // The stored kinds go with the switch, so turning it on again later does not bring
            // back an old choice.
            m_pSettings->remove(KEY_KINDS);
        }
        m_pSettings->sync();
    }
}

void CQuorvelSettings::RestoreKinds()
{
    // The switch can be on before any Save has stored kinds; the kinds shown are then left alone.
    // The first test also covers a null m_pSettings.
    if (!IsRememberingKinds() || !m_pSettings->contains(KEY_KINDS)) {
        return;
    }
    bool bNumber = false;
    const int nKinds = m_pSettings->value(KEY_KINDS).toInt(&bNumber);
    if (bNumber) {
        m_rContext.Host().ShowKinds(nKinds);
    }
}

void CQuorvelSettings::OpenRecent(int nEntry)
{
    // A copy of the list, so stEntry stays valid even when the load leads to RowsChanged rewriting
    // the stored entries.
    const QStringList stEntries = Recent();
    if (nEntry < 0 || nEntry >= stEntries.size() || m_rContext.Host().IsLoading()) {
        return;
    }
    const QString& stEntry = stEntries[nEntry];
    const std::string stPath = EntryPath(stEntry).toLocal8Bit().toStdString();
    if (stEntry.startsWith(DAY_PREFIX)) {
        m_rContext.Host().LoadDay(stPath);
    } else {
        m_rContext.Host().LoadFiles({stPath});
    }
}

void CQuorvelSettings::AddToMenu(QMenu& menu)
{
    if (!m_pSettings) {
        return;
    }
    QMenu* pRecent = menu.addMenu(QStringLiteral("Recent &files"));
    pRecent->setObjectName(QStringLiteral("QuorvelRecentMenu"));
    const QStringList stEntries = Recent();
    bool bMissing = false;
    for (int i = 0; i < stEntries.size(); ++i) {
        const QString& stEntry = stEntries[i];
        QString stText = QFileInfo(EntryPath(stEntry)).fileName();
        if (stEntry.startsWith(DAY_PREFIX)) {
            stText += QStringLiteral(" (whole day)");
        }
        if (IsMissing(stEntry)) {
            stText += QStringLiteral(" (missing)");
            bMissing = true;
        }
        // The action holds a position, not a path, and OpenRecent reads the list again when it is
        // chosen, so the menu has to be filled from the list as it stands.
        QAction* pEntry = pRecent->addAction(stText, [this, i]() { OpenRecent(i); });
        pEntry->setToolTip(EntryPath(stEntry));
        pEntry->setEnabled(!IsMissing(stEntry));
    }
    if (stEntries.isEmpty()) {
        pRecent->addAction(QStringLiteral("(none)"))->setEnabled(false);
    }
    pRecent->addSeparator();
    pRecent
        ->addAction(QStringLiteral("Remove the missing ones"),
                    [this]() {
                        QStringList stKept;
                        // The list and the files are looked at again when the action is chosen,
                        // not taken from when the menu was filled.
                        for (const QString& stEntry : Recent()) {
                            if (!IsMissing(stEntry)) {
                                stKept << stEntry;
                            }
                        }
                        SetRecent(stKept);
                    })
        ->setEnabled(bMissing);
    QAction* pRemember = menu.addAction(QStringLiteral("Remember the &kinds shown"),
                                        [this](bool bOn) { SetRememberKinds(bOn); });
    pRemember->setCheckable(true);
    // Setting the check mark does not emit triggered, which the lambda is connected to, so filling
    // the menu writes nothing to the store.
    pRemember->setChecked(IsRememberingKinds());
}
