// The controls beyond buttons and bars: edit fields, list boxes, drop-down lists, trees, tab
// controls, and image lists, with their messages, notifications and C++ wrappers.
//
// A control keeps its whole state in the window model (its text, items, selection), so that
// every back end shows the same thing and reads it back through these messages. A control
// tells its dialog what the user did through notifications: WM_COMMAND (the notification code
// in the high word of wParam, the control's id in the low word, the control in lParam) for
// edit fields, list boxes and drop-down lists; WM_NOTIFY (wParam the id, lParam an NMHDR or a
// structure that starts with one) for trees and tab controls.
//
// Notifications follow the user's actions, not the program's: a message that sets a text, a
// selection or an expansion from code sends no notification, except where stated (a tree's
// TVM_EXPAND and TVM_SELECTITEM notify as a user's expansion or selection would). The user's
// actions reach a control through user_input.h.
#ifndef PLATFORM_CONTROLS_H
#define PLATFORM_CONTROLS_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"
#include "platform/wnd.h"

inline constexpr UINT WM_NOTIFY = 0x004E;

// The head of every WM_NOTIFY structure.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  int code;
};

// ---------------------------------------------------------------------------------------------
// Edit fields. Styles: ES_READONLY (the user cannot change the text, but can select and copy
// it), ES_AUTOHSCROLL (one line that scrolls horizontally instead of wrapping).
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;

inline constexpr UINT EM_GETSEL = 0x00B0;       // returns MAKELONG(start, end)
inline constexpr UINT EM_SETSEL = 0x00B1;       // wParam start, lParam end; (0, -1) selects all
inline constexpr UINT EM_SETREADONLY = 0x00CF;  // wParam nonzero: read-only

// WM_COMMAND notification: the user changed the text.
inline constexpr WORD EN_CHANGE = 0x0300;

class PLATFORM_API CEdit : public CWnd {
 public:
  void SetSel(int start, int end);
  void GetSel(int& start, int& end) const;
  void SetReadOnly(BOOL readOnly = TRUE);
};

// ---------------------------------------------------------------------------------------------
// List boxes: entries in the order they were added (LBS_SORT is not supported), at most one
// selected. LBS_NOTIFY makes the list send LBN_SELCHANGE when the user selects an entry.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;

inline constexpr LRESULT LB_ERR = -1;
inline constexpr UINT LB_ADDSTRING = 0x0180;     // lParam LPCSTR; returns the new index
inline constexpr UINT LB_DELETESTRING = 0x0182;  // wParam index; returns the count left, or LB_ERR
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;   // wParam index (-1: none); LB_ERR when out of range
inline constexpr UINT LB_GETCURSEL = 0x0188;   // LB_ERR when none is selected
inline constexpr UINT LB_GETTEXT = 0x0189;     // wParam index, lParam a buffer of LB_GETTEXTLEN + 1
inline constexpr UINT LB_GETTEXTLEN = 0x018A;  // wParam index
inline constexpr UINT LB_GETCOUNT = 0x018B;

// WM_COMMAND notification of a list box with LBS_NOTIFY: the user selected an entry.
inline constexpr WORD LBN_SELCHANGE = 1;

class PLATFORM_API CListBox : public CWnd {
 public:
  int AddString(LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  // The entry's text; LB_ERR (and `text` unchanged) for an index out of range.
  int GetText(int index, std::string& text) const;
};

// ---------------------------------------------------------------------------------------------
// Drop-down lists (CBS_DROPDOWNLIST: a selection only, no typed text); entries in the order they
// were added. The control's height in its template is that of the open list.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;

inline constexpr LRESULT CB_ERR = -1;
inline constexpr UINT CB_GETLBTEXT = 0x0148;  // wParam index, lParam a buffer of GETLBTEXTLEN + 1
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_ADDSTRING = 0x0143;  // lParam LPCSTR; returns the new index
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;  // CB_ERR when none is selected
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;  // wParam index (-1: none)

// WM_COMMAND notifications: the user's choice changed (CBN_SELCHANGE), and the user confirmed
// a choice (CBN_SELENDOK, sent after CBN_SELCHANGE).
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_SELENDOK = 9;

class PLATFORM_API CComboBox : public CWnd {
 public:
  int AddString(LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  // The entry's text; CB_ERR (and `text` unchanged) for an index out of range.
  int GetLBText(int index, std::string& text) const;
};

// ---------------------------------------------------------------------------------------------
// Icons and image lists. An icon is made from image data (an SVG or PNG file's bytes), which
// the icon copies; a console shows no images but keeps them.
struct IconHandle;
using HICON = IconHandle*;

// Null when `bits` is null or `size` 0 (the data is checked only when a back end draws it).
PLATFORM_API HICON CreateIconFromResource(const BYTE* bits, DWORD size);
PLATFORM_API BOOL DestroyIcon(HICON icon);
// The image data the icon was made from; empty for a handle that names no icon.
PLATFORM_API std::string IconImageData(HICON icon);

// Flags of CImageList::Create.
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR4 = 0x0004;

// Images of one size, by index from 0 in the order added. Copies the icons it is given.
class PLATFORM_API CImageList {
 public:
  CImageList();
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  BOOL Create(int width, int height, UINT flags, int initial, int grow);
  // The new image's index; -1 when the list is not created or `icon` names no icon.
  int Add(HICON icon);
  int GetImageCount() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The image data of image `index`; empty when there is none.
  std::string ImageData(int index) const;

