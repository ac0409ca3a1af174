// The dialog templates of the options sheet's pages and of the mail folder browser, their
// control ids, and the two folder icons of the browser's tree.
//
// Sizes are in dialog units of "MS Shell Dlg" at 8 points; the toolkit converts them with the
// font's metrics. Labels have the id IDC_STATIC: nothing refers to them.
#ifndef ADDIN_RESOURCES_DIALOGS_H
#define ADDIN_RESOURCES_DIALOGS_H

#include <string_view>

#include "platform/toolkit.h"

inline constexpr int IDC_STATIC = -1;

// Template 202, "General", 205 x 111.
inline constexpr int IDD_GENERAL_OPTIONS = 202;
inline constexpr int IDC_MAPI_PROFILE = 203;     // drop-down list of the mail profiles
inline constexpr int IDC_TRAINING_FILE = 204;    // edit field
inline constexpr int IDC_TABLE_READ_SIZE = 210;  // edit field, a decimal number

// Template 203, "Filter Options", 172 x 118.
inline constexpr int IDD_FILTER_OPTIONS = 203;
inline constexpr int IDC_NONSPAM_BIAS = 205;
inline constexpr int IDC_COMBINATION_MAX = 206;
inline constexpr int IDC_FILTER_DEFAULT = 207;  // push button "Default"
inline constexpr int IDC_SPAM_THRESHOLD = 208;

// Template 204, "About Corvane", 186 x 134.
inline constexpr int IDD_ABOUT = 204;
inline constexpr int IDC_ABOUT_TEXT = 211;  // static text, left-aligned and wrapping

// Template 1001, "Folder Options", 232 x 174.
inline constexpr int IDD_FOLDER_OPTIONS = 1001;
inline constexpr int IDC_NONSPAM_LIST = 1000;
inline constexpr int IDC_ADD_NONSPAM = 1001;
inline constexpr int IDC_REMOVE_NONSPAM = 1002;  // disabled when the page opens
inline constexpr int IDC_SPAM_FOLDER = 1003;     // read-only edit field
inline constexpr int IDC_BROWSE_SPAM = 1004;     // push button "..."

// Template 132, "Browse MAPI Folder", 223 x 217: a modal dialog with a close box.
inline constexpr int IDD_MAPI_FOLDER = 132;
inline constexpr int IDC_FOLDER_TREE = 1000;
inline constexpr int IDC_FOLDER_PATH = 1001;

// Icon resources: a closed and an open folder, 16 x 16, as SVG images.
inline constexpr int IDI_FOLDER_CLOSED = 129;
inline constexpr int IDI_FOLDER_OPEN = 130;

const DialogTemplate& GeneralOptionsTemplate();
const DialogTemplate& FilterOptionsTemplate();
const DialogTemplate& AboutTemplate();
const DialogTemplate& FolderOptionsTemplate();
const DialogTemplate& MapiFolderTemplate();

// The image data of icon `id`; empty for an id that names no icon.
std::string_view LoadIconResource(int id);

#endif  // ADDIN_RESOURCES_DIALOGS_H
