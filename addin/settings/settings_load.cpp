// LoadSettings and its two folder checks.
//
// A value that is there is used as it is or not at all: one that cannot be used, or a registry
// that cannot be read or written, ends the load with a message box and an event saying what
// and how to mend it. The exceptions are the values that only tune the filter ("NonSpam Bias"
// and "Combination Max" of another type) and a nonspam folder value that is no string: they
// are passed over with a warning. Defaults are written only in place of absent values.
#include <cstring>
#include <optional>
#include <string>

#include "event_report.h"
#include "folder_path.h"
#include "platform/shell.h"
#include "platform/toolkit.h"
#include "settings_key.h"
#include "settings_reading.h"
#include "settings_load.h"
#include "storewick_binding.h"

namespace settings {

namespace {

// The default training file: <documents>/<product>/training.dat; the product's directory is
// made on the way, and the documents folder too, which a fresh account may not have yet (a
// training file that cannot be saved would lose every training run). Without a documents
// folder, the current directory stands in for it.
std::string DefaultTrainingFile(const std::string& productName) {
  char documents[260] = "";
  if (FAILED(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
    std::strcpy(documents, ".");
  }
  const std::string directory = std::string(documents) + "/" + productName;
  CreateDirectory(documents, nullptr);  // existing directories, or failures, are fine
  CreateDirectory(directory.c_str(), nullptr);
  return directory + "/training.dat";
}

// The path of the store's default receive folder, or nothing.
std::optional<std::string> InboxPath(IMsgStore* store) {
  ULONG size = 0;
  LPENTRYID id = nullptr;
  if (store == nullptr || FAILED(store->GetReceiveFolder(nullptr, 0, &size, &id, nullptr))) {
    return std::nullopt;
  }
  std::string path;
  GetFolderPath(store, size, id, path);
  MAPIFreeBuffer(id);
  return path;
}

// Tells of a stored value passed over.
void WarnIgnored(const std::string& problem) {
  ReportAddinEvent(EVENTLOG_WARNING_TYPE, kEventSettingInvalid, IgnoredValue(problem));
}

// The problem with a write of a default that failed with `status`, when the database itself
// failed; other failures leave the default in use for this session only.
std::optional<std::string> WriteProblem(LONG status, const std::string& keyName,
                                        const char* valueName) {
  if (!RegIsDatabaseFailure(status)) return std::nullopt;
  return RegistryProblem(status, "The value \"" + std::string(valueName) + "\" under " + keyName +
                                     " cannot be written");
}

// One load: its inputs, and what it changes.
class Loader {
 public:
  Loader(const LoadContext& context, Values& values, Quastor& filter,
         std::optional<SettingsRepair>& repair)
      : context_(context), values_(values), filter_(filter), repair_(repair) {}

  bool Run();

 private:
  bool CheckSpamFolder(HKEY settingsKey);
  bool CheckNonSpamFolders(const std::string& settingsKeyPath);
  // Ends the load with `problem`: a message box and an error event. With `repairOn`, the
  // problem is a stored value that the page `repairOn` of the options sheet can mend, and it
  // is kept as the repair. Returns false.
  bool StopLoadingSettings(const std::string& problem, std::optional<OptionsPage> repairOn);
  int ShowOptions(OptionsPageSet pages) const { return context_.showOptions(pages); }

  const LoadContext& context_;
  Values& values_;
  Quastor& filter_;
  std::optional<SettingsRepair>& repair_;
};

}  // namespace

// Tells the user `problem` the way the connection's other errors are told, and reports it to
// the event log for a host without windows, before the box (as the training's refusal does).
bool Loader::StopLoadingSettings(const std::string& problem, std::optional<OptionsPage> repairOn) {
  const std::string caption = context_.productName + " Initialization";
  ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventSettingInvalid, problem);
  MessageBox(nullptr, problem.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  if (repairOn) repair_ = SettingsRepair{*repairOn, problem};
  return false;
}

bool Loader::Run() {
  const std::string keyName = SettingsKeyName();
  ScopedKey settingsKey;
  if (const LONG status = OpenSettingsKey(settingsKey.Put()); status != ERROR_SUCCESS) {
    return StopLoadingSettings(RegistryProblem(status, "The key " + keyName + " cannot be opened"),
                               std::nullopt);
  }
  const HKEY key = settingsKey.Get();
  const KeyReader values(key, keyName);
  const auto stop = [this](const std::string& problem) {
    return StopLoadingSettings(problem, std::nullopt);
  };
  // A reading that failed: a stored value is mended on the page that holds it.
  const auto refuse = [this](const auto& reading, OptionsPage page) {
    return StopLoadingSettings(reading.problem,
                               reading.unusable() ? std::optional(page) : std::nullopt);
  };

  const auto trainingFile = values.String(kTrainingFile);
  if (trainingFile.failed()) return refuse(trainingFile, OptionsPage::kGeneral);
  if (trainingFile.value) {
    values_.trainingFile = *trainingFile.value;
  } else {
    values_.trainingFile = DefaultTrainingFile(context_.productName);
    const LONG status = WriteString(key, kTrainingFile, values_.trainingFile);
    if (const auto problem = WriteProblem(status, keyName, kTrainingFile)) {
      return stop(*problem);
    }
  }

  const auto tableReadSize =
      values.Dword(kTableReadSize, kLowestTableReadSize, kHighestTableReadSize);
  if (tableReadSize.failed()) return refuse(tableReadSize, OptionsPage::kGeneral);
  if (tableReadSize.value) {
    values_.tableReadSize = *tableReadSize.value;
  } else {  // the size held stays, and is remembered
    const LONG status = RegSetValueEx(key, kTableReadSize, 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&values_.tableReadSize),
                                      sizeof values_.tableReadSize);
    if (const auto problem = WriteProblem(status, keyName, kTableReadSize)) {
      return stop(*problem);
    }
  }

