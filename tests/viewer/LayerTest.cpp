// The window layer on its own: dialog units, message routing, controls, the list model and
// the image list, driven through a dialog template of the test's own.
#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <stdexcept>

#include "QarnMfcTesting.h"
#include "QarnMfcWidgets.h"
#include "ViewerFixture.h"

namespace {

// Tests MFC-style dialogs, controls, a list model and an image list that sit on Qt widgets. Static
// tables describe two dialogs and one icon, and a registration object hands them over before a
// test looks them up by number. Dialog tests pass a lambda to RunModal: inside it they bind local
// control objects to template items with DDX_Control, act through those or through the Qt widgets,
// and compare the two views. What the message handlers of CLayerDlg record lives in the dialog
// object, so it can be read after the modal run has returned. Parameterised suites cover rounding,
// text buffers and the order in which list cells are written.
constexpr int IDD_LAYER = 9001;
constexpr int IDD_ENDS_AT_ONCE = 9002;
constexpr int ID_PUSH = 100;
constexpr int ID_PLAIN_CHECK = 101;
constexpr int ID_EDIT = 102;
constexpr int ID_SORTED = 103;
constexpr int ID_UNSORTED = 104;
constexpr int ID_LIST = 105;
constexpr int ID_TEXT = 106;
constexpr int ID_UNHANDLED = 107;

// Order matters for the first entry: the second dialog below shares this array with a count of 1,
// so it consists of the push button alone. An item put in front of it would change that dialog
// too.
constexpr QarnDialogItem s_items[] = {
    {ID_PUSH, QarnControlKind::Button, "Push", 4, 4, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {ID_PLAIN_CHECK, QarnControlKind::Button, "Plain", 4, 20, 40, 10, BS_CHECKBOX | WS_TABSTOP, 0},
    {ID_EDIT, QarnControlKind::Edit, "start", 50, 4, 100, 14, WS_BORDER | WS_TABSTOP, 0},
    {ID_SORTED, QarnControlKind::ComboBox, nullptr, 4, 34, 40, 60,
     CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 0},
    {ID_UNSORTED, QarnControlKind::ComboBox, nullptr, 50, 34, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP,
     0},
    {ID_LIST, QarnControlKind::ListView, nullptr, 4, 50, 150, 60,
     LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 0},
    {ID_TEXT, QarnControlKind::Static, "text", 100, 20, 50, 8, SS_LEFT, 0},
    {ID_UNHANDLED, QarnControlKind::Button, "Other", 100, 34, 40, 14, BS_PUSHBUTTON | WS_TABSTOP,
     0},
    {IDCANCEL, QarnControlKind::Button, "Close", 100, 112, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};
// The first dialog takes its item count from the array, so new items are picked up by themselves.
// WS_EX_ACCEPTFILES is what marks it as a drop target for the file drop test.
constexpr QarnDialogResource s_dialogs[] = {
    {IDD_LAYER, "Layer", "MS Shell Dlg", 8, 160, 130,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, WS_EX_ACCEPTFILES, s_items,
     sizeof(s_items) / sizeof(s_items[0]), nullptr, 0},
    {IDD_ENDS_AT_ONCE, "Ends", nullptr, 0, 50, 20, WS_POPUP | WS_CAPTION, 0, s_items, 1, nullptr,
     0},
};
// A 4 x 2 picture: two red pixels, two transparent ones, then blue.
const char* const s_small_xpm[] = {"4 2 3 1",     "  c None", "r c #FF0000",
                                   "b c #0000FF", "rr  ",     "bbbb"};
constexpr QarnIconResource s_icons[] = {{7001, s_small_xpm}};
// The counts 2 and 1 are written by hand and must be raised together with s_dialogs and s_icons,
// or a new entry lies outside the range the table announces.
constexpr QarnResourceTable s_table = {s_dialogs, 2, s_icons, 1};
// A namespace-scope object, so its constructor runs during static initialisation, before main
// starts any test. It refers to tables of static duration, which therefore stay valid for the
// whole run.
const QarnResourceRegistration s_registration(s_table);

// A dialog whose handlers record what reached them.
class CLayerDlg : public CDialog
{
public:
    explicit CLayerDlg(UINT nTemplate = IDD_LAYER) : CDialog(nTemplate)
    {
        InitCommonControls();  // the template has a list view
    }

    int m_nPushes = 0;
    int m_nPlainClicks = 0;
    // Counts the WM_SIZE messages handled while m_bInitialized is still false, which includes any
    // that arrive during the base OnInitDialog.
    int m_nSizesBeforeInit = 0;
    bool m_bInitialized = false;
    // Has to be set before the modal run, because OnInitDialog reads it once.
    bool m_bEndAtInit = false;
    // Sizes in order of arrival, as the handler was given them; the last entry is the most recent
    // size.
    std::vector<std::pair<int, int>> m_stSizes;
    std::vector<std::string> m_stDropped;
    UINT m_nDropCount = 0;

    DECLARE_MESSAGE_MAP()

public:
    // The base class goes first, so the dialog's own steps run on an initialised dialog. EndDialog
    // only requests the end and returns here, so the flag is still set and TRUE still returned;
    // the 7 becomes the result of the modal run.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_bEndAtInit) {
            EndDialog(7);
        }
        m_bInitialized = true;
        return TRUE;
    }

protected:
    void OnPush() { ++m_nPushes; }
    void OnPlain() { ++m_nPlainClicks; }
    // The base handler runs first, then the size is recorded. Early messages are both counted and
    // stored, so m_stSizes also holds the sizes from before initialisation.
    void OnSize(UINT nType, int cx, int cy)
    {
        CDialog::OnSize(nType, cx, cy);
        if (!m_bInitialized) {
            ++m_nSizesBeforeInit;
        }
        m_stSizes.emplace_back(cx, cy);
    }
    // Reads everything it needs from the handle before passing it to the base handler, and does
    // not touch the handle after that.
    void OnDropFiles(HDROP hDrop)
    {
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        m_nDropCount = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < m_nDropCount; ++i) {
            char pcName[MAX_PATH];
            // With a null buffer the call returns the length the name needs; with a buffer it
            // returns the length copied. The two agree only if the name fits whole, so this also
            // checks that MAX_PATH did not cut it.
            EXPECT_EQ(DragQueryFile(hDrop, i, nullptr, 0),
                      DragQueryFile(hDrop, i, pcName, MAX_PATH));
            m_stDropped.emplace_back(pcName);
        }
        // Small buffers get a cut name; past the last file there is nothing.
        char pcShort[4];
        // Four bytes hold three characters and the terminator, so "/tmp/a b.xml" comes back as
        // "/tm" with a result of 3. The next check uses at(0), which throws if no file was
        // delivered, so the handler expects at least one.
        EXPECT_EQ(DragQueryFile(hDrop, 0, pcShort, sizeof pcShort), 3U);
        EXPECT_EQ(std::string(pcShort), m_stDropped.at(0).substr(0, 3));
        EXPECT_EQ(DragQueryFile(hDrop, m_nDropCount, pcShort, sizeof pcShort), 0U);
        CDialog::OnDropFiles(hDrop);
    }
};

