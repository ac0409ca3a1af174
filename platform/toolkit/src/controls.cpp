/*
 * Gives each kind of dialog control its answers to messages. MakeControlProcedure picks a class by
 * kind, and Stateful wraps a fresh object of it in a procedure, so the state belongs to that one
 * control. A Handle method reads or changes this state, reports changes with NotifyChanged and
 * leaves messages it does not know to DefWindowProc. List entries, tree items and tab captions are
 * kept here, while an edit field's text and style stay in the window record. The tree also asks
 * its parent by WM_NOTIFY before it expands, collapses or selects, so its state can change in the
 * middle of a call.
 */
#include "controls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/progress_ctrl.h"
#include "user_input_messages.h"

namespace toolkit {
namespace {

// Copies `text` and a NUL into a caller's buffer, which the messages' contract says is large
// enough; returns the length.
LRESULT CopyOut(const std::string& text, LPARAM buffer) {
  // A null buffer asks for the length alone: for "abc" the answer is 3 and nothing is written. The
  // length leaves out the NUL, so a caller's buffer needs one byte more.
  if (buffer == 0) return static_cast<LRESULT>(text.size());
  std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

// Null text becomes an empty string, so adding a list entry or a tab without text gives it an
// empty caption.
std::string TextOf(LPARAM text) {
  return text != 0 ? std::string(reinterpret_cast<LPCSTR>(text)) : std::string();
}

// An index passed in wParam, where -1 arrives as the largest value.
int IndexOf(WPARAM wParam) { return static_cast<int>(static_cast<std::intptr_t>(wParam)); }

// Sent, not posted, so the parent has handled the command when this returns. The control's id goes
// in the low word of wParam and the code in the high word, where CDialog::OnCommand looks for
// them.
void NotifyCommand(HWND control, WORD code) {
  SendMessage(GetParent(control), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
              reinterpret_cast<LPARAM>(control));
}

// Keeps no state, so it needs no class. A click on a disabled button is swallowed: the parent
// hears nothing and the answer is still 0.
LRESULT PushButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != BM_CLICK) return DefWindowProc(button, message, wParam, lParam);
  if (IsWindowEnabled(button)) NotifyCommand(button, BN_CLICKED);
  return 0;
}

// The position stays between the two bounds, whichever of them is larger, because every change of
// it goes through Move.
class ProgressBar {
 public:
  LRESULT Handle(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken before the switch because Move overwrites position_, while the messages that move the
    // bar answer with the position before the move.
    const int previous = position_;
    switch (message) {
      case PBM_SETPOS:
        Move(bar, static_cast<int>(wParam));
        return previous;
      case PBM_DELTAPOS:
        // The sum is made in 64 bits so that a huge delta cannot overflow before Move clamps it:
        // 90 plus 2147483647 ends at 100 in the default range. The cast to int lets a delta be
        // negative.
        Move(bar, static_cast<std::int64_t>(position_) + static_cast<int>(wParam));
        return previous;
      case PBM_SETSTEP: {
        const int step = step_;
        step_ = static_cast<int>(wParam);
        return step;
      }
      case PBM_STEPIT: {
        // A step past one end wraps to the other end and drops the excess. With range 0 to 100 and
        // step 10, 95 goes to 105 and so to 0, while 90 goes to 100 and stays there. A negative
        // step wraps from the low end to the high one.
        std::int64_t next = static_cast<std::int64_t>(position_) + step_;
        if (next > High()) next = Low();
        if (next < Low()) next = High();
        Move(bar, next);
        return previous;
      }
      case PBM_SETRANGE32: {
        // Packs the old bounds before they are overwritten, the lower in the low word and the
        // upper in the high word, 16 bits each: 0 and 100 give 0x00640000.
        const LRESULT range = (static_cast<LRESULT>(upper_ & 0xFFFF) << 16) | (lower_ & 0xFFFF);
        lower_ = static_cast<int>(wParam);
        upper_ = static_cast<int>(lParam);
        // A new range changes how full the bar is even when the position stays, so it is reported
        // here. Move then reports again only if the position had to be pulled in, as 80 is to 50
        // in a range of 0 to 50.
        NotifyChanged(bar, Change::kValue);
        Move(bar, position_);
        return range;
      }
      case PBM_GETRANGE:
        // Gives the bounds as they were set, so with a reversed range the "lower" one is the
        // larger number.
        return wParam != 0 ? lower_ : upper_;
      case PBM_GETPOS:
        return position_;
      default:
        return DefWindowProc(bar, message, wParam, lParam);
    }
  }

