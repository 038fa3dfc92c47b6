// CQuorvelDetails: the whole current record in a window of its own.
#include "QuorvelDetails.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

CQuorvelDetails::CQuorvelDetails(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    if (QTableView* pList = m_rContext.List()) {
        // Update runs at every change of the current row, but returns at once until Show has made
        // the window.
        QObject::connect(pList->selectionModel(), &QItemSelectionModel::currentChanged,
                         m_rContext.Receiver(), [this]() { Update(); });
    }
}

// The pointer is null if the host's window has already destroyed the dialog, its child. The text
// widget goes with the dialog.
CQuorvelDetails::~CQuorvelDetails() { delete m_pWindow.data(); }

void CQuorvelDetails::Make()
{
    QWidget* pHost = m_rContext.Window();
    // A dialog that does not block the window: Escape closes it.
    m_pWindow = new QDialog(pHost);
    m_pWindow->setModal(false);
    m_pWindow->setObjectName(QStringLiteral("QuorvelDetails"));
    m_pWindow->setWindowTitle(QStringLiteral("Record details"));
    m_pWindow->setAccessibleName(QStringLiteral("Record details"));
    auto* pLayout = new QVBoxLayout(m_pWindow);
    m_pText = new QPlainTextEdit(m_pWindow);
    m_pText->setObjectName(QStringLiteral("QuorvelDetailsText"));
    m_pText->setAccessibleName(QStringLiteral("Record"));
    m_pText->setReadOnly(true);
    m_pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pLayout->addWidget(m_pText);
    m_pWindow->resize(520, 320);
    if (pHost != nullptr) {
        // Beside the list's top right corner, where it hides the fewest rows.
        m_pWindow->move(pHost->mapToGlobal(QPoint(pHost->width() - 540, 90)));
    }
}

void CQuorvelDetails::Update()
{
    // m_pText may be used only while the window exists, which this test ensures.
    if (!m_pWindow || !m_rContext.List()) {
        return;
    }
    const int nCurrent = m_rContext.CurrentRow();
    CQuorvelRow row;
    std::string stText("No record selected.\n");
    if (nCurrent >= 0) {
        // A row that cannot be read leaves the text empty, so that the previous record does not
        // stay on show; the notice above is for no current row at all.
        stText = m_rContext.ReadRow(nCurrent, row) ? QuorvelDetailsText(row) : std::string();
    }
    m_pText->setPlainText(QString::fromLocal8Bit(stText));
    // What the bars match, marked as in the list's cells.
    QList<QTextEdit::ExtraSelection> stMarks;
    if (const CQuorvelHighlighter* pHighlighter = m_rContext.Highlighter()) {
        // The ranges are searched in the text as the editor holds it, so that their positions fit
        // its document.
        const QString stShown = m_pText->toPlainText();
        for (const auto& [nStart, nLength] : QuorvelHighlightRanges(stShown, pHighlighter->All())) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_pText->document());
            // The first call sets both ends of the selection, the second moves only one: start 10
            // and length 4 mark positions 10 to 14.
            mark.cursor.setPosition(nStart);
            mark.cursor.setPosition(nStart + nLength, QTextCursor::KeepAnchor);
            mark.format.setBackground(QColor(255, 236, 128));
            stMarks.append(mark);
        }
    }
    // An empty list is set as well, since this is what removes the marks of the record before.
    m_pText->setExtraSelections(stMarks);
}

void CQuorvelDetails::Show()
{
    if (!m_rContext.Window()) {
        return;
    }
    // Closing the dialog only hides it, so a later Show finds the same window again, at the place
    // where the user left it.
    if (!m_pWindow) {
        Make();
    }
    Update();
    m_pWindow->show();
    m_pWindow->raise();
}