// Ties messages to the handlers above. ID_UNHANDLED has no entry on purpose of the test that
// clicks it, and an entry here would take away what that test checks.
BEGIN_MESSAGE_MAP(CLayerDlg, CDialog)
    ON_BN_CLICKED(ID_PUSH, OnPush)
    ON_BN_CLICKED(ID_PLAIN_CHECK, OnPlain)
    ON_WM_SIZE()
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

struct MulDivCase
{
    const char* name;
    int a, b, c, nResult;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Failures then show the row's name instead of its raw bytes.
void PrintTo(const MulDivCase& row, std::ostream* pStream) { *pStream << row.name; }

class MulDivTest : public ::testing::TestWithParam<MulDivCase>
{
};

}  // namespace

// Each row checks a * b / c rounded to the nearest integer, with exact halves moving away from
// zero.
TEST_P(MulDivTest, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(QarnMulDiv(GetParam().a, GetParam().b, GetParam().c), GetParam().nResult);
}

// For half_rounds_up, 542 * 7 / 4 is 948.5 and gives 949; for the negative rows -1.5 gives -2,
// whichever operand carries the sign. A zero divisor yields -1 instead of a division. In
// no_overflow the product is 6,000,000,000, more than 32 bits hold, although the result 6,000,000
// fits, so the product needs a wider type.
INSTANTIATE_TEST_SUITE_P(DialogUnits, MulDivTest,
                         ::testing::Values(MulDivCase{"exact", 8, 6, 4, 12},
                                           MulDivCase{"half_rounds_up", 542, 7, 4, 949},
                                           MulDivCase{"below_half_rounds_down", 25, 13, 8, 41},
                                           MulDivCase{"negative_half_rounds_down", -3, 1, 2, -2},
                                           MulDivCase{"negative_divisor", 3, 1, -2, -2},
                                           MulDivCase{"zero_divisor", 5, 5, 0, -1},
                                           MulDivCase{"no_overflow", 2000000, 3000, 1000, 6000000}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DialogUnitsTest, EdgesAreConvertedOnTheirOwn)
{
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. Vertically 7 * 13 / 8 = 11.375 gives top 11, and 23 * 13 / 8 = 37.375 gives bottom
    // 37, hence height 26. Converting the width by itself would give 50 * 7 / 4 = 87.5, rounded to
    // 88, one pixel more than the distance between the edges.
    const QarnBaseUnits units{7, 13};
    // 485 + 50 = 535 units: right edge 936 pixels, left 849 (848.75), so the width is 87.
    EXPECT_EQ(QarnMapDialogRect(units, 485, 7, 50, 16), QRect(849, 11, 87, 26));
    // Adjacent controls stay adjacent.
    EXPECT_EQ(QarnMapDialogRect(units, 0, 0, 3, 3).right() + 1,
              QarnMapDialogRect(units, 3, 0, 3, 3).left());
}

// Follows clicks and sizes from the Qt widgets through the message map into the counters of the
// dialog, which are checked once the modal run is over.
TEST_F(ViewerTest, LayerDeliversSizeBeforeInitAndClicksToTheMap)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Click(ID_PUSH);
        c.Click(ID_PUSH);
        // This has to stay the last size change of the test, since only the final entry of
        // m_stSizes is compared with 500 x 400.
        c.Window()->resize(500, 400);
        // A plain check box reports the click but keeps its state for the program.
        c.Click(ID_PLAIN_CHECK);
        EXPECT_FALSE(c.Check(ID_PLAIN_CHECK)->isChecked());
        // A button without a handler anywhere does nothing.
        c.Click(ID_UNHANDLED);
        EXPECT_TRUE(c.Window()->isVisible());
    });
    EXPECT_EQ(dlg.m_nPushes, 2);
    EXPECT_EQ(dlg.m_nPlainClicks, 1);
    // Exactly one size message comes before initialisation is complete; a handler in a dialog
    // therefore has to cope with a WM_SIZE that precedes its own setup.
    EXPECT_EQ(dlg.m_nSizesBeforeInit, 1);
    ASSERT_FALSE(dlg.m_stSizes.empty());
    EXPECT_EQ(dlg.m_stSizes.back(), std::make_pair(500, 400));
}

