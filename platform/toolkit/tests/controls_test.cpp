// The controls of controls.h in the window model: their messages, the C++ wrappers, and the
// user's actions (user_input.h) with their notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::DrainQueue;
using toolkit_test::PumpDialog;
using toolkit_test::ScopedFakeBackend;

// The expected events spell these ids as plain digits, such as "command 12 1" for kList, so
// changing a value here means changing those strings too.
constexpr int kEdit = 10;
constexpr int kReadOnly = 11;
constexpr int kList = 12;
constexpr int kQuietList = 13;
constexpr int kCombo = 14;
constexpr int kTree = 15;
constexpr int kTab = 16;
constexpr int kButton = 17;

const DialogTemplate& Template() {
  static const DialogTemplate dialogTemplate{
      1,
      0,
      0,
      200,
      200,
      WS_POPUP | WS_CAPTION,
      "Controls",
      "MS Shell Dlg",
      8,
      {{ControlKind::kEdit, kEdit, 7, 7, 100, 14, "start", WS_TABSTOP | ES_AUTOHSCROLL},
       {ControlKind::kEdit, kReadOnly, 7, 24, 100, 14, "fixed", ES_READONLY},
       {ControlKind::kListBox, kList, 7, 40, 100, 40, "", LBS_NOTIFY | WS_VSCROLL},
       {ControlKind::kListBox, kQuietList, 7, 80, 100, 40, "", 0},
       {ControlKind::kComboBox, kCombo, 110, 7, 80, 60, "", CBS_DROPDOWNLIST},
       {ControlKind::kTreeView, kTree, 110, 30, 80, 100, "",
        TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT},
       {ControlKind::kTabControl, kTab, 7, 130, 180, 60, "", 0},
       {ControlKind::kPushButton, kButton, 7, 190, 50, 14, "Press", WS_TABSTOP}}};
  return dialogTemplate;
}

// A dialog that records its notifications as text, and can veto tree and tab changes.
class ControlsDialog : public CDialog {
 public:
  std::vector<std::string> events;
  // Each flag makes the matching "changing" notification return 1, which stops the change. They
  // can be switched between two actions of one test.
  bool vetoExpanding = false;
  bool vetoSelChanging = false;
  bool vetoTabChanging = false;
  // Run on TVN_ITEMEXPANDING: a test adds the children there, as a folder tree does.
  std::function<void(HTREEITEM)> onExpanding;

  // Bound to their controls in DoDataExchange, so they work once Create has run. The other
  // controls have no wrapper here and are reached by id with messages.
  CEdit edit;
  CListBox list;
  CComboBox combo;
  CTreeCtrl tree;

 protected:
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, kEdit, edit);
    DDX_Control(exchange, kList, list);
    DDX_Control(exchange, kCombo, combo);
    DDX_Control(exchange, kTree, tree);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The low word is the control's id and the high word the notification code. The event is
    // recorded before the base class acts, so a command that closes the dialog is listed as well.
    events.push_back("command " + std::to_string(LOWORD(wParam)) + " " +
                     std::to_string(HIWORD(wParam)));
    return CDialog::OnCommand(wParam, lParam);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_NOTIFY) return CDialog::WindowProc(message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    std::string event =
        "notify " + std::to_string(header->idFrom) + " " + std::to_string(header->code);
    if (header->code <= TVN_SELCHANGING && header->code >= TVN_ITEMEXPANDED) {
      const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
      event += " " + tree.GetItemText(tv->itemNew.hItem) + " action " + std::to_string(tv->action);
      events.push_back(event);
      if (header->code == TVN_ITEMEXPANDING) {
        if (onExpanding) onExpanding(tv->itemNew.hItem);
        return vetoExpanding ? 1 : 0;
      }
      if (header->code == TVN_SELCHANGING) return vetoSelChanging ? 1 : 0;
      return 0;
    }
    events.push_back(event);
    if (header->code == TCN_SELCHANGING) return vetoTabChanging ? 1 : 0;
    return 0;
  }
};

