// CQuorvelHistory: the last texts used in a bar's text field, offered again in that field and
// kept in the settings between runs. Private to the tools.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class CQuorvelSettings;
class QLineEdit;
class QStringListModel;

// At most this many texts, newest first; a text used again moves to the front.
constexpr int QUORVEL_HISTORY_MAX = 20;

// Reads its texts from the settings when made and writes them at each new one; with settings
// off (QUORVEL_NO_SETTINGS=1) they are offered for the run and written nowhere. The settings
// must outlive it. The fields it is attached to own what it adds to them (a completer and its
// list), so a field may go before or after it.
class CQuorvelHistory
{
public:
    CQuorvelHistory(CQuorvelSettings& rSettings, const char* pcKey);
    CQuorvelHistory(const CQuorvelHistory&) = delete;
    CQuorvelHistory& operator=(const CQuorvelHistory&) = delete;

    // Offers the texts in pEdit: typing narrows them to those that hold what is typed, and Down
    // shows them all; a text chosen (Enter, a click) goes into the field. Escape closes only the
    // list; Enter with no text chosen in it closes it and acts on the field as always.
    void Attach(QLineEdit* pEdit);
    // A text was used: it goes to the front. An empty text is not kept.
    void Add(const QString& stText);
    QStringList Texts() const { return m_stTexts; }

private:
    CQuorvelSettings& m_rSettings;
    const char* m_pcKey;
    QStringList m_stTexts;
    std::vector<QPointer<QStringListModel>> m_stModels;
};