// The value given to EndDialog in OnInitDialog must come out of the modal run although the
// callback for the running loop is not reached.
TEST_F(ViewerTest, EndDialogInOnInitDialogSkipsTheLoop)
{
    CLayerDlg dlg(IDD_ENDS_AT_ONCE);
    dlg.m_bEndAtInit = true;
    bool bLoopRan = false;
    EXPECT_EQ(RunModal(
                  dlg, [&](CDialog&) { bLoopRan = true; }, false),
              7);
    EXPECT_FALSE(bLoopRan);
}

TEST_F(ViewerTest, DoModalWithoutTemplateFails)
{
    // No entry of s_dialogs has the number 4242, so the lookup fails and the run reports -1
    // without entering the loop.
    CDialog dlg(4242);
    bool bLoopRan = false;
    EXPECT_EQ(RunModal(
                  dlg, [&](CDialog&) { bLoopRan = true; }, false),
              -1);
    EXPECT_FALSE(bLoopRan);
}

TEST_F(ViewerTest, LayerDropDeliversEveryFileName)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        // The drag events keep only a pointer to the mime data, so it must outlive both of them.
        // sendEvent delivers synchronously, which makes these stack objects sufficient.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/a b.xml"), QUrl("https://example.invalid/x"),
                      QUrl::fromLocalFile("/tmp/second.xml")});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event goes before the drop, as in a real drag, where a widget has to accept
        // the entry before a drop can reach it.
        QCoreApplication::sendEvent(c.Window(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.Window(), &drop);
    });
    // Only local files are dropped files.
    EXPECT_EQ(dlg.m_nDropCount, 2U);
    EXPECT_EQ(dlg.m_stDropped, (std::vector<std::string>{"/tmp/a b.xml", "/tmp/second.xml"}));
}

// The two combo boxes differ only by CBS_SORT in the template; AddString returns the index at
// which the text ended up.
TEST_F(ViewerTest, ComboBoxSortsWhenItsTemplateSaysSo)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CComboBox sorted;
        CComboBox unsorted;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_SORTED, sorted);
        DDX_Control(&dx, ID_UNSORTED, unsorted);
        EXPECT_EQ(sorted.AddString("b"), 0);
        // Case does not count in the order: "A" goes before "b", where a plain byte comparison
        // would also put "B" before "b". The final order A, b, B, c shows that equal texts keep
        // the order in which they were added.
        EXPECT_EQ(sorted.AddString("A"), 0);
        EXPECT_EQ(sorted.AddString("c"), 2);
        EXPECT_EQ(sorted.AddString("B"), 2);  // after the equal "b"
        EXPECT_EQ(unsorted.AddString("b"), 0);
        EXPECT_EQ(unsorted.AddString("A"), 1);
        const DialogControls c(d);
        QStringList stItems;
        for (int i = 0; i < c.Combo(ID_SORTED)->count(); ++i) {
            stItems << c.Combo(ID_SORTED)->itemText(i);
        }
        EXPECT_EQ(stItems, (QStringList{"A", "b", "B", "c"}));
        // Adding selects nothing; out-of-range selections clear it.
        EXPECT_EQ(sorted.GetCurSel(), CB_ERR);
        EXPECT_EQ(sorted.SetCurSel(3), 3);
        EXPECT_EQ(sorted.GetCurSel(), 3);
        // With four items the valid indices are 0 to 3. Index 4 is refused and also drops the
        // earlier selection of 3, so a failed call is not without effect.
        EXPECT_EQ(sorted.SetCurSel(4), CB_ERR);
        EXPECT_EQ(sorted.GetCurSel(), CB_ERR);
        EXPECT_EQ(sorted.SetCurSel(-1), CB_ERR);
        EXPECT_EQ(sorted.GetCount(), 4);
        // A null text is refused with CB_ERR, which differs from adding an empty string.
        EXPECT_EQ(sorted.AddString(nullptr), CB_ERR);
    });
}

// Reading a text into a small buffer never writes past it and never splits a character.
struct TextCase
{
    const char* name;
    const char* pcText;
    // Size announced to GetWindowText in bytes, terminator included. It must not exceed the 16
    // bytes of the test's real buffer.
    int nBuffer;
    const char* pcRead;
};
void PrintTo(const TextCase& row, std::ostream* pStream) { *pStream << row.name; }

class WindowTextTest : public ViewerTest, public ::testing::WithParamInterface<TextCase>
{
};

