// The controls and the property sheet on Qt's offscreen platform: what the model holds shows in
// the widgets, and the user's typing, clicks and keys on the widgets reach the model as its
// notifications.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "platform/toolkit_testing.h"
#include "qt_test_support.h"

namespace {

using qt_test::ControlOf;
using qt_test::MakeTemplate;
using qt_test::Pump;
using qt_test::WhenShown;
using qt_test::WindowOf;

// One dialog holding the controls is made anew for each fixture test and worked from both sides.
// Changes made through the model are read from the Qt widget at once, while simulated input is
// followed by Pump before the model and the recorded notifications are examined. NotedDialog keeps
// those notifications and also answers the ones that ask permission, so a test can refuse a tab
// change or supply children during an expansion. The property sheet test builds its own pages
// instead and runs its steps inside the modal loop, one timer turn after another.
constexpr int kEdit = 2001;
constexpr int kReadOnly = 2002;
constexpr int kList = 2003;
constexpr int kCombo = 2004;
constexpr int kTree = 2005;
constexpr int kTabs = 2006;

// Records every notification: WM_COMMAND codes and WM_NOTIFY codes, with the control's id.
class NotedDialog : public CDialog {
 public:
  using CDialog::CDialog;
  // Kept in order of arrival, repeats included, and not cleared during a test.
  std::vector<std::pair<int, int>> notes;  // (id, code)
  bool refuseTabChange = false;
  // Children made when an item first expands (a folder browser's way).
  bool fillOnExpand = false;

