// settings::Values: the settings the add-in works with, as a settings load leaves them.
#ifndef ADDIN_SETTINGS_VALUES_H
#define ADDIN_SETTINGS_VALUES_H

#include <list>
#include <string>

#include "platform/types.h"
#include "settings_key.h"

namespace settings {

// The two filter parameters are not here: a load hands them straight to the classifier.
struct Values {
  std::string trainingFile;                     // "Training File"
  std::string spamFolder;                       // "Spam Folder", a path such as "Mailbox/Junk"
  std::list<std::string> nonSpamFolders;        // the values of "NonSpam Folders", in their order
  float spamThreshold = kDefaultSpamThreshold;  // "Spam Threshold"
  std::string mapiProfile;                      // "MAPI Profile"
  DWORD tableReadSize = kDefaultTableReadSize;  // "Table Read Size": rows asked of a table at once
};

}  // namespace settings

#endif  // ADDIN_SETTINGS_VALUES_H