// Sets the text, reads it back with the announced size, and checks three things: the returned
// length without the terminator, the text itself, and that the bytes beyond the announced size are
// untouched.
TEST_P(WindowTextTest, GetWindowTextCutsWholeCharacters)
{
    const TextCase& param = GetParam();
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CEdit edit;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_EDIT, edit);
        edit.SetWindowText(param.pcText);
        char pcBuffer[16];
        // The fill value makes stray writes visible, and none of the rows has an 'X' in its text.
        std::memset(pcBuffer, 'X', sizeof pcBuffer);
        const int nRead = edit.GetWindowText(pcBuffer, param.nBuffer);
        EXPECT_EQ(nRead, static_cast<int>(std::strlen(param.pcRead)));
        // With a size of 0 there is no room even for the terminator, so the buffer still holds
        // only 'X' and comparing it as a string would read past its end.
        if (param.nBuffer > 0) {
            EXPECT_STREQ(pcBuffer, param.pcRead);
        }
        // With nBuffer 4, bytes 4 to 15 must still be 'X'; with 0, the whole buffer must be. The
        // max keeps the start index from going negative.
        for (int i = std::max(param.nBuffer, 0); i < static_cast<int>(sizeof pcBuffer); ++i) {
            EXPECT_EQ(pcBuffer[i], 'X') << "byte " << i << " written";
        }
    });
}

// The size needed is the bytes of the text plus one. "ab" and a two-byte character take 4 + 1 = 5,
// so they fit in 5; with 4, only 3 bytes are left for text, the character would be split, and the
// result is "ab". The three-byte case needs 1 + 3 + 1 = 5 and gets 4, which leaves "a".
INSTANTIATE_TEST_SUITE_P(
    Buffers, WindowTextTest,
    ::testing::Values(TextCase{"fits", "abc", 8, "abc"}, TextCase{"exactly", "abc", 4, "abc"},
                      TextCase{"cut", "abcdef", 4, "abc"}, TextCase{"one_byte", "abc", 1, ""},
                      TextCase{"no_buffer", "abc", 0, ""},
                      TextCase{"two_byte_character_fits", "ab\xC3\xA9", 5, "ab\xC3\xA9"},
                      TextCase{"two_byte_character_left_out", "ab\xC3\xA9", 4, "ab"},
                      TextCase{"three_byte_character_left_out", "a\xE2\x82\xAC", 4, "a"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, ListControlDropsALastColumnOnceItsRowsAreGone)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        QAbstractItemModel* pModel = DialogControls(d).List(ID_LIST)->model();
        // Watches the model's signals and indices while the list control changes it, so begin and
        // end notifications have to match the changes made.
        QAbstractItemModelTester tester(pModel,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        list.InsertColumn(0, "A", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "B", LVCFMT_LEFT, 60);
        list.InsertColumn(2, "File", LVCFMT_LEFT, 60);
        EXPECT_EQ(list.InsertItem(0, "row", 0), 0);
        EXPECT_TRUE(list.SetItemText(0, 2, "a.xml"));
        // Column 2 is the last one but a row exists, so it is refused. Once the rows are gone, 0
        // is refused for not being last and 3 for not existing; only then does deleting 2 succeed.
        EXPECT_FALSE(list.DeleteColumn(2));
        EXPECT_TRUE(list.DeleteAllItems());
        EXPECT_FALSE(list.DeleteColumn(0));
        EXPECT_FALSE(list.DeleteColumn(3));
        EXPECT_TRUE(list.DeleteColumn(2));
        EXPECT_EQ(list.GetColumnCount(), 2);
        EXPECT_EQ(pModel->columnCount(), 2);
        EXPECT_EQ(list.InsertItem(0, "again", 0), 0);
        // The index was valid before the deletion. The refusal shows that rows inserted afterwards
        // have two cells.
        EXPECT_FALSE(list.SetItemText(0, 2, "no such column"));
        EXPECT_TRUE(list.SetItemText(0, 1, "b"));
        EXPECT_EQ(DialogControls(d).ColumnTexts(ID_LIST, 1), (std::vector<std::string>{"b"}));
    });
}

