// settings::LoadSettings: the add-in's settings read from its settings key, with defaults
// written where a value is missing.
#ifndef ADDIN_SETTINGS_LOAD_H
#define ADDIN_SETTINGS_LOAD_H

#include <functional>
#include <optional>
#include <string>

#include "options_pages.h"
#include "platform/mapi.h"
#include "quastor.h"
#include "settings_values.h"

namespace settings {

// What a load needs besides the registry.
struct LoadContext {
  IMsgStore* store = nullptr;  // names the Inbox for the default folders; may be null
  std::string productName;     // in captions and texts
  // Shows the options sheet with `pages`; IDOK or IDCANCEL.
  std::function<int(OptionsPageSet pages)> showOptions;
};

// A stored value that a load could not use, and the page of the options sheet that holds it.
struct SettingsRepair {
  OptionsPage page;
  std::string problem;
};

// Reads the settings into `values`, and the two filter parameters into `filter`, writing
// defaults back where a value is missing, and makes sure a MAPI profile, a spam folder and at
// least one nonspam folder are set, sending the user to the options sheet when they cannot be
// established. False when the user cancelled the sheet while a required setting was missing,
// or when a stored value or the registry cannot be used (told in a message box and an error
// event; a stored value also sets `repair`). A "NonSpam Bias" or "Combination Max" of another
// type, and a nonspam folder value that is no string, are ignored with a warning event. Both
// folder checks run, whatever the first gives. A load that succeeds clears `repair`; what it
// read before it stopped stays in `values`.
bool LoadSettings(const LoadContext& context, Values& values, Quastor& filter,
                  std::optional<SettingsRepair>& repair);

}  // namespace settings

#endif  // ADDIN_SETTINGS_LOAD_H
