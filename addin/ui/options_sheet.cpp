// VodivErezi::ShowOptions.
//
// The options sheet is a desktop window. Where it cannot be shown (a console), the sheet
// counts as cancelled, and the user is told on standard error how to give the setting that is
// missing from the command line instead.
#include <cstdio>

#include "platform/toolkit.h"
#include "vodiv_erezi.h"

namespace {

const char* HowToSet(OptionsPageSet pages) {
  switch (pages) {
    case OptionsPageSet::kGeneralPageOnly:
      return "no MAPI profile is set. Name one with 'corvane profile add <name> <maildir>' and "
             "'corvane profile default <name>'.";
    case OptionsPageSet::kFolderPageOnly:
      return "the spam folder or the nonspam folders are not set. Write \"Spam Folder\" and the "
             "values of the \"NonSpam Folders\" subkey under HKEY_CURRENT_USER\\Software\\Orlenby"
             "\\Corvane with 'corvane reg export <file>', an editor and 'corvane reg import <file>'.";
    case OptionsPageSet::kAllPages:
      break;
  }
  return "the options sheet needs a desktop. Change the settings under HKEY_CURRENT_USER\\"
         "Software\\Orlenby\\Corvane with 'corvane reg export <file>', an editor and "
         "'corvane reg import <file>'.";
}

}  // namespace

int VodivErezi::ShowOptions(OptionsPageSet pages) {
  std::fprintf(stderr, "%s: %s\n", m_strProductName.empty() ? "Corvane" : m_strProductName.c_str(),
               HowToSet(pages));
  return IDCANCEL;
}