 protected:
  // Notifications are recorded and answered here without reaching CDialog. Commands are recorded
  // and then passed on, so the dialog still acts on them.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      notes.emplace_back(static_cast<int>(header->idFrom), header->code);
      // A non-zero answer refuses the change and zero permits it.
      if (header->code == TCN_SELCHANGING) return refuseTabChange ? 1 : 0;
      if (header->code == TVN_ITEMEXPANDING && fillOnExpand) {
        const auto* tree = reinterpret_cast<const NMTREEVIEW*>(lParam);
        // Zero means the item has no child yet. The test keeps a second expansion from adding the
        // same child again.
        if (::SendMessage(header->hwndFrom, TVM_GETNEXTITEM, TVGN_CHILD,
                          reinterpret_cast<LPARAM>(tree->itemNew.hItem)) == 0) {
          TVINSERTSTRUCT insert{};
          insert.hParent = tree->itemNew.hItem;
          insert.hInsertAfter = TVI_LAST;
          insert.item.mask = TVIF_TEXT;
          // The structure's text field is not const because it also serves for reading text back;
          // an insertion does not write to it.
          insert.item.pszText = const_cast<LPSTR>("Child");
          ::SendMessage(header->hwndFrom, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
        }
      }
      return 0;
    }
    // The low word holds the control's id and the high word the code, so a change in the edit
    // field is noted as the pair of 2001 and EN_CHANGE. Button clicks are left out.
    if (message == WM_COMMAND && HIWORD(wParam) != BN_CLICKED) {
      notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// The list, combo box, tree and tab control start empty and the tests fill them. For the combo box
// the 80 units are the height with its list open, not that of the closed box.
DialogTemplate ControlsTemplate() {
  return MakeTemplate(
      260, 200,
      {{ControlKind::kEdit, kEdit, 7, 7, 120, 14, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
       {ControlKind::kEdit, kReadOnly, 133, 7, 120, 14, "fixed",
        ES_READONLY | ES_AUTOHSCROLL | WS_BORDER},
       {ControlKind::kListBox, kList, 7, 27, 120, 60, "",
        LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
       {ControlKind::kComboBox, kCombo, 133, 27, 120, 80, "",
        CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
       {ControlKind::kTreeView, kTree, 7, 93, 120, 80, "",
        TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP},
       {ControlKind::kTabControl, kTabs, 133, 93, 120, 80, "", WS_TABSTOP},
       {ControlKind::kPushButton, IDOK, 203, 179, 50, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP}},
      WS_VISIBLE);
}

class QtControlsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { qt_test::InstallDesktopBackend(); }

  void SetUp() override {
    // The template is a member declared before the dialog, so it is destroyed after it and stays
    // valid for the dialog's whole life.
    dialogTemplate_ = ControlsTemplate();
    ASSERT_TRUE(dialog_.Create(dialogTemplate_));
    handle_ = dialog_.m_hWnd;
  }
  void TearDown() override {
    // The window goes first and the queue is emptied after it, so messages caused by the
    // destruction are dealt with before the next test creates its dialog.
    dialog_.DestroyWindow();
    Pump();
  }

  // Looks through everything since the dialog was made. A check that something was not noted
  // therefore has to come before the step that does cause it.
  bool Noted(int id, int code) const {
    return std::find(dialog_.notes.begin(), dialog_.notes.end(), std::make_pair(id, code)) !=
           dialog_.notes.end();
  }

  DialogTemplate dialogTemplate_;
  NotedDialog dialog_;
  HWND handle_ = nullptr;
};

std::string Text(HWND window) {
  // The buffer has one place more than the text for the closing zero, and the count returned
  // leaves that zero out. For "1500" five characters are reserved and the string is cut back to
  // four.
  std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST_F(QtControlsTest, TypingInAnEditFieldChangesTheModelAndTheModelTheField) {
  auto* edit = ControlOf<QLineEdit>(handle_, kEdit);
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "200 words");
  // Whatever the typing queued is handled here, before the model's text and the notification are
  // checked.
  Pump();
  EXPECT_EQ(Text(GetDlgItem(handle_, kEdit)), "200 words");
  EXPECT_TRUE(Noted(kEdit, EN_CHANGE));

  SetDlgItemText(handle_, kEdit, "1500");
  EXPECT_EQ(edit->text(), "1500");
  // A start of 0 with an end of -1 selects the whole text.
  SendMessage(GetDlgItem(handle_, kEdit), EM_SETSEL, 0, -1);
  EXPECT_EQ(edit->selectedText(), "1500");

  auto* fixed = ControlOf<QLineEdit>(handle_, kReadOnly);
  EXPECT_TRUE(fixed->isReadOnly());
  EXPECT_EQ(fixed->text(), "fixed");
  // The field is read-only, so the key must change neither the widget nor the model.
  QTest::keyClicks(fixed, "x");
  Pump();
  EXPECT_EQ(Text(GetDlgItem(handle_, kReadOnly)), "fixed");
  SendMessage(GetDlgItem(handle_, kReadOnly), EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(fixed->isReadOnly());
}

TEST_F(QtControlsTest, AListBoxShowsItsEntriesAndTheUsersSelection) {
  CListBox list;
  list.Attach(GetDlgItem(handle_, kList));
  for (const char* name : {"Inbox/Lists", "Sent", "Archive/2024"}) list.AddString(name);
  auto* widget = ControlOf<QListWidget>(handle_, kList);
  ASSERT_EQ(widget->count(), 3);
  EXPECT_EQ(widget->item(2)->text(), "Archive/2024");
  // Filling the list selects nothing, which Qt expresses as row -1.
  EXPECT_EQ(widget->currentRow(), -1);

  // The item's rectangle is in the viewport's coordinates, so the click has to go to the viewport
  // and not to the list widget itself.
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                    widget->visualItemRect(widget->item(1)).center());
  Pump();
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_TRUE(Noted(kList, LBN_SELCHANGE));

  // Removes the selected entry from the middle. Archive/2024 moves up from row 2 to row 1, and the
  // widget's rows must move with it.
  list.DeleteString(1);
  EXPECT_EQ(widget->count(), 2);
  EXPECT_EQ(widget->item(1)->text(), "Archive/2024");
  list.SetCurSel(0);
  EXPECT_EQ(widget->currentRow(), 0);
  // The control belongs to the dialog, so the wrapper lets go of the handle before it leaves
  // scope.
  list.Detach();
}

TEST_F(QtControlsTest, ADropDownListTakesTheUsersChoice) {
  CComboBox combo;
  combo.Attach(GetDlgItem(handle_, kCombo));
  // Two names differ in case alone, so a selection matched by text without regard to case could
  // land on the wrong one. Index 1 must show "home".
  for (const char* name : {"Home", "home", "Work"}) combo.AddString(name);
  combo.SetCurSel(1);
  auto* widget = ControlOf<QComboBox>(handle_, kCombo);
  ASSERT_EQ(widget->count(), 3);
  EXPECT_EQ(widget->currentText(), "home");
  // Closed, the box is as high as its text needs, not the open list's height.
  EXPECT_LT(widget->height(), 40);

  // On the closed box the Down key moves to the next entry, here from 1 to 2, and counts as a
  // finished choice, hence both notifications.
  QTest::keyClick(widget, Qt::Key_Down);
  Pump();
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_TRUE(Noted(kCombo, CBN_SELCHANGE));
  EXPECT_TRUE(Noted(kCombo, CBN_SELENDOK));
  combo.Detach();
}

// A small picture in the image list's data, as the add-in gives its icons.
std::string SquareSvg(const char* colour) {
  // The rectangle covers the whole 16 by 16 picture, so the pixel at (8, 8) has exactly the colour
  // passed in and can be compared without tolerance.
  return std::string(
             "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
             "<rect width='16' height='16' fill='") +
         colour + "'/></svg>";
}

TEST_F(QtControlsTest, ATreeShowsItsItemsWithTheirImagesAndAsksBeforeExpanding) {
  dialog_.fillOnExpand = true;
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR4 | ILC_MASK, 2, 0));
  // The order gives the image numbers: 0 is the darker colour for an item at rest and 1 the
  // lighter one for a selected item, as passed to InsertItem below.
  for (const char* colour : {"#c08000", "#ffd060"}) {
    const std::string svg = SquareSvg(colour);
    HICON icon = CreateIconFromResource(reinterpret_cast<const BYTE*>(svg.data()),
                                        static_cast<DWORD>(svg.size()));
    images.Add(icon);
    // The icon is gone before the tree draws anything, so the list must hold a picture of its own
    // from Add onwards.
    DestroyIcon(icon);
  }
  CTreeCtrl tree;
  tree.Attach(GetDlgItem(handle_, kTree));
  tree.SetImageList(&images, TVSIL_NORMAL);
  const HTREEITEM inbox = tree.InsertItem("Inbox", 0, 1);
  tree.InsertItem("Spam", 0, 1);
  // A folder whose children are not read yet: a placeholder makes it expandable.
  TVITEM item{};
  // The mask limits the change to the child count, so the item's text and images stay as they were
  // inserted.
  item.mask = TVIF_HANDLE | TVIF_CHILDREN;
  item.hItem = inbox;
  item.cChildren = 1;
  SendMessage(tree.m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));

  auto* widget = ControlOf<QTreeWidget>(handle_, kTree);
  ASSERT_EQ(widget->topLevelItemCount(), 2);
  QTreeWidgetItem* shown = widget->topLevelItem(0);
  EXPECT_EQ(shown->text(0), "Inbox");
  EXPECT_FALSE(shown->icon(0).isNull());
  EXPECT_EQ(shown->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor("#c08000"));
  EXPECT_EQ(shown->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

  // The user selects Inbox and opens it with the keyboard.
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(shown).center());
  Pump();
  QApplication::processEvents();
  EXPECT_EQ(tree.GetSelectedItem(), inbox);
  EXPECT_TRUE(Noted(kTree, TVN_SELCHANGED));
  // The item is fetched again after events have run, so the checks do not depend on the earlier
  // pointer surviving an update of the tree.
  shown = widget->topLevelItem(0);
  // The selected item shows its selected image.
  EXPECT_EQ(shown->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor("#ffd060"));

  widget->setFocus();
  // The Right key opens a closed item. The dialog adds the child while it is asked about the
  // expansion, so the child is there when the item opens.
  QTest::keyClick(widget, Qt::Key_Right);
  Pump();
  QApplication::processEvents();
  EXPECT_TRUE(Noted(kTree, TVN_ITEMEXPANDING));
  EXPECT_TRUE(Noted(kTree, TVN_ITEMEXPANDED));
  shown = widget->topLevelItem(0);
  ASSERT_EQ(shown->childCount(), 1);
  EXPECT_EQ(shown->child(0)->text(0), "Child");
  EXPECT_TRUE(shown->isExpanded());
  tree.Detach();
}

TEST_F(QtControlsTest, WithoutAnImageListTheTreeDrawsItsOwnFolders) {
  CTreeCtrl tree;
  tree.Attach(GetDlgItem(handle_, kTree));
  // The image numbers are given although no list is set, and the tree must then fall back on its
  // own folder picture.
  tree.InsertItem("Inbox", 0, 1);
  auto* widget = ControlOf<QTreeWidget>(handle_, kTree);
  const QImage folder = widget->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
  const QImage closed = QIcon(":/corvane/icons/folder-closed.svg").pixmap(16, 16).toImage();
  // Two null images compare equal, so without this check the comparison below would also pass if
  // neither picture had loaded.
  EXPECT_FALSE(folder.isNull());
  EXPECT_EQ(folder, closed);
  tree.Detach();
}

TEST_F(QtControlsTest, ATabThatMayNotBeLeftStaysSelected) {
  const HWND tabs = GetDlgItem(handle_, kTabs);
  // The current count is used as the position, which appends: the captions land at 0, 1, 2 and 3.
  // The message takes the caption's pointer directly, not a structure.
  for (const char* caption : {"General", "Filter Options", "Folder Options", "About"}) {
    SendMessage(tabs, TCM_INSERTITEM,
                static_cast<WPARAM>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)),
                reinterpret_cast<LPARAM>(caption));
  }
  SendMessage(tabs, TCM_SETCURSEL, 0, 0);
  auto* widget = ControlOf<QTabWidget>(handle_, kTabs);
  ASSERT_EQ(widget->count(), 4);
  EXPECT_EQ(widget->tabText(1), "Filter Options");
  QTabBar* bar = widget->tabBar();