class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() {
    DrainQueue();
    // An EXPECT, since the fatal ASSERT macros cannot be used in a constructor. If Create fails,
    // the test body still runs.
    EXPECT_TRUE(dialog_.Create(Template()));
  }
  ~ControlsTest() override { DrainQueue(); }

  HWND Item(int id) const { return GetDlgItem(dialog_.m_hWnd, id); }
  // The user's actions are only queued when they are called; their effects and notifications
  // appear after this.
  void Pump() { PumpDialog(dialog_); }
  std::string Text(int id) const {
    char text[256];
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }

  // Declared before the dialog so that it is made first and destroyed last; the dialog's window
  // needs the backend for its whole life.
  ScopedFakeBackend backend_;
  ControlsDialog dialog_;
};

TEST_F(ControlsTest, ListBoxAndDropDownKeepEntriesInOrderAndOneSelection) {
  for (int i = 0; i < 2; ++i) {
    CWnd& control = i == 0 ? static_cast<CWnd&>(dialog_.list) : dialog_.combo;
    SCOPED_TRACE(i == 0 ? "list box" : "drop-down list");
    const auto add = [&](const char* text) {
      return i == 0 ? dialog_.list.AddString(text) : dialog_.combo.AddString(text);
    };
    const auto select = [&](int index) {
      return i == 0 ? dialog_.list.SetCurSel(index) : dialog_.combo.SetCurSel(index);
    };
    const auto selected = [&] {
      return i == 0 ? dialog_.list.GetCurSel() : dialog_.combo.GetCurSel();
    };
    const auto text = [&](int index) {
      std::string value = "unchanged";
      const int result =
          i == 0 ? dialog_.list.GetText(index, value) : dialog_.combo.GetLBText(index, value);
      return std::to_string(result) + ":" + value;
    };
    const auto remove = [&](UINT index) {
      return i == 0 ? dialog_.list.DeleteString(index) : dialog_.combo.DeleteString(index);
    };

    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(add("Work"), 0);
    EXPECT_EQ(add("Home"), 1);
    EXPECT_EQ(add("Archive"), 2);
    EXPECT_EQ(text(1), "4:Home");
    EXPECT_EQ(text(3), "-1:unchanged");
    EXPECT_EQ(text(-1), "-1:unchanged");
    EXPECT_EQ(select(2), 2);
    EXPECT_EQ(select(7), -1);
    EXPECT_EQ(selected(), -1) << "an index out of range selects nothing";
    select(2);
    EXPECT_EQ(remove(0), 2);
    EXPECT_EQ(selected(), 1) << "the selection follows its entry";
    EXPECT_EQ(remove(1), 1);
    EXPECT_EQ(selected(), -1) << "removing the selected entry clears the selection";
    EXPECT_EQ(remove(5), -1);
    if (i == 0) {
      EXPECT_EQ(dialog_.list.GetCount(), 1);
      dialog_.list.ResetContent();
      EXPECT_EQ(dialog_.list.GetCount(), 0);
    } else {
      EXPECT_EQ(dialog_.combo.GetCount(), 1);
      dialog_.combo.ResetContent();
      EXPECT_EQ(dialog_.combo.GetCount(), 0);
    }
    EXPECT_NE(control.m_hWnd, nullptr);
  }
  EXPECT_TRUE(dialog_.events.empty()) << "changes from code notify nothing";
}