TEST_F(ViewerTest, ListControlInsertsAtBothEndsAndInTheMiddle)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        QAbstractItemModel* pModel = DialogControls(d).List(ID_LIST)->model();
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture
        // anything. It turns the warnings of the model tester, which would otherwise only be
        // logged, into test failures.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& stText) {
                ADD_FAILURE() << (context.category != nullptr ? context.category : "") << ": "
                              << stText.toStdString();
            });
        {
            QAbstractItemModelTester tester(
                pModel, QAbstractItemModelTester::FailureReportingMode::Warning);
            EXPECT_EQ(list.InsertColumn(0, "A", LVCFMT_LEFT, 80), 0);
            EXPECT_EQ(list.InsertColumn(1, "C", LVCFMT_RIGHT, 60), 1);
            // The image numbers mark the rows by order of insertion. Top goes before middle,
            // bottom to the end, 99 is cut to the end as row 3, and between lands at 2, which
            // gives the images 0, 1, 4, 2, 3 from top to bottom. A negative index is refused, not
            // cut.
            EXPECT_EQ(list.InsertItem(0, "middle", 1), 0);
            EXPECT_EQ(list.InsertItem(0, "top", 0), 0);
            EXPECT_EQ(list.InsertItem(list.GetItemCount(), "bottom", 2), 2);
            EXPECT_EQ(list.InsertItem(99, "past the end", 3), 3);
            EXPECT_EQ(list.InsertItem(2, "between", 4), 2);
            EXPECT_EQ(list.InsertItem(-1, "refused", 0), -1);
            EXPECT_TRUE(list.SetItemText(1, 1, "m1"));
            EXPECT_TRUE(list.SetItemText(0, 1, "t1"));
            EXPECT_FALSE(list.SetItemText(0, 2, "no such column"));
            EXPECT_FALSE(list.SetItemText(9, 1, "no such row"));
            // A column inserted in front moves the texts on with their headings.
            EXPECT_EQ(list.InsertColumn(1, "B", LVCFMT_CENTER, 40), 1);
            EXPECT_TRUE(list.SetItemText(0, 0, "TOP"));
            EXPECT_EQ(list.GetItemCount(), 5);
            EXPECT_EQ(list.GetColumnWidth(2), 60);
            EXPECT_EQ(list.GetColumnCount(), 3);
            // Rows pack their cells by column: a list with rows keeps its columns.
            EXPECT_FALSE(list.DeleteColumn(2));
        }
        qInstallMessageHandler(previous);
        const DialogControls c(d);
        EXPECT_EQ(c.ColumnTexts(ID_LIST, 0),
                  (std::vector<std::string>{"TOP", "middle", "between", "bottom", "past the end"}));
        EXPECT_EQ(c.ColumnTexts(ID_LIST, 1), (std::vector<std::string>{"", "", "", "", ""}));
        EXPECT_EQ(c.ColumnTexts(ID_LIST, 2), (std::vector<std::string>{"t1", "m1", "", "", ""}));
        EXPECT_EQ(c.Images(ID_LIST), (std::vector<int>{0, 1, 4, 2, 3}));
        EXPECT_EQ(pModel->headerData(1, Qt::Horizontal).toString(), "B");
        EXPECT_EQ(pModel->index(0, 2).data(Qt::TextAlignmentRole).toInt(),
                  static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
        // A text with line feeds shows on one line; the tooltip and GetItemText keep them.
        EXPECT_TRUE(list.SetItemText(2, 2, "two\nlines\r\nthree"));
        // A carriage return with its line feed becomes one space, not two. The stored text keeps
        // its 3 + 1 + 5 + 2 + 5 = 16 bytes, the length GetItemText returns below.
        EXPECT_EQ(pModel->index(2, 2).data().toString(), "two lines three");
        EXPECT_EQ(pModel->index(2, 2).data(Qt::ToolTipRole).toString(), "two\nlines\r\nthree");
        char pcLines[32];
        EXPECT_EQ(list.GetItemText(2, 2, pcLines, sizeof pcLines), 16);
        EXPECT_STREQ(pcLines, "two\nlines\r\nthree");
        EXPECT_EQ(c.ColumnTexts(ID_LIST, 2),
                  (std::vector<std::string>{"t1", "m1", "two lines three", "", ""}));
        char pcCell[4];
        EXPECT_EQ(list.GetItemText(1, 0, pcCell, sizeof pcCell), 3);
        EXPECT_STREQ(pcCell, "mid");
        // Row 7 does not exist. The call still writes the terminator, so the "mid" left from the
        // call before does not survive as a false result.
        EXPECT_EQ(list.GetItemText(7, 0, pcCell, sizeof pcCell), 0);
        EXPECT_STREQ(pcCell, "");
        EXPECT_TRUE(list.DeleteAllItems());
        EXPECT_EQ(list.GetItemCount(), 0);
        // Deleting the rows leaves the columns in place.
        EXPECT_EQ(pModel->columnCount(), 3);
    });
}

// Rows filled in every order a program may use: each cell lands in its own row and column,
// whether the row was the one written last, another row was inserted since, or a cell is
// skipped, written again or written before the row's earlier ones.
struct FillStep
{
    // The sign selects the operation. For an insertion nRow and nCol are not read, and the rows of
    // the table set them to 0.
    int nInsertAt;  // >= 0: InsertItem(nInsertAt, pcText); -1: SetItemText(nRow, nCol, pcText)
    int nRow;
    int nCol;
    const char* pcText;
};
struct FillCase
{
    const char* name;
    std::vector<FillStep> stSteps;
    std::vector<std::string> stRows;  // each row's three cells, joined by '|'
};
void PrintTo(const FillCase& row, std::ostream* pStream) { *pStream << row.name; }

class ListFillTest : public ViewerTest, public ::testing::WithParamInterface<FillCase>
{
};