  dialog_.refuseTabChange = true;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  Pump();
  // Both sides are checked, since Qt's bar could move on the click while the model stays, or the
  // other way round.
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(widget->currentIndex(), 0);
  EXPECT_TRUE(Noted(kTabs, TCN_SELCHANGING));
  // This has to come before the permitted click below, which does record the change.
  EXPECT_FALSE(Noted(kTabs, TCN_SELCHANGE));

  dialog_.refuseTabChange = false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  Pump();
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(widget->currentIndex(), 2);
  EXPECT_TRUE(Noted(kTabs, TCN_SELCHANGE));
}

// ---------------------------------------------------------------------------------------------
// The property sheet.

constexpr int kValue = 3001;

// The id becomes part of the page widget's object name, such as dialog_401, and the caption
// becomes the tab's text. The page is a child window, to be placed inside the sheet.
DialogTemplate PageTemplate(const char* caption, int id) {
  DialogTemplate page = MakeTemplate(
      210, 120,
      {{ControlKind::kStatic, -1, 7, 9, 60, 8, "&Threshold:", SS_LEFT},
       {ControlKind::kEdit, kValue, 70, 7, 60, 14, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP}},
      WS_CHILD);
  page.id = id;
  page.caption = caption;
  return page;
}

class NumberPage : public CPropertyPage {
 public:
  NumberPage(const DialogTemplate& page, std::string value)
      : CPropertyPage(page), value_(std::move(value)) {}
  std::string value_;
  bool mayLeave = true;
  int applied = 0;