 private:
  // The bounds may arrive in either order, and std::clamp needs the smaller one first.
  int Low() const { return std::min(lower_, upper_); }
  int High() const { return std::max(lower_, upper_); }

  // Sets the position, kept within the range.
  void Move(HWND bar, std::int64_t position) {
    // Both limits are ints, so the clamped value fits an int and the cast loses nothing.
    const int kept = static_cast<int>(std::clamp<std::int64_t>(position, Low(), High()));
    if (kept == position_) return;
    position_ = kept;
    NotifyChanged(bar, Change::kValue);
  }

  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  int step_ = 10;
};

// Holds only the selection. The text can change without a message to this class, so its length is
// read from the window record for each message.
class EditField {
 public:
  LRESULT Handle(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto record = FindWindowRecord(edit);
    const int length = record ? static_cast<int>(record->text.size()) : 0;
    switch (message) {
      case EM_GETSEL: {
        // The text may have become shorter since the selection was set, so the stored ends are cut
        // to it on reading: 2 to 8 in a text of 5 characters reads as 2 to 5. The start goes in
        // the low word and the end in the high word.
        const int start = std::min(start_, length);
        const int end = std::min(end_, length);
        return static_cast<LRESULT>(static_cast<DWORD>(start) | (static_cast<DWORD>(end) << 16));
      }
      case EM_SETSEL: {
        // A negative start selects nothing; a negative end reaches the end of the text.
        int start = IndexOf(wParam);
        int end = static_cast<int>(lParam);
        if (start < 0) {
          start = end = length;
        } else if (end < 0 || end > length) {
          end = length;
        }
        // Puts the ends in order after both are within the text, so that start_ is not above end_.
        // In a text of 5 characters, 4 and 1 become 1 to 4, 9 and 2 become 2 to 5, and 0 and -1
        // become 0 to 5, the whole text.
        start = std::min(start, length);
        start_ = std::min(start, end);
        end_ = std::max(start, end);
        NotifyChanged(edit, Change::kSelection);
        return 0;
      }
      case EM_SETREADONLY:
        if (record) {
          // The read-only flag lives in the record's style with the other style bits, which are
          // kept. Setting the flag to what it already is reports no change.
          const DWORD before = record->style;
          record->style = wParam != 0 ? (before | ES_READONLY) : (before & ~ES_READONLY);
          if (record->style != before) NotifyChanged(edit, Change::kStyle);
        }
        return TRUE;
      default:
        return DefWindowProc(edit, message, wParam, lParam);
    }
  }

 private:
  int start_ = 0;
  int end_ = 0;
};

// A list box or a drop-down list: the same entries and selection, with each one's messages.
class EntryList {
 public:
  // The message numbers of one kind of control. They are members, not constants, so Handle
  // compares them with a chain of ifs where the other classes use a switch.
  struct Codes {
    UINT add, remove, reset, setSel, getSel, getText, getTextLength, getCount;
  };

  explicit EntryList(const Codes& codes) : codes_(codes) {}