// Replays the steps of one case on a list with three columns, then rebuilds each row as one string
// through GetItemText and compares the whole list at once, so a cell in a wrong row shows up as
// well as a missing one.
TEST_P(ListFillTest, EveryCellLandsInItsRow)
{
    const FillCase& param = GetParam();
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        for (int n = 0; n < 3; ++n) {
            // ASSERT in a lambda leaves only the lambda. That is enough here, because the steps
            // that need the columns are in the same lambda.
            ASSERT_EQ(list.InsertColumn(n, "H", LVCFMT_LEFT, 40), n);
        }
        for (const FillStep& step : param.stSteps) {
            if (step.nInsertAt >= 0) {
                EXPECT_GE(list.InsertItem(step.nInsertAt, step.pcText, 0), 0);
            } else {
                EXPECT_TRUE(list.SetItemText(step.nRow, step.nCol, step.pcText));
            }
        }
        std::vector<std::string> stRows;
        for (int nRow = 0; nRow < list.GetItemCount(); ++nRow) {
            std::string stRow;
            for (int nCol = 0; nCol < 3; ++nCol) {
                char pcCell[32];
                list.GetItemText(nRow, nCol, pcCell, sizeof pcCell);
                // The separator goes before each cell but the first, so a row has two of them even
                // when cells are empty: a row with only its first cell filled reads "a||".
                stRow += (nCol > 0 ? "|" : "") + std::string(pcCell);
            }
            stRows.push_back(stRow);
        }
        EXPECT_EQ(stRows, param.stRows);
    });
}

// Row numbers in the steps are those valid at that moment. In row_in_the_middle, "c" is inserted
// at 1 and gets "c1" there; inserting "b" at 1 moves it to 2, so "c2" is written to row 2 and "b2"
// to row 1. The longest cell has 25 characters and fits the 32-byte buffer used for reading.
INSTANTIATE_TEST_SUITE_P(
    Orders, ListFillTest,
    ::testing::Values(
        FillCase{"each_row_whole_at_the_end",
                 {{0, 0, 0, "a"},
                  {-1, 0, 1, "a1"},
                  {-1, 0, 2, "a2"},
                  {1, 0, 0, "b"},
                  {-1, 1, 1, "b1"},
                  {-1, 1, 2, "b2"}},
                 {"a|a1|a2", "b|b1|b2"}},
        FillCase{"each_row_whole_at_the_top",
                 {{0, 0, 0, "a"},
                  {-1, 0, 1, "a1"},
                  {-1, 0, 2, "a2"},
                  {0, 0, 0, "b"},
                  {-1, 0, 1, "b1"},
                  {-1, 0, 2, "b2"}},
                 {"b|b1|b2", "a|a1|a2"}},
        FillCase{
            "earlier_row_after_one_on_top",
            {{0, 0, 0, "a"}, {-1, 0, 1, "a1"}, {0, 0, 0, "b"}, {-1, 1, 2, "a2"}, {-1, 0, 1, "b1"}},
            {"b|b1|", "a|a1|a2"}},
        FillCase{
            "earlier_row_after_one_at_the_end",
            {{0, 0, 0, "a"}, {1, 0, 0, "b"}, {-1, 0, 1, "a1"}, {-1, 1, 1, "b1"}, {-1, 0, 2, "a2"}},
            {"a|a1|a2", "b|b1|"}},
        FillCase{"row_in_the_middle",
                 {{0, 0, 0, "a"},
                  {1, 0, 0, "c"},
                  {-1, 1, 1, "c1"},
                  {1, 0, 0, "b"},
                  {-1, 1, 1, "b1"},
                  {-1, 2, 2, "c2"},
                  {-1, 1, 2, "b2"}},
                 {"a||", "b|b1|b2", "c|c1|c2"}},
        FillCase{"skipped_cell_stays_empty",
                 {{0, 0, 0, "a"}, {-1, 0, 2, "a2"}, {-1, 0, 1, "a1"}},
                 {"a|a1|a2"}},
        FillCase{
            "cell_written_again",
            {{0, 0, 0, "a"}, {-1, 0, 1, "x"}, {-1, 0, 1, "a1"}, {-1, 0, 2, "a2"}, {-1, 0, 0, "A"}},
            {"A|a1|a2"}},
        FillCase{"empty_and_long_cells",
                 {{0, 0, 0, ""}, {-1, 0, 1, ""}, {-1, 0, 2, "0123456789012345678901234"}},
                 {"||0123456789012345678901234"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, ListRowsAreCopiedOutByIndex)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        list.InsertColumn(0, "A");
        list.InsertColumn(1, "B");
        list.InsertColumn(2, "C");
        list.InsertItem(0, "long first cell of the second row", 4);
        list.SetItemText(0, 2, "two\nlines");
        // The value needs more than 32 bits, so a narrower type anywhere on the way would lose its
        // top digit.
        list.SetItemData(0, 0x123456789ULL);
        // Inserted at 0, this moves the long row to index 1, which is where the first read expects
        // it with its image and data.
        list.InsertItem(0, "a", 1);
        list.SetItemText(0, 1, "b");
        QarnListRow row;
        ASSERT_TRUE(QarnListReadRow(list, 1, row));
        EXPECT_EQ(row.stCells, (std::vector<std::string>{"long first cell of the second row", "",
                                                         "two\nlines"}));
        EXPECT_EQ(row.nImage, 4);
        EXPECT_EQ(row.dwData, 0x123456789ULL);
        // The same row object again: the shorter row leaves nothing of the longer one behind.
        ASSERT_TRUE(QarnListReadRow(list, 0, row));
        EXPECT_EQ(row.stCells, (std::vector<std::string>{"a", "b", ""}));
        EXPECT_EQ(row.nImage, 1);
        EXPECT_EQ(row.dwData, 0U);
        // The copy is the caller's: changing the list afterwards leaves it as it was.
        list.SetItemText(0, 0, "changed");
        EXPECT_EQ(row.stCells[0], "a");
        // Two rows exist, so these are the indices just outside the range. A failed read also
        // clears the caller's row, so contents of an earlier read cannot be taken for a result.
        for (const int nRow : {-1, 2}) {
            EXPECT_FALSE(QarnListReadRow(list, nRow, row)) << nRow;
            EXPECT_TRUE(row.stCells.empty());
            EXPECT_EQ(row.nImage, -1);
        }
        CListCtrl unbound;
        EXPECT_FALSE(QarnListReadRow(unbound, 0, row));
    });
}