 protected:
  // One call serves both directions: it fills the field from value_ and reads the field back into
  // it.
  void DoDataExchange(CDataExchange* exchange) override { DDX_Text(exchange, kValue, value_); }
  // The base class runs first, even when mayLeave is false, and the page may be left only if both
  // agree.
  BOOL OnKillActive() override { return CPropertyPage::OnKillActive() && mayLeave ? TRUE : FALSE; }
  // Counts the commits, so the test can tell a page committed once from one that was skipped or
  // committed twice.
  void OnOK() override { ++applied; }
};

// A sheet is recognised as a visible top-level window with a tab widget somewhere inside it, which
// a plain dialog without tabs is not.
QWidget* ShownSheet() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->findChild<QTabWidget*>() != nullptr) return widget;
  }
  return nullptr;
}

// The page is a direct child of the sheet and not of the tab widget. The result is null as long as
// the page's window has not been created.
QWidget* PageWidget(QWidget* sheet, int id) {
  return sheet->findChild<QWidget*>(QStringLiteral("dialog_%1").arg(id),
                                    Qt::FindDirectChildrenOnly);
}

TEST(QtPropertySheetTest, TabsArePagesLaidInTheTabControlAndTheButtonsCommit) {
  // This test is outside the fixture, so it has to install the back end itself.
  qt_test::InstallDesktopBackend();
  const DialogTemplate first = PageTemplate("General", 401);
  const DialogTemplate second = PageTemplate("Filter Options", 402);
  NumberPage general(first, "one");
  NumberPage filter(second, "0.9");
  CPropertySheet sheet("Spam Filter Options");
  sheet.AddPage(&general);
  sheet.AddPage(&filter);

  bool looked = false;
  WhenShown([&] {
    QWidget* window = ShownSheet();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Spam Filter Options");
    auto* tabs = window->findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Filter Options");
    QWidget* page = PageWidget(window, 401);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // The page lies inside the tab control, below the tabs.
    EXPECT_TRUE(tabs->geometry().contains(page->geometry()));
    // Page and tab widget are both placed in the sheet's coordinates, so their rectangles can be
    // compared directly.
    EXPECT_GE(page->geometry().top(), tabs->geometry().top() + tabs->tabBar()->height());
    EXPECT_EQ(page->findChild<QLineEdit*>("control_3001")->text(), "one");

    // A page that may not be left keeps its tab.
    general.mayLeave = false;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    // Each click is judged one turn of the loop later. The outer function has returned by then, so
    // the window and tabs are captured by value, while the test's own variables live on because
    // DoModal is still running.
    QTimer::singleShot(0, qApp, [&, window, tabs] {
      EXPECT_EQ(tabs->currentIndex(), 0);
      // The refused page has no window at all yet, as a page's window is made when its tab is
      // first shown.
      EXPECT_EQ(PageWidget(window, 402), nullptr);
      general.mayLeave = true;
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
      QTimer::singleShot(0, qApp, [&, window, tabs] {
        EXPECT_EQ(tabs->currentIndex(), 1);
        QWidget* next = PageWidget(window, 402);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->isVisible());
        // The page that was left is hidden and not destroyed, so what was typed there is still
        // available when OK commits.
        EXPECT_FALSE(PageWidget(window, 401)->isVisible());
        EXPECT_EQ(next->findChild<QLineEdit*>("control_3001")->text(), "0.9");
        EXPECT_TRUE(SaveWindowImageForTesting(
            reinterpret_cast<HWND>(window->property("corvaneWindow").value<quintptr>()),
            (std::filesystem::path(testing::TempDir()) / "corvane-sheet.png").string()));
        looked = true;
        QTest::mouseClick(window->findChild<QPushButton*>("control_1"), Qt::LeftButton);
      });
    });
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // Reached only if the nested steps ran to the end, since a failed ASSERT inside them leaves just
  // that step.
  EXPECT_TRUE(looked);
  // OK commits both pages once, including General, which is not the one on screen at that moment.
  EXPECT_EQ(general.applied, 1);
  EXPECT_EQ(filter.applied, 1);
  Pump();
}

}  // namespace

