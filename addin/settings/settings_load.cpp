// VodivErezi::LoadSettings and its two folder checks.
#include <cstring>
#include <string>

#include "folder_path.h"
#include "platform/shell.h"
#include "platform/toolkit.h"
#include "settings_key.h"
#include "storewick_binding.h"
#include "vodiv_erezi.h"

namespace {

// Closes a registry key on every way out.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() { Close(); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* Put() {
    Close();
    return &key_;
  }
  HKEY get() const { return key_; }
  void Close() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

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

}  // namespace

bool VodivErezi::LoadSettings() {
  OpenKey settingsKey;
  settings::OpenSettingsKey(settingsKey.Put());
  const HKEY key = settingsKey.get();

  if (const auto trainingFile = settings::ReadString(key, settings::kTrainingFile)) {
    m_strTrainingFile = *trainingFile;
  } else {
    m_strTrainingFile = DefaultTrainingFile(m_strProductName);
    settings::WriteString(key, settings::kTrainingFile, m_strTrainingFile);
  }

  // Up to 4 bytes straight into the field: a value of another type has been copied in byte for
  // byte by the time it is written back as REG_DWORD.
  DWORD type = REG_NONE;
  DWORD size = sizeof m_nTableReadSize;
  if (RegQueryValueEx(key, settings::kTableReadSize, nullptr, &type,
                      reinterpret_cast<BYTE*>(&m_nTableReadSize), &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    RegSetValueEx(key, settings::kTableReadSize, 0, REG_DWORD,
                  reinterpret_cast<const BYTE*>(&m_nTableReadSize), sizeof m_nTableReadSize);
  }

  float bias = 0.0f;
  size = sizeof bias;
  if (RegQueryValueEx(key, settings::kNonSpamBias, nullptr, &type, reinterpret_cast<BYTE*>(&bias),
                      &size) == ERROR_SUCCESS &&
      type == REG_BINARY) {
    m_filter.SetNonSpamBiasFactor(bias);
  }

  DWORD combinationMax = 0;
  size = sizeof combinationMax;
  if (RegQueryValueEx(key, settings::kCombinationMax, nullptr, &type,
                      reinterpret_cast<BYTE*>(&combinationMax), &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    m_filter.SetCombinationMax(combinationMax);
  }

  size = sizeof m_fSpamThreshold;  // whatever its type; a failed read leaves the threshold
  RegQueryValueEx(key, settings::kSpamThreshold, nullptr, &type,
                  reinterpret_cast<BYTE*>(&m_fSpamThreshold), &size);

  for (;;) {
    if (const auto profile = settings::ReadString(key, settings::kMapiProfile)) {
      m_strMapiProfile = *profile;
      break;
    }
    OpenKey profiles;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settings::kProfilesKey, 0, KEY_READ | KEY_WRITE,
                     profiles.Put()) == ERROR_SUCCESS) {
      const auto defaultProfile = settings::ReadString(profiles.get(), settings::kDefaultProfile);
      if (defaultProfile &&
          settings::WriteString(key, settings::kMapiProfile, *defaultProfile) == ERROR_SUCCESS) {
        continue;
      }
    }
    if (ShowOptions(OptionsPageSet::kGeneralPageOnly) != IDOK) return false;
  }

  const bool spamFolderSet = CheckSpamFolder(key);
  const bool nonSpamFoldersSet = spamFolderSet && CheckNonSpamFolders(settings::SettingsKeyPath());
  return spamFolderSet && nonSpamFoldersSet;
}

bool VodivErezi::CheckSpamFolder(HKEY settingsKey) {
  for (;;) {
    if (const auto spamFolder = settings::ReadString(settingsKey, settings::kSpamFolder)) {
      m_strSpamFolder = *spamFolder;  // taken without looking it up in the store
      return true;
    }
    if (const auto inbox = InboxPath(m_pStore)) {
      const std::size_t slash = inbox->rfind('/');
      const std::string path = (slash == std::string::npos ? *inbox : inbox->substr(0, slash)) +
                               "/" + settings::kDefaultSpamFolderName;
      if (storewick::VerifyFolderPath(m_pStore, path, true)) {
        if (settings::WriteString(settingsKey, settings::kSpamFolder, path) == ERROR_SUCCESS) {
          continue;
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
  OpenKey folders;
  const std::string path = settingsKeyPath + "\\" + settings::kNonSpamFolders;
  RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                 KEY_READ | KEY_WRITE, nullptr, folders.Put(), nullptr);

  m_nonSpamFolders.clear();
  DWORD index = 0;
  const auto enumerate = [&] {
    for (;; ++index) {
      char name[settings::kStringBufferSize];
      BYTE data[settings::kStringBufferSize];
      DWORD nameLength = sizeof name;
      DWORD dataSize = sizeof data;
      const LONG result = RegEnumValue(folders.get(), index, name, &nameLength, nullptr, nullptr,
                                       data, &dataSize);
      if (result == ERROR_NO_MORE_ITEMS) return;
      if (result != ERROR_SUCCESS) {
        // A value that does not fit counts as absent; the enumeration goes on past it.
        if (result == ERROR_MORE_DATA) continue;
        return;
      }
      m_nonSpamFolders.emplace_back(reinterpret_cast<const char*>(data),
                                    strnlen(reinterpret_cast<const char*>(data), dataSize));
    }
  };
  enumerate();

  if (m_nonSpamFolders.empty()) {
    if (const auto inbox = InboxPath(m_pStore)) {
      settings::WriteString(folders.get(), settings::NonSpamFolderValueName(*inbox).c_str(), *inbox);
      m_nonSpamFolders.push_back(*inbox);
    }
  }
  while (m_nonSpamFolders.empty()) {
    if (ShowOptions(OptionsPageSet::kFolderPageOnly) != IDOK) {
      const std::string text =
          "You must specify at least one nonspam folder.  " + m_strProductName + " will now unload.";
      MessageBox(nullptr, text.c_str(), m_strProductName.c_str(), MB_OK);
      return false;
    }
    enumerate();
  }
  return true;
}