  LRESULT Handle(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    // Worked out for each message, though wParam is an index only in some of them. The branches
    // that use the index check `valid` first.
    const int index = IndexOf(wParam);
    const bool valid = index >= 0 && index < static_cast<int>(entries_.size());
    if (message == codes_.add) {
      // Entries stay in the order they were added, without sorting, and equal texts are kept as
      // separate entries. The answer is the new entry's index.
      entries_.push_back(TextOf(lParam));
      NotifyChanged(list, Change::kItems);
      return static_cast<LRESULT>(entries_.size() - 1);
    }
    if (message == codes_.remove) {
      if (!valid) return -1;
      entries_.erase(entries_.begin() + index);
      // Keeps the selection on the same entry when the indexes shift. With entry 3 selected,
      // deleting 1 makes it 2, deleting 5 leaves it at 3, and deleting 3 itself leaves nothing
      // selected.
      if (selected_ == index) {
        selected_ = -1;
      } else if (selected_ > index) {
        --selected_;
      }
      NotifyChanged(list, Change::kItems);
      return static_cast<LRESULT>(entries_.size());
    }
    if (message == codes_.reset) {
      entries_.clear();
      selected_ = -1;
      NotifyChanged(list, Change::kItems);
      return 0;
    }
    if (message == codes_.setSel) {
      // An index outside the list clears the selection, so -1 is the way to select nothing. The
      // answer is then -1 too, although the clearing took place.
      const int chosen = valid ? index : -1;
      if (chosen != selected_) {
        selected_ = chosen;
        NotifyChanged(list, Change::kSelection);
      }
      return valid ? index : -1;
    }
    if (message == codes_.getSel) return selected_;
    if (message == codes_.getCount) return static_cast<LRESULT>(entries_.size());
    if (message == codes_.getTextLength) {
      return valid ? static_cast<LRESULT>(entries_[static_cast<std::size_t>(index)].size()) : -1;
    }
    if (message == codes_.getText) {
      // The buffer must hold the length that getTextLength gives plus one byte for the NUL, since
      // no size is passed along.
      return valid ? CopyOut(entries_[static_cast<std::size_t>(index)], lParam) : -1;
    }
    return DefWindowProc(list, message, wParam, lParam);
  }

