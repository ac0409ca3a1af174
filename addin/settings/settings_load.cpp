// VodivErezi::LoadSettings and its two folder checks.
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
#include "storewick_binding.h"
#include "vodiv_erezi.h"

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
  ReportAddinEvent(EVENTLOG_WARNING_TYPE, kEventSettingInvalid, settings::IgnoredValue(problem));
}

// The problem with a write of a default that failed with `status`, when the database itself
// failed; other failures leave the default in use for this session only.
std::optional<std::string> WriteProblem(LONG status, const std::string& keyName,
                                        const char* valueName) {
  if (!RegIsDatabaseFailure(status)) return std::nullopt;
  return settings::RegistryProblem(status, "The value \"" + std::string(valueName) + "\" under " +
                                               keyName + " cannot be written");
}

}  // namespace

// Tells the user `problem` the way the connection's other errors are told, and reports it to
// the event log for a host without windows, before the box (as the training's refusal does).
bool VodivErezi::StopLoadingSettings(const std::string& problem,
                                     std::optional<OptionsPage> repairOn) {
  const std::string caption = m_strProductName + " Initialization";
  ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventSettingInvalid, problem);
  MessageBox(nullptr, problem.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  if (repairOn) m_settingsRepair = SettingsRepair{*repairOn, problem};
  return false;
}

bool VodivErezi::LoadSettings() {
  const std::string keyName = settings::SettingsKeyName();
  ScopedKey settingsKey;
  if (const LONG status = settings::OpenSettingsKey(settingsKey.Put()); status != ERROR_SUCCESS) {
    return StopLoadingSettings(
        settings::RegistryProblem(status, "The key " + keyName + " cannot be opened"),
        std::nullopt);
  }
  const HKEY key = settingsKey.Get();
  const settings::KeyReader values(key, keyName);
  const auto stop = [this](const std::string& problem) {
    return StopLoadingSettings(problem, std::nullopt);
  };
  // A reading that failed: a stored value is mended on the page that holds it.
  const auto refuse = [this](const auto& reading, OptionsPage page) {
    return StopLoadingSettings(reading.problem,
                               reading.unusable() ? std::optional(page) : std::nullopt);
  };

  const auto trainingFile = values.String(settings::kTrainingFile);
  if (trainingFile.failed()) return refuse(trainingFile, OptionsPage::kGeneral);
  if (trainingFile.value) {
    m_strTrainingFile = *trainingFile.value;
  } else {
    m_strTrainingFile = DefaultTrainingFile(m_strProductName);
    const LONG status = settings::WriteString(key, settings::kTrainingFile, m_strTrainingFile);
    if (const auto problem = WriteProblem(status, keyName, settings::kTrainingFile)) {
      return stop(*problem);
    }
  }

  const auto tableReadSize = values.Dword(settings::kTableReadSize, settings::kLowestTableReadSize,
                                          settings::kHighestTableReadSize);
  if (tableReadSize.failed()) return refuse(tableReadSize, OptionsPage::kGeneral);
  if (tableReadSize.value) {
    m_nTableReadSize = *tableReadSize.value;
  } else {  // the size held stays, and is remembered
    const LONG status =
        RegSetValueEx(key, settings::kTableReadSize, 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&m_nTableReadSize), sizeof m_nTableReadSize);
    if (const auto problem = WriteProblem(status, keyName, settings::kTableReadSize)) {
      return stop(*problem);
    }
  }

  const auto bias = values.Float(settings::kNonSpamBias, settings::kLowestNonSpamBias,
                                 settings::kHighestNonSpamBias);
  // The two filter parameters are taken only as stored by the Filter Options page; of another
  // type, they leave the classifier as it is.
  if (bias.fault == settings::Fault::kWrongType) {
    WarnIgnored(bias.problem);
  } else if (bias.failed()) {
    return refuse(bias, OptionsPage::kFilter);
  }
  if (bias.value) m_filter.SetNonSpamBiasFactor(*bias.value);

  const auto combinationMax = values.Dword(
      settings::kCombinationMax, settings::kLowestCombinationMax, settings::kHighestCombinationMax);
  if (combinationMax.fault == settings::Fault::kWrongType) {
    WarnIgnored(combinationMax.problem);
  } else if (combinationMax.failed()) {
    return refuse(combinationMax, OptionsPage::kFilter);
  }
  if (combinationMax.value) m_filter.SetCombinationMax(*combinationMax.value);

  // An absent threshold leaves the one held.
  const auto threshold = values.Float(settings::kSpamThreshold, settings::kLowestSpamThreshold,
                                      settings::kHighestSpamThreshold);
  if (threshold.failed()) return refuse(threshold, OptionsPage::kFilter);
  if (threshold.value) m_fSpamThreshold = *threshold.value;

  for (;;) {
    const auto profile = values.String(settings::kMapiProfile);
    if (profile.failed()) return refuse(profile, OptionsPage::kGeneral);
    if (profile.value) {
      m_strMapiProfile = *profile.value;
      break;
    }
    ScopedKey profiles;
    const LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, settings::kProfilesKey, 0,
                                     KEY_READ | KEY_WRITE, profiles.Put());
    const std::string profilesName = std::string("HKEY_CURRENT_USER\\") + settings::kProfilesKey;
    if (opened == ERROR_SUCCESS) {
      const auto defaultProfile =
          settings::KeyReader(profiles.Get(), profilesName).String(settings::kDefaultProfile);
      // Mended by choosing a profile on the General page, which is read before this one.
      if (defaultProfile.failed()) return refuse(defaultProfile, OptionsPage::kGeneral);
      if (defaultProfile.value) {
        const LONG status =
            settings::WriteString(key, settings::kMapiProfile, *defaultProfile.value);
        if (status == ERROR_SUCCESS) continue;
        if (const auto problem = WriteProblem(status, keyName, settings::kMapiProfile)) {
          return stop(*problem);
        }
      }
    } else if (opened != ERROR_FILE_NOT_FOUND) {
      return stop(
          settings::RegistryProblem(opened, "The key " + profilesName + " cannot be opened"));
    }
    if (ShowOptions(OptionsPageSet::kGeneralPageOnly) != IDOK) return false;
  }

  // Both checks run, so that one load tells of both.
  const bool spamFolderSet = CheckSpamFolder(key);
  const bool nonSpamFoldersSet = CheckNonSpamFolders(settings::SettingsKeyPath());
  if (!spamFolderSet || !nonSpamFoldersSet) return false;
  m_settingsRepair.reset();
  return true;
}