namespace {

TEST_F(QtControlsTest, APictureShowsEveryControl) {
  SetDlgItemText(handle_, kEdit, "C:/a path long enough to scroll sideways in its field");
  CListBox list;
  list.Attach(GetDlgItem(handle_, kList));
  for (const char* name : {"Inbox/Lists", "Sent", "Archive/2024"}) list.AddString(name);
  list.SetCurSel(1);
  list.Detach();
  CComboBox combo;
  combo.Attach(GetDlgItem(handle_, kCombo));
  combo.AddString("Default Profile");
  combo.SetCurSel(0);
  combo.Detach();
  CTreeCtrl tree;
  tree.Attach(GetDlgItem(handle_, kTree));
  const HTREEITEM root = tree.InsertItem("Mailbox", 0, 1);
  // The fourth argument is the parent, so the tree becomes Mailbox with Inbox and Spam below it,
  // and Lists below Inbox.
  const HTREEITEM inbox = tree.InsertItem("Inbox", 0, 1, root);
  tree.InsertItem("Lists", 0, 1, inbox);
  tree.InsertItem("Spam", 0, 1, root);
  // Both levels are opened so that Lists is visible in the picture. fillOnExpand is off here, so
  // expanding adds no items.
  tree.Expand(root, TVE_EXPAND);
  tree.Expand(inbox, TVE_EXPAND);
  tree.SelectItem(inbox);
  tree.Detach();
  const HWND tabs = GetDlgItem(handle_, kTabs);
  for (const char* caption : {"General", "About"}) {
    SendMessage(tabs, TCM_INSERTITEM,
                static_cast<WPARAM>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)),
                reinterpret_cast<LPARAM>(caption));
  }
  SendMessage(tabs, TCM_SETCURSEL, 0, 0);

  const std::string path =
      (std::filesystem::path(testing::TempDir()) / "corvane-controls.png").string();
  ASSERT_TRUE(SaveWindowImageForTesting(handle_, path));
  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString(path)));
  // The saved picture is wider than the window by the one-pixel border on either side.
  EXPECT_EQ(picture.width(), WindowOf(handle_)->width() + 2);
}

}  // namespace