 private:
  bool created_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::string> images_;
};

// ---------------------------------------------------------------------------------------------
// Trees. Items are named by HTREEITEM handles, valid until the item is deleted (never reused).
// Styles: expand buttons, lines between items, and lines at the root level.
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;

struct TreeItemHandle;
using HTREEITEM = TreeItemHandle*;
// Pseudo-handles for TVINSERTSTRUCT.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST =
    reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

// TVITEM masks: which members are valid.
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
// Item states.
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_EXPANDED = 0x0020;

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;  // TVM_GETITEM: a buffer of cchTextMax bytes; else the text
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;  // TVM_GETITEM: 1 when the item has children, else 0
  LPARAM lParam;  // the item's data
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent;       // TVI_ROOT or null: the root level
  HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST, or a child of hParent
  TVITEM item;
};

inline constexpr UINT TVM_INSERTITEM = 0x1100;  // lParam TVINSERTSTRUCT*; returns the item or null
inline constexpr UINT TVM_DELETEITEM = 0x1101;  // lParam item (TVI_ROOT: all); with its children
inline constexpr UINT TVM_EXPAND = 0x1102;      // wParam TVE_*, lParam item
inline constexpr UINT TVM_GETCOUNT = 0x1105;
inline constexpr UINT TVM_SETIMAGELIST = 0x1109;  // wParam TVSIL_NORMAL, lParam CImageList*
inline constexpr UINT TVM_GETNEXTITEM =
    0x110A;  // wParam TVGN_*, lParam item; returns an item or null
inline constexpr UINT TVM_SELECTITEM = 0x110B;    // wParam TVGN_CARET, lParam item (null: none)
inline constexpr UINT TVM_GETITEM = 0x110C;       // lParam TVITEM* with hItem and mask
inline constexpr UINT TVM_SETITEM = 0x110D;       // lParam TVITEM* with hItem and mask
inline constexpr UINT TVM_GETIMAGELIST = 0x1108;  // returns the CImageList* or null

inline constexpr WPARAM TVE_COLLAPSE = 0x0001;
inline constexpr WPARAM TVE_EXPAND = 0x0002;
inline constexpr WPARAM TVSIL_NORMAL = 0;

inline constexpr WPARAM TVGN_ROOT = 0x0000;
inline constexpr WPARAM TVGN_NEXT = 0x0001;
inline constexpr WPARAM TVGN_PREVIOUS = 0x0002;
inline constexpr WPARAM TVGN_PARENT = 0x0003;
inline constexpr WPARAM TVGN_CHILD = 0x0004;
inline constexpr WPARAM TVGN_CARET = 0x0009;

// WM_NOTIFY codes of a tree, with NMTREEVIEW. TVN_ITEMEXPANDING comes before an item expands
// or collapses (returning nonzero stops it), TVN_ITEMEXPANDED after; TVN_SELCHANGING before
// the selection changes (nonzero stops it), TVN_SELCHANGED after. An expansion of an item
// without children changes nothing and is not notified after the first TVN_ITEMEXPANDING.
inline constexpr int TVN_SELCHANGING = -401;
inline constexpr int TVN_SELCHANGED = -402;
inline constexpr int TVN_ITEMEXPANDING = -405;
inline constexpr int TVN_ITEMEXPANDED = -406;

// NMTREEVIEW's action for a selection: how it came.
inline constexpr UINT TVC_UNKNOWN = 0x0000;  // from code
inline constexpr UINT TVC_BYMOUSE = 0x0001;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;  // TVE_* for an expansion, TVC_* for a selection
  TVITEM itemOld;
  TVITEM itemNew;  // hItem, state and lParam are filled
};

class PLATFORM_API CTreeCtrl : public CWnd {
 public:
  HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM insertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL SelectItem(HTREEITEM item);
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  std::string GetItemText(HTREEITEM item) const;
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL ItemHasChildren(HTREEITEM item) const;
  UINT GetCount() const;
  // Returns the list set before.
  CImageList* SetImageList(CImageList* imageList, int which);
};

// ---------------------------------------------------------------------------------------------
// Tab controls: a row of tabs, one selected. The display area below the tabs is for the window
// the tab stands for (a property sheet puts the page there).
inline constexpr UINT TCM_GETITEMCOUNT = 0x1304;
inline constexpr UINT TCM_INSERTITEM =
    0x1307;  // wParam index, lParam LPCSTR caption; returns the index
inline constexpr UINT TCM_GETCURSEL = 0x130B;  // -1 when none
inline constexpr UINT TCM_SETCURSEL =
    0x130C;  // wParam index; returns the one before; no notification
inline constexpr UINT TCM_GETITEMTEXT = 0x1305;  // wParam index, lParam std::string*
inline constexpr UINT TCM_ADJUSTRECT = 0x1328;  // wParam FALSE: lParam RECT* of the control becomes
                                                // its display area (both relative to the dialog)

// WM_NOTIFY codes of a tab control, with NMHDR: the user is leaving the selected tab
// (TCN_SELCHANGING; returning nonzero keeps it), and a new tab is selected (TCN_SELCHANGE).
inline constexpr int TCN_SELCHANGE = -551;
inline constexpr int TCN_SELCHANGING = -552;

#endif  // PLATFORM_CONTROLS_H
