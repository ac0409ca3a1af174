/*
 * Runs the folder browser against a real mail fixture, with scripted user steps and answered
 * message boxes, and checks the tree, the path field, the questions asked and the folders on disk.
 * To prove that levels are read lazily, CountingBrowser overrides OpenStore and puts a
 * CountingStore in front of the real store; the folders opened through it come back as
 * CountingFolder objects, which add to one shared counter whenever a hierarchy table is requested.
 * A script is queued before DoModal, because that call returns only when the dialog has ended.
 */
#include "mapi_folder_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs.h"
#include "platform/mapi_profiles.h"
#include "testing/mail_fixture.h"
#include "ui_test_support.h"

namespace {

// An object in front of `inner`, whose one reference it holds until its own last one goes.
template <typename Interface>
class Wrapper : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is kept in a local because the member no longer exists after `delete this`.
    const ULONG left = --references_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }

 protected:
  // Takes over the caller's reference without AddRef. The wrapper itself starts with a count of 1,
  // which belongs to whoever created it.
  explicit Wrapper(Interface* inner) : inner_(inner) {}
  // Protected, so that outside code cannot delete a wrapper directly and has to go through
  // Release.
  virtual ~Wrapper() = default;

  Interface* const inner_;

 private:
  ULONG references_ = 1;
};

// A folder that counts the reads of its subfolders; everything else goes to the real one.
class CountingFolder final : public Wrapper<IMAPIFolder> {
 public:
  // `reads` is held by reference and belongs to the browser, so it must still exist whenever a
  // hierarchy table is requested.
  CountingFolder(IMAPIFolder* inner, int& reads) : Wrapper(inner), reads_(reads) {}

  // Answers for the folder interface and its bases with the wrapper itself. If these went to
  // `inner_`, the dialog's own QueryInterface after OpenEntry would get the real folder and its
  // reads would go uncounted.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IUnknown::iid || riid == IMAPIProp::iid || riid == IMAPIContainer::iid ||
        riid == IMAPIFolder::iid) {
      AddRef();
      *object = static_cast<IMAPIFolder*>(this);
      return S_OK;
    }
    return inner_->QueryInterface(riid, object);
  }
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    return inner_->GetProps(tags, flags, count, values);
  }
  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) override {
    return inner_->GetContentsTable(flags, table);
  }
  HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) override {
    // Counted before the call, so a failed request counts as a read too.
    ++reads_;
    return inner_->GetHierarchyTable(flags, table);
  }
  HRESULT CreateFolder(ULONG type, LPSTR name, LPSTR comment, LPCIID iface, ULONG flags,
                       IMAPIFolder** folder) override {
    return inner_->CreateFolder(type, name, comment, iface, flags, folder);
  }
  HRESULT CopyMessages(LPENTRYLIST messages, LPCIID iface, LPVOID destination, ULONG_PTR uiParam,
                       LPMAPIPROGRESS progress, ULONG flags) override {
    return inner_->CopyMessages(messages, iface, destination, uiParam, progress, flags);
  }

 private:
  ~CountingFolder() override = default;

  int& reads_;
};

// A store whose folders count their subfolder reads.
class CountingStore final : public Wrapper<IMsgStore> {
 public:
  CountingStore(IMsgStore* inner, int& reads) : Wrapper(inner), reads_(reads) {}