 private:
  const Codes codes_;
  std::vector<std::string> entries_;
  int selected_ = -1;
};

// The values are matched to the fields of Codes by position alone. As all of them are UINT, two in
// the wrong order would still compile and make one message do another's work.
constexpr EntryList::Codes kListBoxCodes{LB_ADDSTRING,  LB_DELETESTRING, LB_RESETCONTENT,
                                         LB_SETCURSEL,  LB_GETCURSEL,    LB_GETTEXT,
                                         LB_GETTEXTLEN, LB_GETCOUNT};
constexpr EntryList::Codes kComboBoxCodes{CB_ADDSTRING,    CB_DELETESTRING, CB_RESETCONTENT,
                                          CB_SETCURSEL,    CB_GETCURSEL,    CB_GETLBTEXT,
                                          CB_GETLBTEXTLEN, CB_GETCOUNT};

// Item handles are unique in the process, so that a handle of one tree names nothing in
// another and a deleted item's handle is never seen again.
std::uintptr_t NextTreeItemKey() {
  // The first key is 1, so no item gets the null handle, which stands for "no parent" and "nothing
  // selected".
  static std::uintptr_t last = 0;
  return ++last;
}

// items_ owns the items by handle; roots_ and each item's children hold handles only and give the
// order. Outside a change in progress, each item is in exactly one of these lists, the one its
// parent names, and selected_ is null or a handle in items_. A handle is a map key and not an
// address, so an old one is simply not found.
class Tree {
 public:
  LRESULT Handle(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case TVM_INSERTITEM:
        return reinterpret_cast<LRESULT>(
            Insert(tree, reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
      case TVM_DELETEITEM:
        return Delete(tree, reinterpret_cast<HTREEITEM>(lParam));
      case TVM_EXPAND:
        return Expand(tree, reinterpret_cast<HTREEITEM>(lParam), wParam);
      case TVM_GETCOUNT:
        return static_cast<LRESULT>(items_.size());
      case TVM_SETIMAGELIST: {
        // Only the pointer is stored: the tree never deletes an image list, and the one it used
        // before goes back to the caller.
        CImageList* const before = images_;
        images_ = reinterpret_cast<CImageList*>(lParam);
        NotifyChanged(tree, Change::kItems);
        return reinterpret_cast<LRESULT>(before);
      }
      case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(images_);
      case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(wParam, reinterpret_cast<HTREEITEM>(lParam)));
      case TVM_SELECTITEM:
        if (wParam != TVGN_CARET) return FALSE;
        return Select(tree, reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
      // Selects as TVM_SELECTITEM does, but the sender names the cause in wParam, and the parent
      // finds it as the action of both notifications.
      case kTreeSelectBy:
        return Select(tree, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
      case TVM_GETITEM:
        return GetItem(reinterpret_cast<TVITEM*>(lParam));
      case TVM_SETITEM:
        return SetItem(tree, reinterpret_cast<const TVITEM*>(lParam));
      default:
        return DefWindowProc(tree, message, wParam, lParam);
    }
  }

 private:
  struct Item {
    HTREEITEM parent = nullptr;  // null at the root level
    std::vector<HTREEITEM> children;
    std::string text;
    int image = 0;
    int selectedImage = 0;
    LPARAM data = 0;
    bool childrenClaimed = false;  // TVIF_CHILDREN said 1: a button before children come
    bool expanded = false;
    bool expandedEmpty = false;  // expanded once with nothing to show: not asked again
  };

  // The pointer survives the insertion or deletion of other items, as std::map does not move its
  // elements, but not the deletion of this one. Look the item up again after a notification to the
  // parent.
  Item* Find(HTREEITEM handle) {
    const auto found = items_.find(handle);
    return found != items_.end() ? &found->second : nullptr;
  }

  // `parent` must be null or the handle of a living item, since the result of Find is used
  // unchecked. Insert checks it first; Delete and Next pass the parent stored in a living item.
  std::vector<HTREEITEM>& SiblingsUnder(HTREEITEM parent) {
    return parent == nullptr ? roots_ : Find(parent)->children;
  }

  bool HasChildren(const Item& item) const {
    return !item.children.empty() || item.childrenClaimed;
  }

  HTREEITEM Insert(HWND tree, const TVINSERTSTRUCT* insert) {
    if (insert == nullptr) return nullptr;
    HTREEITEM parent = insert->hParent == TVI_ROOT ? nullptr : insert->hParent;
    if (parent != nullptr && Find(parent) == nullptr) return nullptr;
    std::vector<HTREEITEM>& siblings = SiblingsUnder(parent);
    // An unknown hInsertAfter leaves the position at the end. Among A and B, naming A gives A,
    // new, B, and naming an item of another branch gives A, B, new.
    auto position = siblings.end();
    if (insert->hInsertAfter == TVI_FIRST) {
      position = siblings.begin();
    } else if (insert->hInsertAfter != TVI_LAST && insert->hInsertAfter != nullptr) {
      const auto after = std::find(siblings.begin(), siblings.end(), insert->hInsertAfter);
      if (after != siblings.end()) position = after + 1;
    }
    const auto handle = reinterpret_cast<HTREEITEM>(NextTreeItemKey());
    Item item;
    item.parent = parent;
    Apply(item, insert->item);
    // Adding to the map moves no other item, so `siblings`, which may be a vector inside the
    // parent's item, and `position` in it are still valid on the next line.
    items_.emplace(handle, std::move(item));
    siblings.insert(position, handle);
    NotifyChanged(tree, Change::kItems);
    return handle;
  }

  // Takes only the fields named in the mask, so TVM_SETITEM can change the text and leave images
  // and data alone. For a new item, unnamed fields keep their defaults.
  static void Apply(Item& item, const TVITEM& from) {
    if ((from.mask & TVIF_TEXT) != 0) item.text = from.pszText != nullptr ? from.pszText : "";
    if ((from.mask & TVIF_IMAGE) != 0) item.image = from.iImage;
    if ((from.mask & TVIF_SELECTEDIMAGE) != 0) item.selectedImage = from.iSelectedImage;
    if ((from.mask & TVIF_PARAM) != 0) item.data = from.lParam;
    if ((from.mask & TVIF_CHILDREN) != 0) item.childrenClaimed = from.cChildren != 0;
  }

  LRESULT Delete(HWND tree, HTREEITEM handle) {
    // A null handle empties the whole tree, just as TVI_ROOT does.
    if (handle == TVI_ROOT || handle == nullptr) {
      items_.clear();
      roots_.clear();
      selected_ = nullptr;
      NotifyChanged(tree, Change::kItems);
      return TRUE;
    }
    Item* item = Find(handle);
    if (item == nullptr) return FALSE;
    // The item leaves its parent's list while it still exists, because the parent is read from it.
    // Its descendants need no such step, as the lists that name them go with their owners.
    std::erase(SiblingsUnder(item->parent), handle);
    DeleteWithChildren(handle);
    NotifyChanged(tree, Change::kItems);
    return TRUE;
  }

  void DeleteWithChildren(HTREEITEM handle) {
    // The children go first, since their handles are known only from this item, which erase
    // destroys. The selection is cleared if it was anywhere in the branch.
    const std::vector<HTREEITEM> children = Find(handle)->children;
    for (HTREEITEM child : children) DeleteWithChildren(child);
    if (selected_ == handle) selected_ = nullptr;
    items_.erase(handle);
  }

  // Climbs from the item through its parents. An item does not count as under itself, and the
  // climb ends at a root item, whose null parent is not found.
  bool IsUnder(HTREEITEM handle, HTREEITEM ancestor) {
    for (Item* item = Find(handle); item != nullptr; item = Find(item->parent)) {
      if (item->parent == ancestor) return true;
    }
    return false;
  }

  // Records the items as they are at the time of the call, so it must be built after a change that
  // it is to show. A null or deleted handle leaves its half all zero.
  NMTREEVIEW Notification(HWND tree, int code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
    NMTREEVIEW notification{};
    notification.hdr = {tree, static_cast<UINT_PTR>(GetDlgCtrlID(tree)), code};
    notification.action = action;
    Describe(oldItem, notification.itemOld);
    Describe(newItem, notification.itemNew);
    return notification;
  }

  void Describe(HTREEITEM handle, TVITEM& item) {
    const Item* found = Find(handle);
    if (found == nullptr) return;
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.hItem = handle;
    item.state = StateOf(handle, *found);
    item.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
    item.lParam = found->data;
  }

  UINT StateOf(HTREEITEM handle, const Item& item) const {
    return (item.expanded ? TVIS_EXPANDED : 0) | (handle == selected_ ? TVIS_SELECTED : 0);
  }

  // Returns the parent's answer. Expand and Select take a nonzero one as a refusal before a change
  // and ignore it afterwards.
  static LRESULT Notify(HWND tree, NMTREEVIEW& notification) {
    return SendMessage(GetParent(tree), WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID(tree)),
                       reinterpret_cast<LPARAM>(&notification));
  }

  LRESULT Expand(HWND tree, HTREEITEM handle, WPARAM code) {
    Item* item = Find(handle);
    if (item == nullptr) return FALSE;
    const bool expand = (code & TVE_EXPAND) != 0 && (code & TVE_COLLAPSE) == 0;
    if (!expand && (code & TVE_COLLAPSE) == 0) return FALSE;
    // An item already in the wanted state counts as success, and the parent is not told.
    if (expand == item->expanded) return TRUE;
    // The mark counts only while the item has no children: once some are inserted, it can be
    // expanded again.
    if (expand && item->children.empty() && item->expandedEmpty) return FALSE;

    const UINT action = expand ? static_cast<UINT>(TVE_EXPAND) : static_cast<UINT>(TVE_COLLAPSE);
    NMTREEVIEW expanding = Notification(tree, TVN_ITEMEXPANDING, action, nullptr, handle);
    // The parent can fill the branch here, by inserting the children while it handles the message,
    // or refuse the change. Nothing has been altered yet, so a refusal needs no undoing.
    if (Notify(tree, expanding) != 0) return FALSE;
    item = Find(handle);  // the handler may have changed the tree
    if (item == nullptr) return FALSE;
    if (expand && item->children.empty()) {
      // Nothing to show: the button goes, and the item is not asked again.
      item->expandedEmpty = true;
      item->childrenClaimed = false;
      NotifyChanged(tree, Change::kItems);
      return FALSE;
    }
    item->expanded = expand;
    NotifyChanged(tree, Change::kItems);
    // Collapsing would hide a selected descendant, so the selection moves up to the collapsed
    // item. This goes through Select, so the parent is asked and may keep the old selection.
    if (!expand && selected_ != nullptr && IsUnder(selected_, handle)) {
      Select(tree, handle, TVC_UNKNOWN);
    }
    NMTREEVIEW expanded = Notification(tree, TVN_ITEMEXPANDED, action, nullptr, handle);
    Notify(tree, expanded);
    return TRUE;
  }

  LRESULT Select(HWND tree, HTREEITEM handle, UINT action) {
    if (handle != nullptr && Find(handle) == nullptr) return FALSE;
    if (handle == selected_) return TRUE;
    const HTREEITEM before = selected_;
    NMTREEVIEW changing = Notification(tree, TVN_SELCHANGING, action, before, handle);
    if (Notify(tree, changing) != 0) return FALSE;
    // The parent's handler may have deleted the item it was asked about, and selected_ must not
    // name a missing one.
    if (handle != nullptr && Find(handle) == nullptr) return FALSE;
    // Set before TVN_SELCHANGED goes out, so a handler that asks for TVGN_CARET gets the new item.
    selected_ = handle;
    NotifyChanged(tree, Change::kSelection);
    // The item selected before may also be gone by now; itemOld is then left zero.
    NMTREEVIEW changed =
        Notification(tree, TVN_SELCHANGED, action, Find(before) ? before : nullptr, handle);
    Notify(tree, changed);
    return TRUE;
  }

  HTREEITEM Next(WPARAM code, HTREEITEM handle) {
    // The root, the selection and the children of the root level need no existing item, so they
    // are answered before the lookup that would fail for a null handle.
    if (code == TVGN_ROOT) return roots_.empty() ? nullptr : roots_.front();
    if (code == TVGN_CARET) return selected_;
    if (code == TVGN_CHILD && (handle == nullptr || handle == TVI_ROOT)) {
      return roots_.empty() ? nullptr : roots_.front();
    }
    Item* item = Find(handle);
    if (item == nullptr) return nullptr;
    switch (code) {
      case TVGN_CHILD:
        return item->children.empty() ? nullptr : item->children.front();
      case TVGN_PARENT:
        return item->parent;
      case TVGN_NEXT:
      case TVGN_PREVIOUS: {
        const std::vector<HTREEITEM>& siblings = SiblingsUnder(item->parent);
        // A living item is in its parent's list, so the search succeeds and `at + 1` is at most
        // the end. Among A, B and C, the next after C and the one before A are null.
        const auto at = std::find(siblings.begin(), siblings.end(), handle);
        if (code == TVGN_NEXT) return at + 1 != siblings.end() ? *(at + 1) : nullptr;
        return at != siblings.begin() ? *(at - 1) : nullptr;
      }
      default:
        return nullptr;
    }
  }

  LRESULT GetItem(TVITEM* request) {
    if (request == nullptr) return FALSE;
    const Item* item = Find(request->hItem);
    if (item == nullptr) return FALSE;
    // The text is cut to the caller's buffer and ends with a NUL in any case: a cchTextMax of 4
    // turns "folder" into "fol". With no buffer or no room the text is skipped, and the other
    // fields are still filled.
    if ((request->mask & TVIF_TEXT) != 0 && request->pszText != nullptr &&
        request->cchTextMax > 0) {
      const std::size_t count =
          std::min(item->text.size(), static_cast<std::size_t>(request->cchTextMax - 1));
      std::memcpy(request->pszText, item->text.data(), count);
      request->pszText[count] = '\0';
    }
    if ((request->mask & TVIF_IMAGE) != 0) request->iImage = item->image;
    if ((request->mask & TVIF_SELECTEDIMAGE) != 0) request->iSelectedImage = item->selectedImage;
    if ((request->mask & TVIF_PARAM) != 0) request->lParam = item->data;
    if ((request->mask & TVIF_CHILDREN) != 0) request->cChildren = HasChildren(*item) ? 1 : 0;
    if ((request->mask & TVIF_STATE) != 0) request->state = StateOf(request->hItem, *item);
    return TRUE;
  }

  LRESULT SetItem(HWND tree, const TVITEM* request) {
    if (request == nullptr) return FALSE;
    Item* item = Find(request->hItem);
    if (item == nullptr) return FALSE;
    Apply(*item, *request);
    NotifyChanged(tree, Change::kItems);
    return TRUE;
  }

  std::map<HTREEITEM, Item> items_;
  std::vector<HTREEITEM> roots_;
  HTREEITEM selected_ = nullptr;
  CImageList* images_ = nullptr;
};

// A tab is selected as soon as there is one: the first insertion selects it, no message handled
// here removes tabs, and an invalid choice is refused. So selected_ is -1 only while there are no
// tabs.
class TabControl {
 public:
  LRESULT Handle(HWND tab, UINT message, WPARAM wParam, LPARAM lParam) {
    const int index = IndexOf(wParam);
    const bool valid = index >= 0 && index < static_cast<int>(captions_.size());
    switch (message) {
      case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(captions_.size());
      case TCM_INSERTITEM: {
        if (index < 0) return -1;
        // An index past the end appends, and the answer is the place really used: 9 with two tabs
        // gives 2.
        const int at = std::min(index, static_cast<int>(captions_.size()));
        captions_.insert(captions_.begin() + at, TextOf(lParam));
        // Keeps the same tab selected as the others move. With tab 1 selected, inserting at 0 or 1
        // makes it 2, and inserting at 2 leaves it at 1.
        if (selected_ < 0) {
          selected_ = 0;
        } else if (selected_ >= at) {
          ++selected_;
        }
        NotifyChanged(tab, Change::kItems);
        return at;
      }
      case TCM_GETCURSEL:
        return selected_;
      case TCM_SETCURSEL: {
        // Unlike in a list, an invalid index leaves the selection as it is.
        if (!valid) return -1;
        const int before = selected_;
        if (index != selected_) {
          selected_ = index;
          NotifyChanged(tab, Change::kSelection);
        }
        return before;
      }
      case TCM_GETITEMTEXT:
        // lParam points to the caller's std::string, not to a character buffer, so there is no
        // length to agree on. On failure that string is untouched.
        if (!valid || lParam == 0) return FALSE;
        *reinterpret_cast<std::string*>(lParam) = captions_[static_cast<std::size_t>(index)];
        return TRUE;
      case TCM_ADJUSTRECT:
        return AdjustRect(tab, wParam != 0, reinterpret_cast<RECT*>(lParam));
      default:
        return DefWindowProc(tab, message, wParam, lParam);
    }
  }