bool VodivErezi::CheckSpamFolder(HKEY settingsKey) {
  const std::string keyName = settings::SettingsKeyName();
  const settings::KeyReader values(settingsKey, keyName);
  for (;;) {
    const auto spamFolder = values.String(settings::kSpamFolder);
    if (spamFolder.failed()) {
      return StopLoadingSettings(spamFolder.problem, spamFolder.unusable()
                                                         ? std::optional(OptionsPage::kFolder)
                                                         : std::nullopt);
    }
    if (spamFolder.value) {
      m_strSpamFolder = *spamFolder.value;  // taken without looking it up in the store
      return true;
    }
    if (const auto inbox = InboxPath(m_pStore)) {
      const std::size_t slash = inbox->rfind('/');
      const std::string path = (slash == std::string::npos ? *inbox : inbox->substr(0, slash)) +
                               "/" + settings::kDefaultSpamFolderName;
      if (storewick::VerifyFolderPath(m_pStore, path, true)) {
        const LONG status = settings::WriteString(settingsKey, settings::kSpamFolder, path);
        if (status == ERROR_SUCCESS) continue;
        if (const auto problem = WriteProblem(status, keyName, settings::kSpamFolder)) {
          return StopLoadingSettings(*problem, std::nullopt);
        }
        // The folder exists but cannot be remembered: use it for this session rather than
        // asking again and again.
        m_strSpamFolder = path;
        return true;
      }
    }
    if (ShowOptions(OptionsPageSet::kFolderPageOnly) != IDOK) {
      const std::string text = "A spam folder must be selected for " + m_strProductName +
                               " to work properly.  " + m_strProductName + " will now unload.";
      MessageBox(nullptr, text.c_str(), m_strProductName.c_str(), MB_OK);
      return false;
    }
  }
}

bool VodivErezi::CheckNonSpamFolders(const std::string& settingsKeyPath) {
  ScopedKey folders;
  const std::string path = settingsKeyPath + "\\" + settings::kNonSpamFolders;
  const std::string keyName = "HKEY_CURRENT_USER\\" + path;
  if (const LONG status =
          RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_READ | KEY_WRITE, nullptr, folders.Put(), nullptr);
      status != ERROR_SUCCESS) {
    return StopLoadingSettings(
        settings::RegistryProblem(status, "The key " + keyName + " cannot be opened"),
        std::nullopt);
  }
  const settings::KeyReader values(folders.Get(), keyName);

  m_nonSpamFolders.clear();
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
        m_nonSpamFolders.push_back(*folder.value);
      }
    }
  };
  if (const std::string problem = enumerate(); !problem.empty()) {
    return StopLoadingSettings(problem, std::nullopt);
  }

  if (m_nonSpamFolders.empty()) {
    if (const auto inbox = InboxPath(m_pStore)) {
      // Named after the Inbox, unless a value passed over has that name already.
      const std::string name = settings::NewNonSpamFolderValueName(folders.Get(), *inbox);
      const LONG status = settings::WriteString(folders.Get(), name.c_str(), *inbox);
      if (const auto problem = WriteProblem(status, keyName, name.c_str())) {
        return StopLoadingSettings(*problem, std::nullopt);
      }
      m_nonSpamFolders.push_back(*inbox);
    }
  }
  while (m_nonSpamFolders.empty()) {
    if (ShowOptions(OptionsPageSet::kFolderPageOnly) != IDOK) {
      const std::string text = "You must specify at least one nonspam folder.  " +
                               m_strProductName + " will now unload.";
      MessageBox(nullptr, text.c_str(), m_strProductName.c_str(), MB_OK);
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