  // As in CountingFolder, the store's own interfaces lead back to the wrapper, so a caller that
  // queries for them stays on the counting path.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IUnknown::iid || riid == IMAPIProp::iid || riid == IMsgStore::iid) {
      AddRef();
      *object = static_cast<IMsgStore*>(this);
      return S_OK;
    }
    return inner_->QueryInterface(riid, object);
  }
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    return inner_->GetProps(tags, flags, count, values);
  }
  // Lets the real store open the entry and then swaps a folder for a counting one. Failures and
  // objects of other types pass through unchanged.
  HRESULT OpenEntry(ULONG size, LPENTRYID entryId, LPCIID iface, ULONG flags, ULONG* type,
                    IUnknown** object) override {
    const HRESULT result = inner_->OpenEntry(size, entryId, iface, flags, type, object);
    if (FAILED(result) || *type != MAPI_FOLDER) return result;
    // QueryInterface adds a reference, which the new CountingFolder takes over; the reference from
    // OpenEntry is then released, so the wrapper holds the only one handed out here.
    IMAPIFolder* folder = nullptr;
    if (FAILED((*object)->QueryInterface(IMAPIFolder::iid, reinterpret_cast<void**>(&folder)))) {
      return result;
    }
    (*object)->Release();
    *object = static_cast<IMAPIFolder*>(new CountingFolder(folder, reads_));
    return result;
  }
  HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                          ULONG* result) override {
    return inner_->CompareEntryIDs(size1, id1, size2, id2, flags, result);
  }
  HRESULT GetReceiveFolder(LPSTR messageClass, ULONG flags, ULONG* size, LPENTRYID* entryId,
                           LPSTR* explicitClass) override {
    return inner_->GetReceiveFolder(messageClass, flags, size, entryId, explicitClass);
  }

 private:
  ~CountingStore() override = default;

  int& reads_;
};

// The browser, counting every level it reads from the store.
class CountingBrowser : public CMapiFolderDlg {
 public:
  using CMapiFolderDlg::CMapiFolderDlg;
  // Public so that a test can compare it at every step; one count is one level requested from the
  // store.
  int reads = 0;

 protected:
  // The base opens the real store and its reference passes to the wrapper. The dialog keeps the
  // wrapper as m_pStore, so the root and the subfolders alike are opened through it.
  HRESULT OpenStore(IMAPISession* session, IMsgStore** store) override {
    IMsgStore* real = nullptr;
    const HRESULT result = CMapiFolderDlg::OpenStore(session, &real);
    if (FAILED(result)) return result;
    *store = new CountingStore(real, reads);
    return result;
  }
};

class MapiFolderDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A dot separates the levels, so "Projects.Work.Old" lies three deep below the top folder.
    // "Work" exists under two parents, which is why Child searches below a given parent.
    for (const char* folder : {"Archive", "Archive.Work", "Projects", "Projects.Work",
                               "Projects.Work.Old", "Projects.Home"}) {
      mail_.MakeFolder(folder);
    }
  }

  HWND Tree(HWND dialog) const { return ::GetDlgItem(dialog, IDC_FOLDER_TREE); }

  // The item named `name` among the children of `parent` (null: the top level).
  static HTREEITEM Child(CTreeCtrl& tree, HTREEITEM parent, const std::string& name) {
    for (HTREEITEM item = parent == nullptr ? tree.GetRootItem() : tree.GetChildItem(parent);
         item != nullptr; item = tree.GetNextSiblingItem(item)) {
      if (tree.GetItemText(item) == name) return item;
    }
    return nullptr;
  }
  // Returns the names in the order the tree holds them, placeholders included, so that a test can
  // tell an unread level by its single "Dummy".
  static std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<std::string> names;
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr;
         item = tree.GetNextSiblingItem(item)) {
      names.push_back(tree.GetItemText(item));
    }
    return names;
  }

  MailFixture mail_;
  AnsweredBoxes boxes_;
};

