/*
 * Holds the layouts of five dialogs and the SVG text of two folder icons as data compiled into the
 * program. Each template function builds its layout in a local static on the first call and
 * returns a reference to that same object from then on, so callers share it and may keep the
 * reference. The control ids come from dialogs.h and are how a dialog's code reaches its controls;
 * LoadIconResource picks an icon in the same way, by id.
 */
#include "dialogs.h"

namespace {

// Every page is a child dialog inside the sheet; its caption is the text of its tab.
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_CONTROL | DS_SETFONT;
// ES_AUTOHSCROLL lets the text grow longer than the field, which file and folder paths need;
// without it typing would stop at the right edge.
constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;

// Takes the text first, though DialogControl holds it after the position and size. The style has
// no WS_TABSTOP, so the Tab key passes over labels.
DialogControl Label(const char* text, int x, int y, int width, int height) {
  return {ControlKind::kStatic, IDC_STATIC, x, y, width, height, text, SS_LEFT};
}

// A closed folder: a tab at the top left over a plain body.
constexpr std::string_view kClosedFolderSvg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M1.5 3.5 h4.5 l1.5 1.5 h7 v8.5 h-13 z" fill="#e8b33c" stroke="#9a6b12"
        stroke-linejoin="round"/>
  <path d="M1.5 6.5 h13" stroke="#f6d47e" stroke-width="1"/>
</svg>
)";

// An open folder: the back with its tab, and the front leaning open over it.
constexpr std::string_view kOpenFolderSvg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M1.5 3.5 h4.5 l1.5 1.5 h6 v2 h-10 l-2 6.5 z" fill="#d59a24" stroke="#9a6b12"
        stroke-linejoin="round"/>
  <path d="M3.5 7.5 h12 l-2.5 6 h-11.5 z" fill="#f6cf6a" stroke="#9a6b12"
        stroke-linejoin="round"/>
</svg>
)";

}  // namespace

// The combo box's height of 43 includes its dropped-down list, as usual in dialog templates. That
// is why it reaches 20 + 43 = 63, past the label at 42 and the top of the edit field at 53,
// without covering them while closed.
const DialogTemplate& GeneralOptionsTemplate() {
  // The values are positional: after the id and two zeros come width, height, style, caption, font
  // and point size, then the controls. The order of the controls is also the order in which Tab
  // visits them, so a new one belongs at its place in the reading order.
  static const DialogTemplate dialogTemplate{
      IDD_GENERAL_OPTIONS,
      0,
      0,
      205,
      111,
      kPageStyle,
      "General",
      "MS Shell Dlg",
      8,
      {Label("MAPI Profile:", 7, 7, 42, 8),
       {ControlKind::kComboBox, IDC_MAPI_PROFILE, 7, 20, 191, 43, "",
        CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
       Label("Training Data File:", 7, 42, 59, 8),
       {ControlKind::kEdit, IDC_TRAINING_FILE, 7, 53, 191, 14, "", kEditStyle},
       Label("MAPI Table Query Size:", 7, 77, 76, 8),
       {ControlKind::kEdit, IDC_TABLE_READ_SIZE, 86, 75, 40, 14, "", kEditStyle}}};
  return dialogTemplate;
}

// The edit fields share the column at x = 89, clear of the widest label, which ends at 7 + 74 =
// 81. They take any text, not only digits, because the bias and the threshold can be fractions.
const DialogTemplate& FilterOptionsTemplate() {
  static const DialogTemplate dialogTemplate{
      IDD_FILTER_OPTIONS,
      0,
      0,
      172,
      118,
      kPageStyle,
      "Filter Options",
      "MS Shell Dlg",
      8,
      {Label("NonSpam Bias Factor:", 7, 7, 71, 8),
       {ControlKind::kEdit, IDC_NONSPAM_BIAS, 89, 7, 40, 14, "", kEditStyle},
       Label("Combination Maximum:", 7, 34, 74, 8),
       {ControlKind::kEdit, IDC_COMBINATION_MAX, 89, 32, 40, 14, "", kEditStyle},
       Label("Spam Threshold:", 7, 60, 54, 8),
       {ControlKind::kEdit, IDC_SPAM_THRESHOLD, 89, 56, 40, 14, "", kEditStyle},
       {ControlKind::kPushButton, IDC_FILTER_DEFAULT, 7, 84, 50, 14, "Default", kButtonStyle}}};
  return dialogTemplate;
}

// The text control starts empty and has an id of its own instead of IDC_STATIC, so that its text
// can be set at run time. It fills the page but for a margin of 7: 7 + 172 + 7 = 186.
const DialogTemplate& AboutTemplate() {
  static const DialogTemplate dialogTemplate{
      IDD_ABOUT,
      0,
      0,
      186,
      134,
      kPageStyle,
      "About Corvane",
      "MS Shell Dlg",
      8,
      {{ControlKind::kStatic, IDC_ABOUT_TEXT, 7, 7, 172, 120, "", SS_LEFT}}};
  return dialogTemplate;
}

// LBS_NOTIFY makes the list box report selections and double clicks to the page. Control ids need
// to be unique only within one dialog: 1000 is the list here and the tree in the folder browser.
const DialogTemplate& FolderOptionsTemplate() {
  static const DialogTemplate dialogTemplate{
      IDD_FOLDER_OPTIONS,
      0,
      0,
      232,
      174,
      kPageStyle,
      "Folder Options",
      "MS Shell Dlg",
      8,
      {Label("NonSpam Folders:", 7, 7, 59, 8),
       {ControlKind::kListBox, IDC_NONSPAM_LIST, 7, 18, 216, 95, "",
        LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
       {ControlKind::kPushButton, IDC_ADD_NONSPAM, 118, 119, 50, 14, "Add", kButtonStyle},
       {ControlKind::kPushButton, IDC_REMOVE_NONSPAM, 174, 119, 50, 14, "Remove",
        kButtonStyle | WS_DISABLED},
       Label("Spam Folder:", 7, 141, 43, 8),
       {ControlKind::kEdit, IDC_SPAM_FOLDER, 7, 151, 190, 14, "",
        ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
       {ControlKind::kPushButton, IDC_BROWSE_SPAM, 200, 151, 25, 14, "...", kButtonStyle}}};
  return dialogTemplate;
}

// This dialog is a window of its own, not a page of the sheet, hence WS_POPUP in place of
// kPageStyle. IDOK and IDCANCEL are the standard ids, so Enter presses the default button OK and
// Esc acts as Cancel. TVS_LINESATROOT is needed for the expand buttons to appear on the top-level
// folders too.
const DialogTemplate& MapiFolderTemplate() {
  static const DialogTemplate dialogTemplate{
      IDD_MAPI_FOLDER,
      0,
      0,
      223,
      217,
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
      "Browse MAPI Folder",
      "MS Shell Dlg",
      8,
      {{ControlKind::kEdit, IDC_FOLDER_PATH, 7, 15, 209, 14, "", kEditStyle},
       {ControlKind::kTreeView, IDC_FOLDER_TREE, 7, 33, 209, 155, "",
        TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP},
       {ControlKind::kPushButton, IDOK, 110, 196, 50, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
       {ControlKind::kPushButton, IDCANCEL, 166, 196, 50, 14, "Cancel", kButtonStyle}}};
  return dialogTemplate;
}

// The view points into a constant that lives as long as the program, so the caller has nothing to
// free.
std::string_view LoadIconResource(int id) {
  switch (id) {
    case IDI_FOLDER_CLOSED:
      return kClosedFolderSvg;
    case IDI_FOLDER_OPEN:
      return kOpenFolderSvg;
    default:
      return {};
  }
}
