// CQuorvelSettings: what the viewer remembers per user between runs: the last files and days
// opened, the last directory, the window's size and place, the columns' widths and order, the
// bars' last texts, and, when the user asks for it, the kinds shown. Private to the tools.
#pragma once

#include <QSettings>
#include <memory>
#include <string>
#include <vector>

#include "QuorvelToolContext.h"

class QMenu;

// At most this many recent files and days.
constexpr int QUORVEL_RECENT_MAX = 10;

// Kept with Qt's QSettings in the user's configuration directory ($XDG_CONFIG_HOME, else
// ~/.config), file quorvel/quorvel.conf. With QUORVEL_NO_SETTINGS=1 (which --no-settings sets)
// nothing is read or written and the window starts as it always did. The window and columns
// are restored when the tool is made and saved when it goes, before the window.
class CQuorvelSettings
{
public:
    explicit CQuorvelSettings(CQuorvelToolContext& rContext);
    ~CQuorvelSettings();
    CQuorvelSettings(const CQuorvelSettings&) = delete;
    CQuorvelSettings& operator=(const CQuorvelSettings&) = delete;

    // Whether settings are off for this process (QUORVEL_NO_SETTINGS=1).
    static bool IsDisabled();
    // Whether the columns took the widths of the last run (else they have the template's).
    bool RestoredWidths() const { return m_bRestoredWidths; }

    // After every load: the file or day shown goes to the top of the recent ones.
    void RowsChanged();
    // The kinds shown as they were last time, when the user asked to remember them.
    void RestoreKinds();
    // The menu's entries: the recent files and days, removing the missing ones, and "Remember
    // the kinds shown".
    void AddToMenu(QMenu& menu);
    // Opens recent entry nEntry (its file, or its whole day).
    void OpenRecent(int nEntry);
    // The recent entries, newest first: a path, or "day:" and a path.
    std::vector<std::string> RecentEntries() const;
    // The directory of the last file opened, or empty.
    QString LastDirectory() const;
    void SetRememberKinds(bool bRemember);
    bool IsRememberingKinds() const;
    // Writes what is to be remembered now (also done when the tool goes).
    void Save();
    // A list of texts kept under pcKey (a bar's history), written at once; empty and not
    // written when settings are off.
    QStringList Texts(const char* pcKey) const;
    void SetTexts(const char* pcKey, const QStringList& stTexts);

private:
    void SetRecent(const QStringList& stEntries);
    QStringList Recent() const;

    CQuorvelToolContext& m_rContext;
    std::unique_ptr<QSettings> m_pSettings;  // null when settings are off
    bool m_bRestoredWidths = false;
};