TEST_F(MapiFolderDlgTest, OpensWithTheFirstTopFolderExpandedAndSelected) {
  CountingBrowser browser("Test");
  ScriptedUser user;
  user.Then([&](HWND dialog) {
    EXPECT_EQ(WindowText(dialog), "Browse MAPI Folder");
    CTreeCtrl& tree = browser.m_tree;
    const HTREEITEM top = tree.GetRootItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(top), nullptr);  // the store has one top folder
    EXPECT_EQ(tree.GetSelectedItem(), top);
    EXPECT_EQ(WindowText(::GetDlgItem(dialog, IDC_FOLDER_PATH)), "Mailbox");
    // Two levels read: the root's and the top folder's. Below them only placeholders.
    EXPECT_EQ(browser.reads, 2);
    EXPECT_EQ(Children(tree, top), (std::vector<std::string>{"Inbox", "Archive", "Projects"}));
    const HTREEITEM projects = Child(tree, top, "Projects");
    EXPECT_EQ(Children(tree, projects), std::vector<std::string>{"Dummy"});
    // A placeholder carries no folder, while a real item holds the pointer that its expansion will
    // read from.
    EXPECT_EQ(tree.GetItemData(tree.GetChildItem(projects)), 0u);
    EXPECT_NE(tree.GetItemData(projects), 0u);
    // The two folder icons are in the tree's image list.
    EXPECT_EQ(browser.m_imageList.GetImageCount(), 2);
    // Image 0 must be the closed folder, because the items are inserted with that index for their
    // normal state.
    EXPECT_EQ(browser.m_imageList.ImageData(0), std::string(LoadIconResource(IDI_FOLDER_CLOSED)));
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(browser.DoModal(), IDCANCEL);
}

TEST_F(MapiFolderDlgTest, ReadsALevelOnlyWhenItIsFirstOpened) {
  CountingBrowser browser("Test");
  ScriptedUser user;
  user.Then([&](HWND dialog) {
    CTreeCtrl& tree = browser.m_tree;
    const HTREEITEM projects = Child(tree, tree.GetRootItem(), "Projects");
    UserExpandItem(Tree(dialog), projects, true);
    Settle(dialog);
    // Opening the dialog took two reads, and this expansion adds the one for "Projects".
    EXPECT_EQ(browser.reads, 3);
    EXPECT_EQ(Children(tree, projects), (std::vector<std::string>{"Home", "Work"}));
    UserExpandItem(Tree(dialog), projects, false);
    UserExpandItem(Tree(dialog), projects, true);
    Settle(dialog);
    EXPECT_EQ(browser.reads, 3);  // a second expansion reads nothing
    EXPECT_EQ(Children(tree, projects), (std::vector<std::string>{"Home", "Work"}));

    // A folder without subfolders loses its placeholder on its first expansion.
    const HTREEITEM home = Child(tree, projects, "Home");
    UserExpandItem(Tree(dialog), home, true);
    Settle(dialog);
    // "Home" is read once and yields no rows, so only the removal of its placeholder remains
    // visible.
    EXPECT_EQ(browser.reads, 4);
    EXPECT_FALSE(tree.ItemHasChildren(home));
    // With no child left, ExpandItem returns before it reaches the store.
    UserExpandItem(Tree(dialog), home, true);
    Settle(dialog);
    EXPECT_EQ(browser.reads, 4);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(browser.DoModal(), IDCANCEL);
}

TEST_F(MapiFolderDlgTest, SelectingAFolderShowsItsPathAndReplacesTypedText) {
  CountingBrowser browser("Test");
  ScriptedUser user;
  user.Then([&](HWND dialog) {
    CTreeCtrl& tree = browser.m_tree;
    const HTREEITEM projects = Child(tree, tree.GetRootItem(), "Projects");
    UserSelectItem(Tree(dialog), projects);  // selecting expands it
    Settle(dialog);
    EXPECT_EQ(WindowText(::GetDlgItem(dialog, IDC_FOLDER_PATH)), "Mailbox/Projects");
    Type(dialog, IDC_FOLDER_PATH, "Mailbox/Typed");
    // This lookup depends on the selection above having replaced the placeholder of "Projects"
    // with its real subfolders.
    const HTREEITEM work = Child(tree, projects, "Work");
    ASSERT_NE(work, nullptr);
    UserSelectItem(Tree(dialog), work);
    Settle(dialog);
    EXPECT_EQ(WindowText(::GetDlgItem(dialog, IDC_FOLDER_PATH)), "Mailbox/Projects/Work");
    // Selecting "Work" expanded it as well, so its real child stands here instead of "Dummy".
    EXPECT_EQ(Children(tree, work), std::vector<std::string>{"Old"});
    Click(dialog, IDOK);
  });
  EXPECT_EQ(browser.DoModal(), IDOK);
  EXPECT_EQ(browser.m_strPath, "Mailbox/Projects/Work");
  EXPECT_TRUE(boxes_.boxes().empty());  // it exists: no question
}

TEST_F(MapiFolderDlgTest, ATypedPathThatDoesNotExistIsCreatedOnYesOnly) {
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    // Declared anew in each pass, so that the answer fits the case and the count of boxes starts
    // at zero.
    AnsweredBoxes boxes({answer});
    CMapiFolderDlg browser("Test");
    ScriptedUser user;
    // The two passes use different names, so the folder created for Yes cannot make the path of
    // the No pass exist.
    const std::string path = answer == IDYES ? "Mailbox/Projects/New" : "Mailbox/Projects/Not";
    user.Then([&](HWND dialog) {
      Type(dialog, IDC_FOLDER_PATH, path);
      Click(dialog, IDOK);
      Settle(dialog);
      // A single box shows that the path passed the form check: a malformed one would have brought
      // the warning instead of the question.
      ASSERT_EQ(boxes.boxes().size(), 1u);
      const ShownBox& box = boxes.boxes()[0];
      EXPECT_EQ(box.text, "The selected folder does not exist.  Create it?");
      EXPECT_EQ(box.caption, "Corvane");
      EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
      EXPECT_EQ(box.owner, dialog);
    });
    EXPECT_EQ(browser.DoModal(), IDOK);
    // The path is handed to the caller after No as well, although no folder was made.
    EXPECT_EQ(browser.m_strPath, path);
    // "Mailbox" is the store's top folder and has no part in the directory name:
    // "Mailbox/Projects/New" becomes ".Projects.New" in the Maildir.
    const std::string folder = answer == IDYES ? ".Projects.New" : ".Projects.Not";
    EXPECT_EQ(std::filesystem::exists(mail_.maildir() / folder), answer == IDYES);
  }
}

TEST_F(MapiFolderDlgTest, RefusesPathsThatCannotNameAFolderOfTheStore) {
  // The slashes at the start, at the end and doubled each produce an empty component; the dotted
  // paths fail on "." or ".." wherever it stands.
  for (const char* path : {"", "/Mailbox/Projects", "Mailbox/Projects/", "Mailbox//Projects",
                           "Mailbox/../../etc", "Mailbox/./Projects", ".."}) {
    SCOPED_TRACE(path);
    AnsweredBoxes boxes;
    CMapiFolderDlg browser("Test");
    ScriptedUser user;
    user.Then([&](HWND dialog) {
      Type(dialog, IDC_FOLDER_PATH, path);
      Click(dialog, IDOK);
      Settle(dialog);
      // The one box is the warning, so the refusal came before the store was asked whether the
      // folder exists.
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].type, MB_OK | MB_ICONWARNING);
      EXPECT_TRUE(::IsWindowVisible(dialog));
      EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, IDC_FOLDER_PATH));
      // The dialog must still be usable after a refusal. "Mailbox/Archive" exists, so this OK ends
      // it without the question about creating a folder.
      Type(dialog, IDC_FOLDER_PATH, "Mailbox/Archive");
      Click(dialog, IDOK);
    });
    EXPECT_EQ(browser.DoModal(), IDOK);
    EXPECT_EQ(browser.m_strPath, "Mailbox/Archive");
  }
  // Nothing was made outside the Maildir, nor a folder with an empty name in it.
  EXPECT_FALSE(std::filesystem::exists(mail_.maildir().parent_path() / "etc"));
  EXPECT_FALSE(std::filesystem::exists(mail_.maildir() / ".Mailbox"));
}

TEST_F(MapiFolderDlgTest, AFailedLogonEndsWithCancelBeforeAnythingShows) {
  ScriptedUser user;  // no step: a dialog shown would fail the test
  CountingBrowser browser("No Such Profile");
  // The logon fails inside OnInitDialog, which ends the dialog there without calling OpenStore.
  EXPECT_EQ(browser.DoModal(), IDCANCEL);
  EXPECT_EQ(user.shown(), 0);
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