TEST_F(ControlsTest, UserSelectionNotifiesAsEachListSays) {
  // One pass queues the same two choices for each list; the queue is dispatched later in one go,
  // so the events come in the order of this loop.
  for (const int id : {kList, kQuietList, kCombo}) {
    const UINT add = id == kCombo ? CB_ADDSTRING : LB_ADDSTRING;
    SendMessage(Item(id), add, 0, reinterpret_cast<LPARAM>("a"));
    SendMessage(Item(id), add, 0, reinterpret_cast<LPARAM>("b"));
    ASSERT_TRUE(UserSelectEntry(Item(id), 1));
    // The call succeeds because it only queues the action. When dispatched, the bad index leaves
    // entry 1 selected, unlike SetCurSel, which would clear the selection.
    ASSERT_TRUE(UserSelectEntry(Item(id), 2));  // out of range: nothing
  }
  EXPECT_EQ(SendMessage(Item(kQuietList), LB_GETCURSEL, 0, 0), -1) << "not before dispatch";
  Pump();
  EXPECT_EQ(SendMessage(Item(kList), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(Item(kQuietList), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(Item(kCombo), CB_GETCURSEL, 0, 0), 1);
  // One choice in the drop-down list gives two commands, the change first and then the end of the
  // selection. The quiet list changed its selection as well, but without LBS_NOTIFY it says
  // nothing.
  EXPECT_EQ(dialog_.events, (std::vector<std::string>{
                                "command 12 1",  // LBN_SELCHANGE; the quiet list sends none
                                "command 14 1",  // CBN_SELCHANGE
                                "command 14 9",  // CBN_SELENDOK
                            }));
}

TEST_F(ControlsTest, UserEditsChangeTheTextAndNotifyButNotOfReadOnlyFields) {
  ASSERT_TRUE(UserEditText(Item(kEdit), "200 words"));
  // A read-only field accepts the action into the queue too; it is dropped when dispatched, with
  // no text change and no event.
  ASSERT_TRUE(UserEditText(Item(kReadOnly), "changed"));
  Pump();
  EXPECT_EQ(Text(kEdit), "200 words");
  EXPECT_EQ(Text(kReadOnly), "fixed");
  // Editing gives the field the focus, and the refused edit of the read-only field, which came
  // later, does not take it away.
  EXPECT_EQ(GetFocus(), Item(kEdit));
  EXPECT_EQ(dialog_.events, std::vector<std::string>{"command 10 768"});  // EN_CHANGE

  // Read-only can be switched either way; the user's edit follows the state at dispatch.
  dialog_.edit.SetReadOnly(TRUE);
  UserEditText(Item(kEdit), "again");
  Pump();
  EXPECT_EQ(Text(kEdit), "200 words");
  dialog_.edit.SetReadOnly(FALSE);
  // The edit refused above was dropped and not kept for later, so it has to be made again.
  UserEditText(Item(kEdit), "again");
  Pump();
  EXPECT_EQ(Text(kEdit), "again");

  // Text set from code notifies nothing.
  dialog_.events.clear();
  SetWindowText(Item(kEdit), "code");
  EXPECT_TRUE(dialog_.events.empty());
}

TEST_F(ControlsTest, EditSelectionIsKeptWithinTheText) {
  struct Case {
    int start;
    int end;
    int wantStart;
    int wantEnd;
  };
  SetWindowText(Item(kEdit), "hello");
  for (const Case& c : std::vector<Case>{
           {0, -1, 0, 5}, {1, 3, 1, 3}, {3, 1, 1, 3}, {2, 99, 2, 5}, {-1, 0, 5, 5}, {9, 9, 5, 5}}) {
    dialog_.edit.SetSel(c.start, c.end);
    int start = -2;
    int end = -2;
    dialog_.edit.GetSel(start, end);
    EXPECT_EQ(start, c.wantStart) << c.start << "," << c.end;
    EXPECT_EQ(end, c.wantEnd) << c.start << "," << c.end;
  }
}

TEST_F(ControlsTest, ActionsOnDisabledWindowsDoNothing) {
  EnableWindow(Item(kEdit), FALSE);
  // The edit is made while the field is disabled and has no effect, even after the queue is
  // dispatched.
  UserEditText(Item(kEdit), "typed");
  Pump();
  EXPECT_EQ(Text(kEdit), "start");
  // A disabled dialog disables everything in it, checked when the action is dispatched.
  EnableWindow(Item(kEdit), TRUE);
  UserClick(Item(kButton));
  // The click is already queued from an enabled button, and disabling the dialog now still cancels
  // it. A check made only when the click was queued would let it through.
  dialog_.EnableWindow(FALSE);
  Pump();
  EXPECT_TRUE(dialog_.events.empty());
  dialog_.EnableWindow(TRUE);
  UserClick(Item(kButton));
  Pump();
  // Exactly one command: the click dropped while the dialog was disabled is not made up for once
  // it is enabled again.
  EXPECT_EQ(dialog_.events, std::vector<std::string>{"command 17 0"});
  EXPECT_EQ(GetFocus(), Item(kButton));

  // Taken before the dialog is destroyed, since afterwards the lookup through the dialog could no
  // longer find the button.
  HWND gone = Item(kButton);
  EXPECT_FALSE(UserClick(nullptr));
  dialog_.DestroyWindow();
  // A handle whose window is gone is refused at once with FALSE and queues nothing, just like a
  // null handle.
  EXPECT_FALSE(UserClick(gone));
  EXPECT_FALSE(UserEditText(gone, "x"));
  EXPECT_FALSE(UserClose(gone));
}

TEST_F(ControlsTest, TreeKeepsItemsInOrderWithParentsAndData) {
  CTreeCtrl& tree = dialog_.tree;
  const HTREEITEM inbox = tree.InsertItem("Inbox", 0, 1);
  const HTREEITEM archive = tree.InsertItem("Archive", 0, 1);
  const HTREEITEM drafts = tree.InsertItem("Drafts", 0, 1, TVI_ROOT, TVI_FIRST);
  const HTREEITEM spam = tree.InsertItem("Spam", 0, 1, inbox);
  const HTREEITEM ham = tree.InsertItem("Ham", 0, 1, inbox, spam);
  const HTREEITEM eggs = tree.InsertItem("Eggs", 0, 1, inbox, spam);  // after Spam, before Ham
  ASSERT_NE(inbox, nullptr);
  EXPECT_EQ(tree.InsertItem("x", 0, 0, reinterpret_cast<HTREEITEM>(0x7777)), nullptr);

  std::vector<std::string> roots;
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item)) {
    roots.push_back(tree.GetItemText(item));
  }
  EXPECT_EQ(roots, (std::vector<std::string>{"Drafts", "Inbox", "Archive"}));
  std::vector<std::string> children;
  for (HTREEITEM item = tree.GetChildItem(inbox); item != nullptr;
       item = tree.GetNextSiblingItem(item)) {
    children.push_back(tree.GetItemText(item));
  }
  EXPECT_EQ(children, (std::vector<std::string>{"Spam", "Eggs", "Ham"}));
  EXPECT_EQ(tree.GetParentItem(ham), inbox);
  EXPECT_EQ(tree.GetParentItem(inbox), nullptr);
  EXPECT_EQ(
      SendMessage(tree.m_hWnd, TVM_GETNEXTITEM, TVGN_PREVIOUS, reinterpret_cast<LPARAM>(eggs)),
      reinterpret_cast<LRESULT>(spam));
  EXPECT_TRUE(tree.ItemHasChildren(inbox));
  EXPECT_FALSE(tree.ItemHasChildren(archive));
  EXPECT_EQ(tree.GetCount(), 6u);

  EXPECT_TRUE(tree.SetItemData(ham, 42));
  EXPECT_EQ(tree.GetItemData(ham), 42u);
  TVITEM item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  item.hItem = drafts;
  ASSERT_TRUE(SendMessage(tree.m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.iImage, 0);
  EXPECT_EQ(item.iSelectedImage, 1);
  EXPECT_EQ(item.state, 0u);

  EXPECT_TRUE(tree.SelectItem(eggs));
  EXPECT_TRUE(tree.DeleteItem(inbox));
  EXPECT_EQ(tree.GetCount(), 2u) << "with its children";
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
  EXPECT_EQ(tree.GetItemText(spam), "") << "a deleted item's handle names nothing";
  EXPECT_FALSE(tree.DeleteItem(spam));
  const HTREEITEM again = tree.InsertItem("Inbox", 0, 1);
  EXPECT_NE(again, inbox) << "handles are never reused";
  EXPECT_TRUE(tree.DeleteItem(TVI_ROOT));
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(ControlsTest, TreeExpansionAndSelectionNotifyAndCanBeStopped) {
  CTreeCtrl& tree = dialog_.tree;
  const HTREEITEM top = tree.InsertItem("Top", 0, 1);
  const HTREEITEM child = tree.InsertItem("Child", 0, 1, top);
  const HTREEITEM leaf = tree.InsertItem("Leaf", 0, 1);
  const std::string expand = " action " + std::to_string(TVE_EXPAND);
  const std::string collapse = " action " + std::to_string(TVE_COLLAPSE);

  dialog_.vetoExpanding = true;
  // A stopped expansion returns FALSE and sends only the question, -405, without the -406 that
  // reports a finished one.
  EXPECT_FALSE(tree.Expand(top, TVE_EXPAND));
  dialog_.vetoExpanding = false;
  EXPECT_TRUE(tree.Expand(top, TVE_EXPAND));
  EXPECT_TRUE(tree.Expand(top, TVE_EXPAND)) << "already expanded: nothing to notify";
  // The first line is the stopped attempt, and the next two are the question and the report of the
  // one that succeeded. The third call adds none.
  EXPECT_EQ(dialog_.events, (std::vector<std::string>{
                                "notify 15 -405 Top" + expand,
                                "notify 15 -405 Top" + expand,
                                "notify 15 -406 Top" + expand,
                            }));

  // Selecting from code notifies as the user would, with the unknown action.
  dialog_.events.clear();
  EXPECT_TRUE(tree.SelectItem(child));
  dialog_.vetoSelChanging = true;
  // The stopped selection sends -401 with no -402, and the child stays selected.
  EXPECT_FALSE(tree.SelectItem(leaf));
  dialog_.vetoSelChanging = false;
  EXPECT_EQ(tree.GetSelectedItem(), child);
  // Collapsing hides the selected child: the selection moves up to the collapsed item.
  EXPECT_TRUE(tree.Expand(top, TVE_COLLAPSE));
  EXPECT_EQ(tree.GetSelectedItem(), top);
  // The move of the selection to Top is notified between the question and the report of the
  // collapse, so a handler of -406 already finds the new selection.
  EXPECT_EQ(dialog_.events, (std::vector<std::string>{
                                "notify 15 -401 Child action 0",
                                "notify 15 -402 Child action 0",
                                "notify 15 -401 Leaf action 0",
                                "notify 15 -405 Top" + collapse,
                                "notify 15 -401 Top action 0",
                                "notify 15 -402 Top action 0",
                                "notify 15 -406 Top" + collapse,
                            }));

  // An item without children is asked once; nothing is added, so it is not asked again.
  dialog_.events.clear();
  EXPECT_FALSE(tree.Expand(leaf, TVE_EXPAND));
  EXPECT_FALSE(tree.Expand(leaf, TVE_EXPAND));
  EXPECT_EQ(dialog_.events, std::vector<std::string>{"notify 15 -405 Leaf" + expand});

  // The user's selection comes by mouse.
  dialog_.events.clear();
  // The same two notifications as a selection from code, but with action 1 for the mouse where
  // that one has 0.
  UserSelectItem(tree.m_hWnd, leaf);
  Pump();
  EXPECT_EQ(tree.GetSelectedItem(), leaf);
  EXPECT_EQ(dialog_.events, (std::vector<std::string>{"notify 15 -401 Leaf action 1",
                                                      "notify 15 -402 Leaf action 1"}));
}

TEST_F(ControlsTest, TreeLoadsChildrenWhenFirstExpandedThroughAPlaceholder) {
  CTreeCtrl& tree = dialog_.tree;
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  // TVIF_CHILDREN makes the tree use cChildren, which claims a child that does not exist yet. The
  // item is built by hand to set this field, which the InsertItem calls in these tests do not
  // pass.
  insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  // The structure's text pointer is not const, because it also serves for reading text back; an
  // insertion only reads from it.
  insert.item.pszText = const_cast<LPSTR>("Lazy");
  insert.item.cChildren = 1;
  const auto lazy = reinterpret_cast<HTREEITEM>(
      SendMessage(tree.m_hWnd, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  EXPECT_TRUE(tree.ItemHasChildren(lazy)) << "a button before any child exists";
  int loads = 0;
  dialog_.onExpanding = [&](HTREEITEM item) {
    // The handler runs for the collapse and for the second expansion too. Without this test it
    // would add "Loaded" again each time.
    if (tree.GetChildItem(item) == nullptr) {
      ++loads;
      tree.InsertItem("Loaded", 0, 1, item);
    }
  };
  UserExpandItem(tree.m_hWnd, lazy, true);
  Pump();
  ASSERT_NE(tree.GetChildItem(lazy), nullptr);
  EXPECT_EQ(tree.GetItemText(tree.GetChildItem(lazy)), "Loaded");
  // Both actions are queued and dispatched together, in this order, so the item ends up expanded
  // with its one child.
  UserExpandItem(tree.m_hWnd, lazy, false);
  UserExpandItem(tree.m_hWnd, lazy, true);
  Pump();
  EXPECT_EQ(loads, 1);
  TVITEM item{};
  item.mask = TVIF_STATE;
  item.hItem = lazy;
  SendMessage(tree.m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.state & TVIS_EXPANDED, TVIS_EXPANDED);
}

TEST_F(ControlsTest, TabControlSelectsAndAsksBeforeTheUserLeavesATab) {
  const HWND tab = Item(kTab);
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), -1);
  for (const char* caption : {"General", "About"}) {
    SendMessage(tab, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(caption));
  }
  SendMessage(tab, TCM_INSERTITEM, 1, reinterpret_cast<LPARAM>("Filter"));
  EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  std::string caption;
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEMTEXT, 1, reinterpret_cast<LPARAM>(&caption)));
  EXPECT_EQ(caption, "Filter");
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 5, 0), -1);
  EXPECT_TRUE(dialog_.events.empty());

  dialog_.vetoTabChanging = true;
  UserSelectTab(tab, 0);
  Pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
  dialog_.vetoTabChanging = false;
  UserSelectTab(tab, 0);
  UserSelectTab(tab, 0);  // the selected tab: nothing
  Pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(dialog_.events,
            (std::vector<std::string>{"notify 16 -552", "notify 16 -552", "notify 16 -551"}));

  // The display area lies inside the control, below the tabs, and converts back.
  RECT control{};
  GetWindowRect(tab, &control);
  RECT area = control;
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.left, control.left);
  EXPECT_GT(area.top, control.top + 10);
  EXPECT_LT(area.right, control.right);
  EXPECT_LT(area.bottom, control.bottom);
  SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.left, control.left);
  EXPECT_EQ(area.top, control.top);
  EXPECT_EQ(area.bottom, control.bottom);
}

