// CQuorvelFilterBar: the bar's controls and what they make of the conditions; the chips are
// in QuorvelFilterChips.cpp, the matching of the rows in QuorvelFilterScan.cpp.
#include "QuorvelFilterBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "QuorvelFilterChips.h"
#include "QuorvelHistory.h"

namespace {

constexpr int TYPING_PAUSE_MS = 150;  // typing filters this long after the last key

// The fields in the order of the bar's list.
constexpr std::array<EQuorvelField, 6> FIELDS = {EQuorvelField::WholeRow, EQuorvelField::Message,
                                                 EQuorvelField::Class,    EQuorvelField::Method,
                                                 EQuorvelField::ThreadId, EQuorvelField::MessageId};
// Same order as FIELDS: the index in the combo box picks from both arrays, so they must change
// together. Index 2, for example, is "Class" here and EQuorvelField::Class there.
constexpr std::array<const char*, 6> FIELD_NAMES = {"Whole row", "Message",   "Class",
                                                    "Method",    "Thread id", "Message id"};

}  // namespace

CQuorvelFilterBar::CQuorvelFilterBar(CQuorvelToolContext& rContext)
    : m_rContext(rContext),
      m_scan(rContext, [this](std::vector<std::int32_t> stRows, bool bEveryRow) {
          // The scan hands its result to Finish through this callback, which keeps this object; it
          // must not be moved or copied while the scan can still answer.
          Finish(std::move(stRows), bEveryRow);
      })
{
    m_pTyping = new QTimer(m_rContext.Receiver());
    // One shot only: each key restarts the pause, so a quick run of keys filters once, after the
    // last one.
    m_pTyping->setSingleShot(true);
    QObject::connect(m_pTyping, &QTimer::timeout, m_rContext.Receiver(), [this]() { Start(); });
}

CQuorvelFilterBar::~CQuorvelFilterBar()
{
    // The chips' row goes with the bar, its parent.
    m_pChips.reset();
    // The pointer is null when the window has already destroyed the bar, and the delete then does
    // nothing.
    delete m_pBar.data();
}

