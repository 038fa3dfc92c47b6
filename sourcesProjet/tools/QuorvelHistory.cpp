// CQuorvelHistory: a bar's last texts, offered in its field through a completer.
#include "QuorvelHistory.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <algorithm>

#include "QuorvelSettings.h"
#include "QuorvelToolContext.h"

CQuorvelHistory::CQuorvelHistory(CQuorvelSettings& rSettings, const char* pcKey)
    : m_rSettings(rSettings), m_pcKey(pcKey), m_stTexts(rSettings.Texts(pcKey))
{
    m_stTexts.removeAll(QString());
    m_stTexts.removeDuplicates();
    m_stTexts = m_stTexts.mid(0, QUORVEL_HISTORY_MAX);
}

void CQuorvelHistory::Attach(QLineEdit* pEdit)
{
    if (pEdit == nullptr) {
        return;
    }
    auto* pCompleter = new QCompleter(pEdit);
    auto* pModel = new QStringListModel(m_stTexts, pCompleter);
    pCompleter->setModel(pModel);
    pCompleter->setCompletionMode(QCompleter::PopupCompletion);
    pCompleter->setFilterMode(Qt::MatchContains);
    pCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    pCompleter->setMaxVisibleItems(10);
    pCompleter->setWidget(pEdit);
    pEdit->setCompleter(pCompleter);
    m_stModels.emplace_back(pModel);

    QAbstractItemView* pPopup = pCompleter->popup();
    pPopup->setObjectName(QStringLiteral("QuorvelHistoryPopup"));
    pPopup->setAccessibleName(QStringLiteral("Texts used before"));
    // Filters run last installed first: these keys are the list's own before the completer
    // would pass them on to the field, where Enter would act on the bar and Escape close it.
    pPopup->installEventFilter(
        new CQuorvelEventHook(pPopup, [pEdit, pPopup](QObject*, QEvent* pEvent) {
            if (pEvent->type() != QEvent::KeyPress || !pPopup->isVisible()) {
                return false;
            }
            const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
            if (nKey == Qt::Key_Escape) {
                pPopup->hide();
                return true;
            }
            // Enter on a text chosen takes it; with none chosen, Enter is the field's as before.
            const QModelIndex current = pPopup->currentIndex();
            if ((nKey == Qt::Key_Return || nKey == Qt::Key_Enter) && current.isValid()) {
                pPopup->hide();
                pEdit->setText(current.data().toString());
                return true;
            }
            return false;
        }));
    // Down in the field shows every text (narrowed to what the field holds, if anything).
    pEdit->installEventFilter(
        new CQuorvelEventHook(pEdit, [pEdit, pCompleter](QObject*, QEvent* pEvent) {
            if (pEvent->type() != QEvent::KeyPress ||
                static_cast<QKeyEvent*>(pEvent)->key() != Qt::Key_Down ||
                pCompleter->popup()->isVisible() || pCompleter->model()->rowCount() == 0) {
                return false;
            }
            pCompleter->setCompletionPrefix(pEdit->text());
            pCompleter->complete();
            return true;
        }));
}

void CQuorvelHistory::Add(const QString& stText)
{
    if (stText.isEmpty() || (!m_stTexts.isEmpty() && m_stTexts.front() == stText)) {
        return;
    }
    m_stTexts.removeAll(stText);
    m_stTexts.prepend(stText);
    m_stTexts = m_stTexts.mid(0, QUORVEL_HISTORY_MAX);
    m_rSettings.SetTexts(m_pcKey, m_stTexts);
    // Fields gone since are passed over.
    m_stModels.erase(std::remove_if(m_stModels.begin(), m_stModels.end(),
                                    [](const QPointer<QStringListModel>& p) { return p.isNull(); }),
                     m_stModels.end());
    for (const QPointer<QStringListModel>& pModel : m_stModels) {
        pModel->setStringList(m_stTexts);
    }
}
