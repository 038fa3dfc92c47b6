// CQuorvelKeysHelp: the keys of the main window, listed in a dialog of their own.
#include "QuorvelKeysHelp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Lists the keys in a two-column table, in a dialog that leaves the main window usable. The rows
// come from the constant KEY_LINES; nothing here handles the keys themselves, so a shortcut
// changed elsewhere has to be changed in that array by hand. Show builds the dialog through Make
// when there is none and otherwise brings the existing one to the front. Closing only hides it, so
// its table is filled once.
struct KeyLine
{
    const char* pcKeys;
    const char* pcWhat;
};

// The same keys as the viewer's page and its manual page list.
constexpr KeyLine KEY_LINES[] = {
    {"Enter", "Load the file named in the path field"},
    {"Escape", "Close the window; during a load, stop it and keep the rows read so far"},
    {"Ctrl+O", "Choose a file and load it; several chosen are shown merged"},
    {"F5", "Load the file again, keeping the selected record (Escape meanwhile cancels it)"},
    {"Ctrl+T", "Follow the file: show what is added to it, and the next day's file at midnight"},
    {"Ctrl+F", "Find a text in the rows"},
    {"Enter, F3", "Next match (in the find bar, or F3 anywhere)"},
    {"Shift+Enter, Shift+F3", "Previous match"},
    {"Home, End, Page Up, Page Down",
     "Go to and select the first, last or another page's row "
     "(Home and End with Ctrl as well)"},
    {"Ctrl+Page Up, Ctrl+Page Down", "The day file of the day before, after"},
    {"Ctrl+A", "Select every row"},
    {"Ctrl+C", "Copy the selected rows (tab-separated fields)"},
    {"Alt+Enter, double click", "Details of the current record"},
    {"Menu key, right click",
     "Copy, Copy as CSV, Copy message, Details, Find, Open day, Recent files, Reload, Follow"},
    {"F1", "This list of keys"},
};

}  // namespace

// The host's window may have deleted the dialog first as its child; the QPointer is then null and
// nothing happens.
CQuorvelKeysHelp::~CQuorvelKeysHelp() { delete m_pWindow.data(); }

void CQuorvelKeysHelp::Make()
{
    m_pWindow = new QDialog(m_rContext.Window());
    m_pWindow->setObjectName(QStringLiteral("QuorvelKeys"));
    m_pWindow->setWindowTitle(QStringLiteral("Keys"));
    m_pWindow->setAccessibleName(QStringLiteral("Keys"));
    m_pWindow->setModal(false);
    auto* pLayout = new QVBoxLayout(m_pWindow);
    // The row count is taken from the array, so a line added there needs no other change.
    auto* pTable = new QTableWidget(static_cast<int>(std::size(KEY_LINES)), 2, m_pWindow);
    pTable->setObjectName(QStringLiteral("QuorvelKeysTable"));
    pTable->setAccessibleName(QStringLiteral("Keys"));
    pTable->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("What it does")});
    pTable->verticalHeader()->hide();
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pTable->setWordWrap(true);
    int nRow = 0;
    for (const KeyLine& line : KEY_LINES) {
        // The table takes ownership of the items.
        pTable->setItem(nRow, 0, new QTableWidgetItem(QString::fromUtf8(line.pcKeys)));
        pTable->setItem(nRow, 1, new QTableWidgetItem(QString::fromUtf8(line.pcWhat)));
        ++nRow;
    }
    pTable->horizontalHeader()->setStretchLastSection(true);
    // Column widths come before row heights, because the height of wrapped text depends on the
    // width it is given.
    pTable->resizeColumnToContents(0);
    pTable->resizeRowsToContents();
    pLayout->addWidget(pTable);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, m_pWindow);
    // "Close" has the reject role in a button box, so it arrives as rejected, the same way out as
    // Escape.
    QObject::connect(pButtons, &QDialogButtonBox::rejected, m_pWindow.data(), &QDialog::reject);
    pLayout->addWidget(pButtons);
    m_pWindow->resize(620, 440);
}

void CQuorvelKeysHelp::Show()
{
    // Without a host window there is nothing to attach the dialog to, and it is not made.
    if (m_rContext.Window() == nullptr) {
        return;
    }
    if (!m_pWindow) {
        Make();
    }
    m_pWindow->show();
    // On a dialog already open behind another window show changes nothing; raise and
    // activateWindow bring it forward and give it the keyboard.
    m_pWindow->raise();
    m_pWindow->activateWindow();
}