  const auto bias = values.Float(kNonSpamBias, kLowestNonSpamBias, kHighestNonSpamBias);
  // The two filter parameters are taken only as stored by the Filter Options page; of another
  // type, they leave the classifier as it is.
  if (bias.fault == Fault::kWrongType) {
    WarnIgnored(bias.problem);
  } else if (bias.failed()) {
    return refuse(bias, OptionsPage::kFilter);
  }
  if (bias.value) filter_.SetNonSpamBiasFactor(*bias.value);

  const auto combinationMax =
      values.Dword(kCombinationMax, kLowestCombinationMax, kHighestCombinationMax);
  if (combinationMax.fault == Fault::kWrongType) {
    WarnIgnored(combinationMax.problem);
  } else if (combinationMax.failed()) {
    return refuse(combinationMax, OptionsPage::kFilter);
  }
  if (combinationMax.value) filter_.SetCombinationMax(*combinationMax.value);

  // An absent threshold leaves the one held.
  const auto threshold = values.Float(kSpamThreshold, kLowestSpamThreshold, kHighestSpamThreshold);
  if (threshold.failed()) return refuse(threshold, OptionsPage::kFilter);
  if (threshold.value) values_.spamThreshold = *threshold.value;

  for (;;) {
    const auto profile = values.String(kMapiProfile);
    if (profile.failed()) return refuse(profile, OptionsPage::kGeneral);
    if (profile.value) {
      values_.mapiProfile = *profile.value;
      break;
    }
    ScopedKey profiles;
    const LONG opened =
        RegOpenKeyEx(HKEY_CURRENT_USER, kProfilesKey, 0, KEY_READ | KEY_WRITE, profiles.Put());
    const std::string profilesName = std::string("HKEY_CURRENT_USER\\") + kProfilesKey;
    if (opened == ERROR_SUCCESS) {
      const auto defaultProfile = KeyReader(profiles.Get(), profilesName).String(kDefaultProfile);
      // Mended by choosing a profile on the General page, which is read before this one.
      if (defaultProfile.failed()) return refuse(defaultProfile, OptionsPage::kGeneral);
      if (defaultProfile.value) {
        const LONG status = WriteString(key, kMapiProfile, *defaultProfile.value);
        if (status == ERROR_SUCCESS) continue;
        if (const auto problem = WriteProblem(status, keyName, kMapiProfile)) {
          return stop(*problem);
        }
      }
    } else if (opened != ERROR_FILE_NOT_FOUND) {
      return stop(RegistryProblem(opened, "The key " + profilesName + " cannot be opened"));
    }
    if (ShowOptions(OptionsPageSet::kGeneralPageOnly) != IDOK) return false;
  }