// Builds the bar once, at the first Show. The signals are connected at the end, when all the
// controls exist, because their handlers read several of them.
void CQuorvelFilterBar::Make()
{
    m_pBar = new CQuorvelBarFrame(
        m_rContext.Window(), [this]() { AddChip(); }, [this]() { Hide(); });
    m_pBar->setObjectName(QStringLiteral("QuorvelFilterBar"));
    m_pBar->setAccessibleName(QStringLiteral("Filter bar"));
    m_pBar->setFrameShape(QFrame::StyledPanel);
    m_pBar->setAutoFillBackground(true);
    auto* pRows = new QVBoxLayout(m_pBar);
    pRows->setContentsMargins(6, 3, 3, 3);
    pRows->setSpacing(3);
    auto* pLayout = new QHBoxLayout();
    pLayout->setSpacing(6);
    pRows->addLayout(pLayout);

    auto* pLabel = new QLabel(QStringLiteral("Filter:"), m_pBar);
    m_pEdit = new CQuorvelBarEdit(
        m_pBar, [this](bool) { AddChip(); }, [this]() { Hide(); });
    m_pEdit->setObjectName(QStringLiteral("QuorvelFilterText"));
    m_pEdit->setAccessibleName(QStringLiteral("Text to filter by"));
    m_pEdit->setMinimumWidth(160);
    pLabel->setBuddy(m_pEdit);
    // The history is optional: here, in Hide and in AddChip it is used only when it is set.
    if (m_pHistory != nullptr) {
        m_pHistory->Attach(m_pEdit);
    }
    m_pField = new QComboBox(m_pBar);
    m_pField->setObjectName(QStringLiteral("QuorvelFilterField"));
    m_pField->setAccessibleName(QStringLiteral("Field to filter by"));
    for (const char* pcName : FIELD_NAMES) {
        m_pField->addItem(QString::fromLatin1(pcName));
    }
    m_pMatchCase = new QCheckBox(QStringLiteral("Match case"), m_pBar);
    m_pMatchCase->setObjectName(QStringLiteral("QuorvelFilterMatchCase"));
    m_pMatchCase->setAccessibleName(QStringLiteral("Match case"));
    m_pRegex = new QCheckBox(QStringLiteral("Regular expression"), m_pBar);
    m_pRegex->setObjectName(QStringLiteral("QuorvelFilterRegex"));
    m_pRegex->setAccessibleName(QStringLiteral("Regular expression"));
    m_pMode = new QComboBox(m_pBar);
    m_pMode->setObjectName(QStringLiteral("QuorvelFilterMode"));
    m_pMode->setAccessibleName(QStringLiteral("Show or hide the matching rows"));
    // The order counts: FieldCondition takes index 1, "Hide matching", as the condition that
    // excludes rows.
    m_pMode->addItem(QStringLiteral("Show matching"));
    m_pMode->addItem(QStringLiteral("Hide matching"));
    auto* pAdd = new QToolButton(m_pBar);
    pAdd->setObjectName(QStringLiteral("QuorvelFilterAdd"));
    pAdd->setText(QStringLiteral("Add"));
    pAdd->setToolTip(QStringLiteral("Keep this condition and type another (Enter)"));
    pAdd->setAccessibleName(QStringLiteral("Add the condition"));
    m_pCount = new QLabel(m_pBar);
    m_pCount->setObjectName(QStringLiteral("QuorvelFilterCount"));
    m_pCount->setAccessibleName(QStringLiteral("Rows shown"));
    // Room for two counts of seven digits, so that the controls after it do not shift as the
    // numbers change.
    m_pCount->setMinimumWidth(
        m_pCount->fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000 rows")));
    auto* pClose = new QToolButton(m_pBar);
    pClose->setText(QStringLiteral("\u00D7"));
    pClose->setToolTip(QStringLiteral("Close and show every row (Escape)"));
    pClose->setAccessibleName(QStringLiteral("Close the filter bar"));
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             pLabel, m_pEdit, m_pField, m_pMatchCase, m_pRegex, m_pMode, pAdd, m_pCount, pClose}) {
        pLayout->addWidget(pWidget);
    }
    // The dialog's "Load" stays the default button: the bar's buttons never take Enter.
    for (QToolButton* pButton : {pAdd, pClose}) {
        pButton->setFocusPolicy(Qt::TabFocus);
    }

    // The time range, on a row of its own.
    auto* pTimes = new QHBoxLayout();
    pTimes->setSpacing(6);
    pRows->addLayout(pTimes);
    auto* pFromLabel = new QLabel(QStringLiteral("Time from:"), m_pBar);
    // Makes either end of the time range. Its first callback filters at once instead of waiting
    // for the typing pause, and makes no chip: the times stay in their fields. The second closes
    // the bar.
    const auto timeEdit = [this](const char* pcName, const char* pcAccessible) {
        auto* pEdit = new CQuorvelBarEdit(
            m_pBar, [this](bool) { Request(false); }, [this]() { Hide(); });
        pEdit->setObjectName(QString::fromLatin1(pcName));
        pEdit->setAccessibleName(QString::fromLatin1(pcAccessible));
        pEdit->setPlaceholderText(QStringLiteral("hh:mm:ss.mmm"));
        pEdit->setToolTip(
            QStringLiteral("hh:mm, hh:mm:ss, hh:mm:ss.mmm or DD/MM/YYYY hh:mm:ss.mmm"));
        // Wide enough for the longest form, date and time with milliseconds, and 12 pixels more.
        pEdit->setMinimumWidth(
            pEdit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00.000")) + 12);
        return pEdit;
    };
    m_pFrom = timeEdit("QuorvelFilterFrom", "Time from");
    pFromLabel->setBuddy(m_pFrom);
    auto* pToLabel = new QLabel(QStringLiteral("to:"), m_pBar);
    m_pTo = timeEdit("QuorvelFilterTo", "Time to");
    pToLabel->setBuddy(m_pTo);
    m_pTimeError = new QLabel(m_pBar);
    m_pTimeError->setObjectName(QStringLiteral("QuorvelFilterTimeError"));
    m_pTimeError->setAccessibleName(QStringLiteral("Time error"));
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{pFromLabel, m_pFrom, pToLabel, m_pTo, m_pTimeError}) {
        pTimes->addWidget(pWidget);
    }
    pTimes->addStretch(1);

    m_pError = new QLabel(m_pBar);
    m_pError->setObjectName(QStringLiteral("QuorvelFilterError"));
    m_pError->setAccessibleName(QStringLiteral("Pattern error"));
    // Hidden while there is no error; ShowFieldError compares against this state to see whether
    // anything changed.
    m_pError->hide();
    pRows->addWidget(m_pError);
    m_pChips = std::make_unique<CQuorvelFilterChips>(m_pBar, m_rContext.Receiver(), [this]() {
        // A chip's button took it away.
        m_pBar->adjustSize();
        m_rContext.PlaceBars();
        // The focus goes back to the text, so that typing can go on after a chip is removed.
        m_pEdit->setFocus(Qt::OtherFocusReason);
        Start();
    });
    pRows->addWidget(m_pChips->Widget());

    QObject* pReceiver = m_rContext.Receiver();
    // The pattern error follows every key, while the filtering waits for the pause.
    QObject::connect(m_pEdit, &QLineEdit::textChanged, pReceiver, [this]() {
        ShowFieldError();
        Request(true);
    });
    // A box or a list changes in one step, so this filters without a pause. The error is checked
    // too, as the same text can turn invalid: "(" is a fine text but not a complete regular
    // expression.
    const auto changed = [this]() {
        ShowFieldError();
        Request(false);
    };
    for (QLineEdit* pEdit : {m_pFrom, m_pTo}) {
        QObject::connect(pEdit, &QLineEdit::textChanged, pReceiver, [this]() {
            ShowTimeError();
            Request(true);
        });
    }
    // Connected only after the lists are filled: the first item added changes the current index
    // from -1 to 0, which would otherwise start a filtering while the bar is still being built.
    QObject::connect(m_pField, &QComboBox::currentIndexChanged, pReceiver, changed);
    QObject::connect(m_pMode, &QComboBox::currentIndexChanged, pReceiver, changed);
    QObject::connect(m_pMatchCase, &QCheckBox::toggled, pReceiver, changed);
    QObject::connect(m_pRegex, &QCheckBox::toggled, pReceiver, changed);
    QObject::connect(pAdd, &QToolButton::clicked, pReceiver, [this]() { AddChip(); });
    QObject::connect(pClose, &QToolButton::clicked, pReceiver, [this]() { Hide(); });
    m_pBar->adjustSize();
    m_rContext.AddBar(m_pBar);
}

