// The C++ wrappers of the controls, icons and image lists (controls.h).
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/controls.h"

// What an HICON points to: its own copy of the resource's bytes, uninterpreted.
struct IconHandle {
  std::string image;
};

namespace {

// The icons alive, so that a handle that names none is told apart from one that does.
struct Icons {
  // Guards the set and, through it, the icons: one is deleted or read only while this is held.
  std::mutex mutex;
  std::set<IconHandle*> alive;
};

// Never deleted, so icons can still be released by destructors that run at the end of the program.
Icons& TheIcons() {
  static auto* icons = new Icons;
  return *icons;
}

// Asks for the length, then for the text. Returns the number of bytes without the terminator, or
// -1 with `text` left as it was; LB_ERR and CB_ERR are both -1, so one value serves both kinds of
// list.
template <typename Text>
int GetEntryText(const CWnd& control, UINT lengthMessage, UINT textMessage, int index, Text& text) {
  const HWND window = control.GetSafeHwnd();
  const auto length = ::SendMessage(window, lengthMessage, static_cast<WPARAM>(index), 0);
  // The window is checked too, so that a control without one fails whatever the message returned.
  if (length < 0 || window == nullptr) return -1;
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const auto copied = ::SendMessage(window, textMessage, static_cast<WPARAM>(index),
                                    reinterpret_cast<LPARAM>(buffer.data()));
  if (copied < 0) return -1;
  text.assign(buffer.data(), static_cast<std::size_t>(copied));
  return static_cast<int>(copied);
}

}  // namespace

// The caller's bytes are copied and may go afterwards; the handle lives until DestroyIcon. Empty
// data is refused because an empty image is how IconImageData reports an unknown handle.
HICON CreateIconFromResource(const BYTE* bits, DWORD size) {
  if (bits == nullptr || size == 0) return nullptr;
  auto* icon = new IconHandle{std::string(reinterpret_cast<const char*>(bits), size)};
  Icons& icons = TheIcons();
  const std::lock_guard lock(icons.mutex);
  icons.alive.insert(icon);
  return icon;
}

BOOL DestroyIcon(HICON icon) {
  Icons& icons = TheIcons();
  const std::lock_guard lock(icons.mutex);
  // The erase decides: a null, unknown or already destroyed handle is not in the set and returns
  // FALSE without being dereferenced.
  if (icons.alive.erase(icon) == 0) return FALSE;
  delete icon;
  return TRUE;
}

std::string IconImageData(HICON icon) {
  Icons& icons = TheIcons();
  const std::lock_guard lock(icons.mutex);
  // The handle is followed only if it is in the set, and the copy is made under the lock, so no
  // other thread can delete the icon meanwhile.
  return icons.alive.count(icon) != 0 ? icon->image : std::string();
}

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

// Works once; a second call returns FALSE and leaves the list as it is. `initial` only reserves
// room: after Create with 4 the count is still 0.
BOOL CImageList::Create(int width, int height, UINT /*flags*/, int initial, int /*grow*/) {
  if (created_ || width <= 0 || height <= 0) return FALSE;
  created_ = true;
  width_ = width;
  height_ = height;
  if (initial > 0) images_.reserve(static_cast<std::size_t>(initial));
  return TRUE;
}

// Stores a copy of the image, so the icon may be destroyed afterwards. Returns the new image's
// index, 0 for the first, or -1 before Create and for a handle that names no living icon.
int CImageList::Add(HICON icon) {
  if (!created_) return -1;
  std::string image = IconImageData(icon);
  if (image.empty()) return -1;
  images_.push_back(std::move(image));
  return static_cast<int>(images_.size()) - 1;
}

int CImageList::GetImageCount() const { return static_cast<int>(images_.size()); }

// Any index outside 0 to count - 1 gives an empty string.
std::string CImageList::ImageData(int index) const {
  if (index < 0 || index >= static_cast<int>(images_.size())) return "";
  return images_[static_cast<std::size_t>(index)];
}

void CEdit::SetSel(int start, int end) {
  ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end);
}

void CEdit::GetSel(int& start, int& end) const {
  const auto selection = static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0));
  // Both ends come packed in one DWORD, 16 bits each: a selection from 3 to 7 is 0x00070003, so
  // the low word is 3 and the high word 7.
  start = LOWORD(selection);
  end = HIWORD(selection);
}

void CEdit::SetReadOnly(BOOL readOnly) {
  ::SendMessage(m_hWnd, EM_SETREADONLY, readOnly != FALSE ? 1 : 0, 0);
}

// Without a window the answer is LB_ERR, as 0 would read as the index of a first entry.
int CListBox::AddString(LPCSTR text) {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessage(m_hWnd, LB_ADDSTRING, 0,
                                                            reinterpret_cast<LPARAM>(text)))
                           : LB_ERR;
}