TEST_F(ViewerTest, AStateImageIndexStaysWithItsRowAndShowsNothing)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        list.InsertColumn(0, "A");
        list.InsertItem(0, "marked", 2);
        EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), 0U);  // a new row has none
        // The macro shifts the index into bits 12 to 15, the ones LVIS_STATEIMAGEMASK covers:
        // index 3 becomes 0x3000. State and mask are passed in this shifted form, and GetItemState
        // returns it the same way.
        EXPECT_TRUE(list.SetItemState(0, INDEXTOSTATEIMAGEMASK(3), LVIS_STATEIMAGEMASK));
        // Rows inserted before it move it; its state moves along.
        list.InsertItem(0, "plain", 2);
        EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(3));
        EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), 0U);
        QarnListRow row;
        ASSERT_TRUE(QarnListReadRow(list, 1, row));
        EXPECT_EQ(row.nState, INDEXTOSTATEIMAGEMASK(3));
        std::vector<UINT> stStates;
        // The end of the range is exclusive, so 0 and 2 visit rows 0 and 1. Returning true asks
        // for the next row.
        QarnListVisitRows(list, 0, 2, [&](int, const QarnListCells& cells) {
            stStates.push_back(cells.nState);
            return true;
        });
        EXPECT_EQ(stStates, (std::vector<UINT>{0U, INDEXTOSTATEIMAGEMASK(3)}));
        // The row looks as the unmarked one: its image and its text, nothing more.
        QTableView* pView = DialogControls(d).List(ID_LIST);
        // Both rows have the same image number, so for each role either both give a value or
        // neither does. A state that showed up as a check box or a picture would break the match.
        for (const int nRole : {Qt::DecorationRole, Qt::DisplayRole, Qt::CheckStateRole}) {
            EXPECT_EQ(pView->model()->index(1, 0).data(nRole).isValid(),
                      pView->model()->index(0, 0).data(nRole).isValid())
                << nRole;
        }
        // Bits it does not keep, and rows that are not there, are refused.
        EXPECT_FALSE(list.SetItemState(1, 0x0002, 0x0002));
        EXPECT_FALSE(list.SetItemState(2, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK));
        EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(3));
        // The mask names the bits to change and the state gives their new value, so 0 under this
        // mask clears the index.
        EXPECT_TRUE(list.SetItemState(1, 0, LVIS_STATEIMAGEMASK));
        EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), 0U);
    });
}

TEST_F(ViewerTest, ListRowsAreVisitedInPlaceInOrder)
{
    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        list.InsertColumn(0, "A");
        list.InsertColumn(1, "B");
        list.InsertColumn(2, "C");
        for (int i = 0; i < 4; ++i) {
            const std::string stText = "row " + std::to_string(i);
            // The string ends with each pass of the loop, so the list must hold its own copy for
            // the texts to be right in the visits below.
            list.InsertItem(i, stText.c_str(), i);
            list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
        }
        list.SetItemText(1, 2, "two\nlines");
        std::vector<std::string> stSeen;
        // Builds "row:cell|cell|cell|image,data" as its own string, so nothing of the cells is
        // used after the call. Row 1 gives "1:row 1||two\nlines|1,101", with the line feed kept as
        // it was stored.
        const auto record = [&](int nRow, const QarnListCells& cells) {
            std::string stRow = std::to_string(nRow) + ":";
            for (std::size_t nCol = 0; nCol < cells.nCells; ++nCol) {
                stRow += std::string(cells.pCells[nCol]) + "|";
            }
            stSeen.push_back(stRow + std::to_string(cells.nImage) + "," +
                             std::to_string(cells.dwData));
            return true;
        };
        // The range is cut to the rows there are.
        EXPECT_EQ(QarnListVisitRows(list, -5, 99, record), 4);
        EXPECT_EQ(stSeen, (std::vector<std::string>{"0:row 0|||0,100", "1:row 1||two\nlines|1,101",
                                                    "2:row 2|||2,102", "3:row 3|||3,103"}));
        stSeen.clear();
        EXPECT_EQ(QarnListVisitRows(list, 2, 3, record), 1);
        EXPECT_EQ(stSeen, (std::vector<std::string>{"2:row 2|||2,102"}));
        // The visit ends when visit says so.
        int nCalls = 0;
        // The first call returns true and the second false. The row on which the visitor stops
        // still counts, hence 2.
        EXPECT_EQ(
            QarnListVisitRows(list, 0, 4, [&](int, const QarnListCells&) { return ++nCalls < 2; }),
            2);
        EXPECT_EQ(nCalls, 2);
        // A start behind the end is an empty range, and the visitor is not called.
        EXPECT_EQ(QarnListVisitRows(list, 3, 1, record), 0);
        CListCtrl unbound;
        EXPECT_EQ(QarnListVisitRows(unbound, 0, 4, record), 0);
    });
}