void CQuorvelFilterBar::Show()
{
    if (!m_rContext.Window()) {
        return;
    }
    if (!m_pBar) {
        Make();
    }
    // Set before the request below, because Conditions and TimeRange return nothing while the bar
    // is inactive.
    m_bActive = true;
    m_pBar->show();
    m_rContext.PlaceBars();
    m_pBar->raise();
    m_pEdit->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected, so the next key replaces it; until then it still filters.
    m_pEdit->selectAll();
    // Applies again the chips, the text and the times that were left in the bar when it was last
    // closed.
    Request(false);
}

void CQuorvelFilterBar::Hide()
{
    CQuorvelCondition condition;
    QString stError;
    // Only a text that makes a valid condition is remembered, neither an empty one nor a broken
    // pattern.
    if (m_pHistory != nullptr && FieldCondition(condition, stError)) {
        m_pHistory->Add(m_pEdit->text());
    }
    // Must come before ApplyNow: with the bar inactive there are no conditions and no time range,
    // so the run below brings all the rows back. The controls and chips keep their contents for
    // the next Show.
    m_bActive = false;
    m_pBar->hide();
    m_rContext.PlaceBars();
    ApplyNow();  // every row again
    if (QTableView* pList = m_rContext.List()) {
        pList->setFocus(Qt::OtherFocusReason);
    }
}