TEST_F(ControlsTest, KeysCloseBoxAndFocusArriveThroughTheQueue) {
  UserFocus(Item(kButton));
  EXPECT_NE(GetFocus(), Item(kButton));
  Pump();
  EXPECT_EQ(GetFocus(), Item(kButton));
  // The key names the edit field but goes to whatever has the focus when it is dispatched, here
  // the button, so Enter presses it.
  UserKey(Item(kEdit), VK_RETURN);  // the focused button is pressed
  UserClose(dialog_.m_hWnd);
  Pump();
  // The close box arrives as the command with id 2, IDCANCEL, so a dialog handles it in the same
  // place as its Cancel button.
  EXPECT_EQ(dialog_.events, (std::vector<std::string>{"command 17 0", "command 2 0"}));
}

TEST(ImageListTest, IconsAreCopiedAndHandlesThatNameNoIconAreRefused) {
  const std::string svg = "<svg/>";
  // Missing data and, in the next line, a size of zero both give a null handle and no empty icon.
  EXPECT_EQ(CreateIconFromResource(nullptr, 3), nullptr);
  EXPECT_EQ(CreateIconFromResource(reinterpret_cast<const BYTE*>(svg.data()), 0), nullptr);
  HICON icon = CreateIconFromResource(reinterpret_cast<const BYTE*>(svg.data()),
                                      static_cast<DWORD>(svg.size()));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconImageData(icon), svg);

  CImageList images;
  EXPECT_EQ(images.Add(icon), -1) << "not created";
  // The 2 only makes room: the list starts empty, so the first icon added gets index 0.
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR4 | ILC_MASK, 2, 0));
  // A list that exists already cannot be created again, and the failed call leaves it as it is.
  EXPECT_FALSE(images.Create(16, 16, 0, 0, 0));
  EXPECT_EQ(images.Add(icon), 0);
  // The same icon can be added more than once; each call makes an image of its own with the next
  // index.
  EXPECT_EQ(images.Add(icon), 1);
  EXPECT_TRUE(DestroyIcon(icon));
  // Destroying the icon makes its handle invalid at once: a second call fails, its data reads as
  // empty and it can no longer be added.
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(IconImageData(icon), "");
  EXPECT_EQ(images.Add(icon), -1);
  // The refused addition took no index, so the count is still that of the two that succeeded.
  EXPECT_EQ(images.GetImageCount(), 2);
  EXPECT_EQ(images.ImageData(1), svg) << "kept after the icon went";
  EXPECT_EQ(images.ImageData(2), "");
  EXPECT_EQ(images.Width(), 16);
}

}  // namespace