TEST_F(ViewerTest, ImageListKeepsTheIconsOfAdd)
{
    // Declared before the dialog, so it outlives the list control that is given a pointer to it.
    CImageList images;
    EXPECT_EQ(images.Add(QarnLoadIconResource(7001)), -1);  // not created yet
    EXPECT_FALSE(images.DeleteImageList());
    // A zero width is refused and leaves the list uncreated, so the next Create succeeds. After
    // that a second Create is refused too.
    EXPECT_FALSE(images.Create(0, 16, ILC_COLOR32, 1, 1));
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 1, 1));
    EXPECT_FALSE(images.Create(16, 16, ILC_COLOR32, 1, 1));
    EXPECT_EQ(images.Add(nullptr), -1);
    const HICON hIcon = QarnLoadIconResource(7001);
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(QarnLoadIconResource(7001), hIcon);  // one shared handle
    EXPECT_EQ(QarnGetIconWidth(hIcon), 4);
    EXPECT_EQ(QarnGetIconHeight(hIcon), 2);
    EXPECT_EQ(images.Add(hIcon), 0);
    // Adding the same handle again makes a second entry with its own index; entries are not
    // merged.
    EXPECT_EQ(images.Add(hIcon), 1);
    EXPECT_EQ(images.GetImageCount(), 2);

    CLayerDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_LIST, list);
        list.InsertColumn(0, "A");
        // Returns the list that was set before: null the first time, and &images when it is taken
        // away further down.
        EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
        list.InsertItem(0, "row", 1);
        QAbstractItemModel* pModel = DialogControls(d).List(ID_LIST)->model();
        const QIcon icon = pModel->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(icon.isNull());
        // Scaled to 16 x 16; the transparent pixels stay transparent.
        const QImage image = icon.pixmap(QSize(16, 16)).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        // The 4 x 2 picture is stretched to 16 x 16, so each source pixel covers 4 columns and 8
        // rows. Pixel 0 lies in the red part, opaque with alpha 255; pixel 15 of the same row lies
        // in the transparent part.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
        EXPECT_EQ(qAlpha(image.pixel(15, 0)), 0);
        EXPECT_EQ(list.SetImageList(nullptr, LVSIL_SMALL), &images);
        EXPECT_FALSE(pModel->index(0, 0).data(Qt::DecorationRole).isValid());
        list.SetImageList(&images, LVSIL_SMALL);
        // Freed: the list shows no pictures from then on.
        EXPECT_TRUE(images.DeleteImageList());
        EXPECT_FALSE(pModel->index(0, 0).data(Qt::DecorationRole).isValid());
        EXPECT_EQ(images.GetImageCount(), 0);
    });
}

// The objects here were not bound to a control by DDX_Control. Calls on them have to return
// neutral values and still fill the caller's output.
TEST_F(ViewerTest, UnboundWindowsDoNothing)
{
    CEdit edit;
    // A non-empty start value, so the check for "" proves that the buffer was written. The
    // rectangle below starts with a width and height of 2 for the same reason.
    char pcText[8] = "old";
    EXPECT_EQ(edit.GetWindowText(pcText, sizeof pcText), 0);
    EXPECT_STREQ(pcText, "");
    edit.SetWindowText("ignored");
    EXPECT_EQ(edit.GetWindowTextLength(), 0);
    EXPECT_FALSE(edit.EnableWindow(TRUE));
    CRect rect(1, 2, 3, 4);
    edit.GetClientRect(&rect);
    EXPECT_EQ(rect.Width(), 0);
    EXPECT_EQ(rect.Height(), 0);
    CListCtrl list;
    EXPECT_EQ(list.InsertItem(0, "x", 0), -1);
    EXPECT_EQ(list.GetItemCount(), 0);
    CButton button;
    EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFF, nullptr, 0), 0U);
    // System metrics do not depend on a window; an index that is not known gives 0.
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(999), 0);
}

namespace {

// A window whose WM_SIZE handler throws, and that counts the default handling it is given.
class CThrowingWnd : public CWnd
{
public:
    int m_nDefaults = 0;
    // Makes the protected Default() reachable, so the test can call it while no message is being
    // handled.
    LRESULT DefaultOutsideAMessage() { return Default(); }

protected:
    void OnSize(UINT, int, int) { throw std::runtime_error("handler failed"); }
    // Counts before forwarding, so a call to Default() that passes a message on leaves a trace in
    // m_nDefaults.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        ++m_nDefaults;
        return CWnd::DefWindowProc(message, wParam, lParam);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

}  // namespace

// The exception has to pass through SendMessage to the caller, and the record of the current
// message must be cleared on that way too. If it stayed behind, Default() would hand the old
// WM_SIZE to DefWindowProc and the count would be 1 instead of 0.
TEST(WindowProcTest, HandlerExceptionLeavesNoCurrentMessageBehind)
{
    CThrowingWnd wnd;
    EXPECT_THROW(wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10)), std::runtime_error);
    // The message that was being handled is over: there is nothing to pass on by default.
    EXPECT_EQ(wnd.DefaultOutsideAMessage(), 0);
    EXPECT_EQ(wnd.m_nDefaults, 0);
}