// Makes a condition of the text field and the controls beside it. False means either that there is
// no text, with stError empty, or that the pattern is invalid, with stError saying why; in both
// cases the condition is left as it was passed in.
bool CQuorvelFilterBar::FieldCondition(CQuorvelCondition& condition, QString& stError) const
{
    stError.clear();
    // The edit and the other controls exist only as long as the bar, so the bar is tested first.
    if (!m_pBar || m_pEdit->text().isEmpty()) {
        return false;
    }
    const QString stText = m_pEdit->text();
    const bool bMatchCase = m_pMatchCase->isChecked();
    if (m_pRegex->isChecked()) {
        // Compiled here only to check it and to get the error's place and wording; the matcher is
        // made from the text itself.
        const QRegularExpression pattern(stText, bMatchCase
                                                     ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
        if (!pattern.isValid()) {
            stError = QStringLiteral("Invalid pattern at %1: %2")
                          .arg(pattern.patternErrorOffset())
                          .arg(pattern.errorString());
            return false;
        }
        condition.pMatcher = QuorvelPatternMatcher(stText, bMatchCase);
    } else {
        condition.pMatcher = QuorvelTextMatcher(stText, bMatchCase);
    }
    // A combo box without a current item has index -1, which becomes 0, the whole row. The upper
    // limit is 5, the last field.
    const int nField = std::clamp(m_pField->currentIndex(), 0, static_cast<int>(FIELDS.size()) - 1);
    condition.eField = FIELDS[static_cast<std::size_t>(nField)];
    condition.bExclude = m_pMode->currentIndex() == 1;
    return true;
}

// Shows or clears the pattern error and returns true when there is none, which includes an empty
// text.
bool CQuorvelFilterBar::ShowFieldError()
{
    CQuorvelCondition condition;
    QString stError;
    FieldCondition(condition, stError);
    // Nothing to do when the label already shows this error, or is already hidden with none. This
    // spares resizing and placing the bars at every key.
    if (stError == m_pError->text() && stError.isEmpty() == m_pError->isHidden()) {
        return stError.isEmpty();
    }
    m_pError->setText(stError);
    m_pError->setVisible(!stError.isEmpty());
    // The description gives the error to screen readers while the focus stays in the text field.
    m_pEdit->setAccessibleDescription(stError);
    m_pBar->adjustSize();
    m_rContext.PlaceBars();
    return stError.isEmpty();
}

// The chips' conditions, then the text still in the field as one more: two chips and a valid text
// make three. An empty text or an invalid pattern adds nothing, so the chips go on filtering while
// a pattern is half typed.
std::vector<CQuorvelCondition> CQuorvelFilterBar::Conditions()
{
    // The chips are null until Make has run.
    if (!m_bActive || !m_pChips) {
        return {};
    }
    std::vector<CQuorvelCondition> stConditions = m_pChips->Conditions();
    CQuorvelCondition field;
    QString stError;
    if (FieldCondition(field, stError)) {
        stConditions.push_back(field);
    }
    return stConditions;
}

// Each end counts only when its text is a valid time. With 10:00 as the start and an unreadable
// end, bHasFrom is true and bHasTo false, so one mistyped end does not cancel the other.
CQuorvelTimeRange CQuorvelFilterBar::TimeRange() const
{
    CQuorvelTimeRange range;
    if (!m_bActive || !m_pBar) {
        return range;
    }
    range.bHasFrom =
        QuorvelParseTime(m_pFrom->text().toStdString(), range.from) == EQuorvelTimeText::Valid;
    range.bHasTo =
        QuorvelParseTime(m_pTo->text().toStdString(), range.to) == EQuorvelTimeText::Valid;
    return range;
}

void CQuorvelFilterBar::ShowTimeError()
{
    QStringList stBad;
    for (QLineEdit* pEdit : {m_pFrom, m_pTo}) {
        CQuorvelTime time;
        // Only Invalid is reported as an error. A text that is neither Valid nor Invalid gives no
        // message and simply does not set its end of the range.
        const bool bBad =
            QuorvelParseTime(pEdit->text().toStdString(), time) == EQuorvelTimeText::Invalid;
        pEdit->setAccessibleDescription(bBad ? QStringLiteral("Not a time") : QString());
        if (bBad) {
            stBad << QStringLiteral("\"%1\"").arg(pEdit->text());
        }
    }
    // Both bad texts are named in one message, joined by a comma. The label stays in place when
    // there is no error and only loses its text.
    m_pTimeError->setText(stBad.isEmpty() ? QString()
                                          : QStringLiteral("Not a time: %1 (hh:mm, hh:mm:ss, "
                                                           "hh:mm:ss.mmm or DD/MM/YYYY "
                                                           "hh:mm:ss.mmm)")
                                                .arg(stBad.join(QStringLiteral(", "))));
    m_pBar->adjustSize();
    m_rContext.PlaceBars();
}

std::vector<CQuorvelHighlight> CQuorvelFilterBar::Highlights() const
{
    if (!m_bActive || !m_pBar) {
        return {};
    }
    std::vector<CQuorvelHighlight> stHighlights = m_pChips->Highlights();
    CQuorvelCondition field;
    QString stError;
    // A text whose matching rows are hidden is not marked: none of the rows on show would be there
    // because of it.
    if (FieldCondition(field, stError) && !field.bExclude) {
        stHighlights.push_back({m_pEdit->text(), m_pRegex->isChecked(), m_pMatchCase->isChecked()});
    }
    return stHighlights;
}

void CQuorvelFilterBar::AddChip()
{
    CQuorvelCondition condition;
    QString stError;
    if (!FieldCondition(condition, stError)) {
        return;  // nothing to keep, or an invalid pattern (its error is shown)
    }
    if (m_pHistory != nullptr) {
        m_pHistory->Add(m_pEdit->text());
    }
    // The same index and limits as in FieldCondition, so that the label names the field the
    // condition tests.
    const int nField = std::clamp(m_pField->currentIndex(), 0, static_cast<int>(FIELDS.size()) - 1);
    const QString stLabel = QuorvelChipLabel(
        QString::fromLatin1(FIELD_NAMES[static_cast<std::size_t>(nField)]), condition.bExclude,
        m_pRegex->isChecked(), m_pMatchCase->isChecked(), m_pEdit->text());
    // The condition is moved away here, so the label, which needs its bExclude, has to be built
    // before.
    m_pChips->Add(std::move(condition),
                  {m_pEdit->text(), m_pRegex->isChecked(), m_pMatchCase->isChecked()}, stLabel);

    {
        // The text became the chip: the conditions are the same, nothing to filter again.
        const QSignalBlocker blocker(m_pEdit);
        m_pEdit->clear();
    }
    // A pause still running from the last key would only repeat the filtering that Start begins
    // below.
    m_pTyping->stop();
    // With its signals blocked the edit did not report the clearing, so the error is brought up to
    // date by hand.
    ShowFieldError();
    m_pBar->adjustSize();
    m_rContext.PlaceBars();
    // When Enter came before the typing pause had ended, the rows were not yet filtered by this
    // text; this run does it.
    Start();
}

// After typing, each call starts the pause anew: keys at 0, 100 and 200 ms filter at 350 ms.
// Otherwise a waiting run is dropped, since the one started here already reads the latest contents
// of the controls.
void CQuorvelFilterBar::Request(bool bAfterTyping)
{
    if (bAfterTyping) {
        m_pTyping->start(TYPING_PAUSE_MS);
    } else {
        m_pTyping->stop();
        Start();
    }
}

// The conditions and the range are collected here, at the start, so the scan works on the
// controls' state of this moment. Its result arrives in Finish.
void CQuorvelFilterBar::Start() { m_scan.Start(Conditions(), TimeRange()); }

// Filters before returning and gives the number of rows shown. This relies on RunNow calling
// Finish before it returns, as Finish sets m_nShown.
int CQuorvelFilterBar::ApplyNow()
{
    m_pTyping->stop();
    if (m_rContext.List() == nullptr) {
        // Without a list there is nowhere to show a result, so a scan under way is dropped and no
        // rows are counted.
        m_scan.Drop();
        return 0;
    }
    m_scan.RunNow(Conditions(), TimeRange());
    return m_nShown;
}

// Receives the result of both ways of filtering and brings the list, the marks and the count up to
// date, in this order. With bEveryRow set, stRows is not read.
void CQuorvelFilterBar::Finish(std::vector<std::int32_t> stRows, bool bEveryRow)
{
    const int nRows = m_rContext.RowCount();
    if (bEveryRow) {
        m_nShown = nRows;
        m_rContext.ShowRows({}, true);
    } else {
        // The size must be taken before the vector is moved into ShowRows.
        m_nShown = static_cast<int>(stRows.size());
        m_rContext.ShowRows(std::move(stRows), false);
    }
    if (CQuorvelHighlighter* pHighlighter = m_rContext.Highlighter()) {
        // The marks go into the highlighter's place for the filter. With the bar closed Highlights
        // is empty, which clears them.
        pHighlighter->Set(CQuorvelHighlighter::FILTER, Highlights());
    }
    // A run can end without a bar, and its count label exists only with it.
    if (m_pBar) {
        m_pCount->setText(QStringLiteral("%1 of %2 rows").arg(m_nShown).arg(nRows));
    }
    // Called last, so that the listener finds the rows, the marks and the number shown already up
    // to date.
    if (m_onFiltered) {
        m_onFiltered();
    }
}

// True tells the caller that the new rows have been filtered here, false that it is left to show
// them as they are.
bool CQuorvelFilterBar::RowsChanged()
{
    // New rows are shown until filtered; with the bar closed there is nothing to hide.
    if (!m_bActive) {
        return false;
    }
    // Runs at once and not through the timer or Start, so the new rows are already filtered when
    // this returns.
    ApplyNow();
    return true;
}
