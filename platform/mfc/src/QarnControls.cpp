// CButton and CComboBox on their widgets; sorted insertion into drop-down lists.
#include "QarnControls.h"

#include <QAbstractButton>
#include <QComboBox>

#include "detail/QarnComboBox.h"
#include "detail/QarnText.h"
#include "detail/QarnWndState.h"

namespace {

// Gives null when the window has no widget or one of another class, so each caller must handle
// null: the methods below turn it into CB_ERR, BST_UNCHECKED, a count of 0 or no action.
template <typename Widget>
Widget* WidgetAs(const CWnd& wnd)
{
    return qobject_cast<Widget*>(QarnStateOf(wnd).pWidget.data());
}

}  // namespace

// Returns the index where the entry landed, which in a sorted list need not be the end. The sort
// property is set when the dialog creates the control.
int QarnComboAddString(QComboBox& combo, const QString& stText)
{
    const int nCount = combo.count();
    int nIndex = nCount;
    if (combo.property(QARN_SORTED_PROPERTY).toBool()) {
        // The scan passes entries equal to the new text, so duplicates keep their order of
        // insertion: adding "b" to "A", "B", "c" stops at index 2.
        nIndex = 0;
        while (nIndex < nCount &&
               QString::compare(combo.itemText(nIndex), stText, Qt::CaseInsensitive) <= 0) {
            ++nIndex;
        }
    }
    const int nSelected = combo.currentIndex();
    combo.insertItem(nIndex, stText);
    // Qt selects the first entry of an empty list by itself; a drop-down list does not.
    if (nSelected < 0) {
        combo.setCurrentIndex(-1);
    }
    return nIndex;
}

int CButton::GetCheck() const
{
    const auto* pButton = WidgetAs<QAbstractButton>(*this);
    return pButton != nullptr && pButton->isCheckable() && pButton->isChecked() ? BST_CHECKED
                                                                                : BST_UNCHECKED;
}

// A value other than BST_CHECKED clears the button. setChecked does not emit clicked, so a change
// made by the program sends no WM_COMMAND through the dialog's click connection.
void CButton::SetCheck(int nCheck)
{
    if (auto* pButton = WidgetAs<QAbstractButton>(*this);
        pButton != nullptr && pButton->isCheckable()) {
        pButton->setChecked(nCheck == BST_CHECKED);
    }
}

int CComboBox::AddString(LPCTSTR lpszString)
{
    auto* pCombo = WidgetAs<QComboBox>(*this);
    if (pCombo == nullptr || lpszString == nullptr) {
        return CB_ERR;
    }
    return QarnComboAddString(*pCombo, QarnFromLocal(lpszString));
}

int CComboBox::SetCurSel(int nSelect)
{
    auto* pCombo = WidgetAs<QComboBox>(*this);
    if (pCombo == nullptr) {
        return CB_ERR;
    }
    if (nSelect < 0 || nSelect >= pCombo->count()) {
        // -1 or an index past the list: no entry is selected.
        pCombo->setCurrentIndex(-1);
        return CB_ERR;
    }
    pCombo->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::GetCurSel() const
{
    const auto* pCombo = WidgetAs<QComboBox>(*this);
    return pCombo != nullptr && pCombo->currentIndex() >= 0 ? pCombo->currentIndex() : CB_ERR;
}

int CComboBox::GetCount() const
{
    const auto* pCombo = WidgetAs<QComboBox>(*this);
    return pCombo != nullptr ? pCombo->count() : 0;
}