int CListBox::DeleteString(UINT index) {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessage(m_hWnd, LB_DELETESTRING, index, 0))
                           : LB_ERR;
}

void CListBox::ResetContent() { ::SendMessage(m_hWnd, LB_RESETCONTENT, 0, 0); }

int CListBox::GetCount() const {
  return static_cast<int>(::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0));
}

int CListBox::GetCurSel() const {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0)) : LB_ERR;
}

int CListBox::SetCurSel(int index) {
  return m_hWnd != nullptr
             ? static_cast<int>(::SendMessage(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0))
             : LB_ERR;
}

int CListBox::GetText(int index, std::string& text) const {
  return GetEntryText(*this, LB_GETTEXTLEN, LB_GETTEXT, index, text);
}

// CB_ERR stands for a missing window here, for the same reason as LB_ERR in the list box.
int CComboBox::AddString(LPCSTR text) {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessage(m_hWnd, CB_ADDSTRING, 0,
                                                            reinterpret_cast<LPARAM>(text)))
                           : CB_ERR;
}

int CComboBox::DeleteString(UINT index) {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessage(m_hWnd, CB_DELETESTRING, index, 0))
                           : CB_ERR;
}

void CComboBox::ResetContent() { ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0); }

int CComboBox::GetCount() const {
  return static_cast<int>(::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0));
}

int CComboBox::GetCurSel() const {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0)) : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
  return m_hWnd != nullptr
             ? static_cast<int>(::SendMessage(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0))
             : CB_ERR;
}

int CComboBox::GetLBText(int index, std::string& text) const {
  return GetEntryText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM insertAfter) {
  TVINSERTSTRUCT insert{};
  insert.hParent = parent;
  insert.hInsertAfter = insertAfter;
  // Only the text and the two images are marked as given; the item's data is set separately with
  // SetItemData.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // The structure has a non-const pointer because TVM_GETITEM writes through the same member; here
  // the text is input.
  insert.item.pszText = const_cast<LPSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  return reinterpret_cast<HTREEITEM>(
      ::SendMessage(m_hWnd, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  return static_cast<BOOL>(
      ::SendMessage(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

// TVGN_CARET names the selected item, the same code with which GetSelectedItem asks for it.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  return static_cast<BOOL>(
      ::SendMessage(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

namespace {

// One message serves all the walking methods below; `code` picks the relation. The root and the
// selection are relative to no item, so their callers pass null.
HTREEITEM NextItem(HWND tree, WPARAM code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      ::SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

HTREEITEM CTreeCtrl::GetRootItem() const { return NextItem(m_hWnd, TVGN_ROOT, nullptr); }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  return NextItem(m_hWnd, TVGN_CHILD, item);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return NextItem(m_hWnd, TVGN_NEXT, item);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  return NextItem(m_hWnd, TVGN_PARENT, item);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const { return NextItem(m_hWnd, TVGN_CARET, nullptr); }

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  // Long enough for any folder name; longer texts are cut.
  std::vector<char> buffer(4096);
  TVITEM request{};
  request.mask = TVIF_TEXT;
  request.hItem = item;
  request.pszText = buffer.data();
  // The size includes the terminator, so up to 4095 bytes of text fit.
  request.cchTextMax = static_cast<int>(buffer.size());
  if (!::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&request))) return "";
  return buffer.data();
}

// 0 is returned for an item the tree does not find as well as for one whose data is 0, so callers
// cannot tell the two apart.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEM request{};
  request.mask = TVIF_PARAM;
  request.hItem = item;
  if (!::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&request))) return 0;
  return static_cast<DWORD_PTR>(request.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEM request{};
  // The mask limits the change to the data; the other members of the zeroed request are not marked
  // as given.
  request.mask = TVIF_PARAM;
  request.hItem = item;
  request.lParam = static_cast<LPARAM>(data);
  return static_cast<BOOL>(
      ::SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&request)));
}

// Relies on what the control reports and does not look for a child itself; an item it does not
// find counts as having none.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEM request{};
  request.mask = TVIF_CHILDREN;
  request.hItem = item;
  if (!::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&request))) return FALSE;
  return request.cChildren != 0 ? TRUE : FALSE;
}

UINT CTreeCtrl::GetCount() const {
  return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETCOUNT, 0, 0));
}

// Only the address travels in the message, and the reply is read as such an address too; this
// wrapper neither copies nor frees a list.
CImageList* CTreeCtrl::SetImageList(CImageList* imageList, int which) {
  return reinterpret_cast<CImageList*>(::SendMessage(
      m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(imageList)));
}