  // Both checks run, so that one load tells of both.
  const bool spamFolderSet = CheckSpamFolder(key);
  const bool nonSpamFoldersSet = CheckNonSpamFolders(SettingsKeyPath());
  if (!spamFolderSet || !nonSpamFoldersSet) return false;
  repair_.reset();
  return true;
}

bool Loader::CheckSpamFolder(HKEY settingsKey) {
  const std::string keyName = SettingsKeyName();
  const KeyReader values(settingsKey, keyName);
  for (;;) {
    const auto spamFolder = values.String(kSpamFolder);
    if (spamFolder.failed()) {
      return StopLoadingSettings(spamFolder.problem, spamFolder.unusable()
                                                         ? std::optional(OptionsPage::kFolder)
                                                         : std::nullopt);
    }
    if (spamFolder.value) {
      values_.spamFolder = *spamFolder.value;  // taken without looking it up in the store
      return true;
    }
    if (const auto inbox = InboxPath(context_.store)) {
      const std::size_t slash = inbox->rfind('/');
      const std::string path = (slash == std::string::npos ? *inbox : inbox->substr(0, slash)) +
                               "/" + kDefaultSpamFolderName;
      if (storewick::VerifyFolderPath(context_.store, path, true)) {
        const LONG status = WriteString(settingsKey, kSpamFolder, path);
        if (status == ERROR_SUCCESS) continue;
        if (const auto problem = WriteProblem(status, keyName, kSpamFolder)) {
          return StopLoadingSettings(*problem, std::nullopt);
        }
        // The folder exists but cannot be remembered: use it for this session rather than
        // asking again and again.
        values_.spamFolder = path;
        return true;
      }
    }
    if (ShowOptions(OptionsPageSet::kFolderPageOnly) != IDOK) {
      const std::string text = "A spam folder must be selected for " + context_.productName +
                               " to work properly.  " + context_.productName + " will now unload.";
      MessageBox(nullptr, text.c_str(), context_.productName.c_str(), MB_OK);
      return false;
    }
  }
}

bool Loader::CheckNonSpamFolders(const std::string& settingsKeyPath) {
  ScopedKey folders;
  const std::string path = settingsKeyPath + "\\" + kNonSpamFolders;
  const std::string keyName = "HKEY_CURRENT_USER\\" + path;
  if (const LONG status =
          RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_READ | KEY_WRITE, nullptr, folders.Put(), nullptr);
      status != ERROR_SUCCESS) {
    return StopLoadingSettings(RegistryProblem(status, "The key " + keyName + " cannot be opened"),
                               std::nullopt);
  }
  const KeyReader values(folders.Get(), keyName);

  values_.nonSpamFolders.clear();
  // Lists the folders from the first value; a value that is no string names no folder and is
  // passed over. The problem that ended the enumeration, if one did.
  const auto enumerate = [&]() -> std::string {
    for (DWORD index = 0;; ++index) {
      const auto value = values.ValueAt(index);
      if (!value.value) return value.problem;
      const auto folder = values.StringOf(*value.value);
      if (folder.failed()) {
        WarnIgnored(folder.problem);
      } else {
        values_.nonSpamFolders.push_back(*folder.value);
      }
    }
  };
  if (const std::string problem = enumerate(); !problem.empty()) {
    return StopLoadingSettings(problem, std::nullopt);
  }

  if (values_.nonSpamFolders.empty()) {
    if (const auto inbox = InboxPath(context_.store)) {
      // Named after the Inbox, unless a value passed over has that name already.
      const std::string name = NewNonSpamFolderValueName(folders.Get(), *inbox);
      const LONG status = WriteString(folders.Get(), name.c_str(), *inbox);
      if (const auto problem = WriteProblem(status, keyName, name.c_str())) {
        return StopLoadingSettings(*problem, std::nullopt);
      }
      values_.nonSpamFolders.push_back(*inbox);
    }
  }
  while (values_.nonSpamFolders.empty()) {
    if (ShowOptions(OptionsPageSet::kFolderPageOnly) != IDOK) {
      const std::string text = "You must specify at least one nonspam folder.  " +
                               context_.productName + " will now unload.";
      MessageBox(nullptr, text.c_str(), context_.productName.c_str(), MB_OK);
      return false;
    }
    // Read again from the first value: the page may have removed values passed over, and the
    // list is empty, so nothing is listed twice.
    if (const std::string problem = enumerate(); !problem.empty()) {
      return StopLoadingSettings(problem, std::nullopt);
    }
  }
  return true;
}

bool LoadSettings(const LoadContext& context, Values& values, Quastor& filter,
                  std::optional<SettingsRepair>& repair) {
  return Loader(context, values, filter, repair).Run();
}

}  // namespace settings
