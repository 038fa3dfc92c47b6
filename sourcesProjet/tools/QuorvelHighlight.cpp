// Highlighting what the bars match, in the list's cells and in the details.
#include "QuorvelHighlight.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace {

// The pattern of a highlight, compiled once for the many cells painted with it rather than
// once a cell: the last few patterns of this thread, the newest first (a copy shares the
// compiled pattern).
QRegularExpression CompiledPattern(const CQuorvelHighlight& h)
{
    // Beyond this many patterns used in turn, each lookup would miss and compile again.
    constexpr std::size_t KEPT = 8;
    const QRegularExpression::PatternOptions eOptions =
        h.bMatchCase ? QRegularExpression::NoPatternOption
                     : QRegularExpression::CaseInsensitiveOption;
    thread_local std::vector<QRegularExpression> s_stKept;
    // The options count as well as the text: the same pattern with and without case makes two
    // entries.
    const auto it =
        std::find_if(s_stKept.begin(), s_stKept.end(), [&](const QRegularExpression& pattern) {
            return pattern.pattern() == h.stText && pattern.patternOptions() == eOptions;
        });
    if (it != s_stKept.end()) {
        // Brings the found pattern to the front and moves those before it back by one: A B C with
        // C found becomes C A B.
        std::rotate(s_stKept.begin(), it, it + 1);
    } else {
        if (s_stKept.size() >= KEPT) {
            s_stKept.pop_back();
        }
        // An invalid pattern is kept too, so its failed compilation is not repeated for each cell;
        // the caller checks isValid.
        s_stKept.insert(s_stKept.begin(), QRegularExpression(h.stText, eOptions));
    }
    return s_stKept.front();
}

}  // namespace

QList<QPair<int, int>> QuorvelHighlightRanges(const QString& stText,
                                              const std::vector<CQuorvelHighlight>& stHighlights)
{
    std::vector<QPair<int, int>> stFound;
    for (const CQuorvelHighlight& h : stHighlights) {
        // An empty text would be found at the same place for ever, since the search below advances
        // by the text's length.
        if (h.stText.isEmpty()) {
            continue;
        }
        const Qt::CaseSensitivity eCase = h.bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (!h.bRegex) {
            // The search goes on after each occurrence, so "aa" in "aaaa" gives (0, 2) and (2, 2),
            // which are joined further down.
            for (qsizetype n = stText.indexOf(h.stText, 0, eCase); n >= 0;
                 n = stText.indexOf(h.stText, n + h.stText.size(), eCase)) {
                stFound.emplace_back(static_cast<int>(n), static_cast<int>(h.stText.size()));
            }
            continue;
        }
        const QRegularExpression pattern = CompiledPattern(h);
        if (!pattern.isValid()) {
            continue;
        }
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(stText); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // A pattern such as "a*" also matches nothing at all between characters; there is
            // nothing to draw for that.
            if (match.capturedLength() > 0) {
                stFound.emplace_back(static_cast<int>(match.capturedStart()),
                                     static_cast<int>(match.capturedLength()));
            }
        }
    }
    // The ranges of several highlights come mixed; joining them needs them ordered by start, as it
    // looks only at the last range kept.
    std::sort(stFound.begin(), stFound.end());
    QList<QPair<int, int>> stRanges;
    for (const auto& range : stFound) {
        // Ranges that merely touch are joined as well. (0, 4) and (2, 5) become (0, 7); the max
        // keeps (0, 8) whole when (2, 3) lies inside it.
        if (!stRanges.isEmpty() && range.first <= stRanges.back().first + stRanges.back().second) {
            QPair<int, int>& last = stRanges.back();
            last.second = std::max(last.second, range.first + range.second - last.first);
        } else {
            stRanges.append(range);
        }
    }
    return stRanges;
}

CQuorvelHighlightDelegate::CQuorvelHighlightDelegate(
    QObject* pParent, std::function<const std::vector<CQuorvelHighlight>&()> highlights)
    : QStyledItemDelegate(pParent), m_highlights(std::move(highlights))
{
}

void CQuorvelHighlightDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The function is null after Detach, and calling an empty std::function throws, so it is
    // tested first.
    if (!m_highlights || m_highlights().empty()) {
        QStyledItemDelegate::paint(pPainter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    // Fills in the cell's text, font, icon and alignment from the index; the option as passed does
    // not have them yet.
    initStyleOption(&opt, index);
    const QString stText = opt.text;
    const QList<QPair<int, int>> stRanges = QuorvelHighlightRanges(stText, m_highlights());
    if (stRanges.isEmpty()) {
        QStyledItemDelegate::paint(pPainter, option, index);
        return;
    }
    const QWidget* pWidget = opt.widget;
    QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
    // The cell without its text (background, selection, focus, icon), then the text over
    // its highlighted ranges.
    opt.text.clear();
    pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, pWidget);
    const QRect rText = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, pWidget)
                            .adjusted(3, 0, -3, 0);  // the style's text margin
    const QFontMetrics metrics(opt.font);
    // The ranges count characters of the full text, while positions below are measured in the text
    // as shown, cut to the cell's width.
    const QString stShown = metrics.elidedText(stText, opt.textElideMode, rText.width());
    const bool bSelected = (opt.state & QStyle::State_Selected) != 0;
    // The painter is shared with the other cells, so the clip, font and pen set here are undone by
    // the restore at the end.
    pPainter->save();
    pPainter->setClipRect(rText);
    pPainter->setFont(opt.font);
    const int nTop = rText.top() + (rText.height() - metrics.height()) / 2;
    for (const auto& [nStart, nLength] : stRanges) {
        // The ranges are in order of start, so once one begins past the shown text the rest do
        // too.
        if (nStart >= stShown.size()) {
            break;
        }
        const int nLeft = rText.left() + metrics.horizontalAdvance(stShown.left(nStart));
        const int nWidth = metrics.horizontalAdvance(stShown.mid(nStart, nLength));
        const QRect rMark(nLeft, nTop, nWidth, metrics.height());
        pPainter->fillRect(rMark, bSelected ? QColor(255, 214, 64) : QColor(255, 236, 128));
    }
    // Over the yellow marks the text is dark, selected or not.
    const QColor colour = opt.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
    pPainter->setPen(colour);
    pPainter->drawText(rText, static_cast<int>(opt.displayAlignment) | Qt::TextSingleLine, stShown);
    // The selection's text colour is meant for the selection's background, not for the yellow
    // marks, so the marked parts are drawn a second time over the first in the ordinary text
    // colour.
    if (bSelected) {
        pPainter->setPen(opt.palette.color(QPalette::Text));
        for (const auto& [nStart, nLength] : stRanges) {
            if (nStart >= stShown.size()) {
                break;
            }
            const int nLeft = rText.left() + metrics.horizontalAdvance(stShown.left(nStart));
            const QString stPart = stShown.mid(nStart, nLength);
            pPainter->drawText(
                QRect(nLeft, rText.top(), metrics.horizontalAdvance(stPart) + 1, rText.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stPart);
        }
    }
    pPainter->restore();
}

CQuorvelHighlighter::CQuorvelHighlighter(QTableView* pList) : m_pList(pList)
{
    if (m_pList) {
        m_pDelegate = new CQuorvelHighlightDelegate(
            m_pList, [this]() -> const std::vector<CQuorvelHighlight>& { return m_stAll; });
        // setItemDelegate takes no ownership; the delegate is deleted by its parent, the list.
        m_pList->setItemDelegate(m_pDelegate);
    }
}

CQuorvelHighlighter::~CQuorvelHighlighter()
{
    // The list outlives the tools by a moment: its delegate must not call back into them.
    if (m_pDelegate) {
        m_pDelegate->Detach();
    }
}

void CQuorvelHighlighter::Set(ESource eSource, std::vector<CQuorvelHighlight> stHighlights)
{
    m_stBySource[eSource] = std::move(stHighlights);
    // Rebuilt whole from both sources, the find bar's texts first, so that All and the delegate
    // read one ready vector.
    m_stAll = m_stBySource[FIND];
    m_stAll.insert(m_stAll.end(), m_stBySource[FILTER].begin(), m_stBySource[FILTER].end());
    if (m_pList) {
        // This only schedules a paint, so several changes in a row can share one.
        m_pList->viewport()->update();
    }
}