 private:
  // The display area of the control's rectangle (`larger` false), or the control's rectangle
  // around a display area (`larger` true), with the dialog font's sizes.
  static LRESULT AdjustRect(HWND tab, bool larger, RECT* rect) {
    if (rect == nullptr) return 0;
    const auto dialog = FindWindowRecord(DialogOf(tab));
    const FontMetrics font = dialog ? dialog->font : FontMetrics{4, 8};
    const LONG side = DialogUnitsToPixelsX(kTabMargin, font);
    const LONG top = DialogUnitsToPixelsY(kTabRowHeight, font);
    const LONG bottom = DialogUnitsToPixelsY(kTabMargin, font);
    // The sign lets the same four lines shrink or grow the rectangle, each undoing the other. With
    // a side of 3 pixels, left 0 and right 100 become 3 and 97, and growing gives 0 and 100 back.
    const int sign = larger ? -1 : 1;
    rect->left += sign * side;
    rect->right -= sign * side;
    rect->top += sign * top;
    rect->bottom -= sign * bottom;
    return 0;
  }

  std::vector<std::string> captions_;
  int selected_ = -1;
};

// The state is held by shared_ptr, so copies of the returned procedure work on one State, which
// lives until the last copy goes. Each call here makes a separate one.
template <typename State, typename... Arguments>
WindowProcedure Stateful(Arguments&&... arguments) {
  return [state = std::make_shared<State>(std::forward<Arguments>(arguments)...)](
             HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return state->Handle(window, message, wParam, lParam);
  };
}

}  // namespace

WindowProcedure MakeControlProcedure(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
      return PushButtonProcedure;
    case ControlKind::kProgressBar:
      return Stateful<ProgressBar>();
    case ControlKind::kEdit:
      return Stateful<EditField>();
    case ControlKind::kListBox:
      return Stateful<EntryList>(kListBoxCodes);
    case ControlKind::kComboBox:
      return Stateful<EntryList>(kComboBoxCodes);
    case ControlKind::kTreeView:
      return Stateful<Tree>();
    case ControlKind::kTabControl:
      return Stateful<TabControl>();
    // Kinds without messages of their own here get the default handling.
    default:
      return DefWindowProc;
  }
}

}  // namespace toolkit
