/*
 * Puts a mail profile, the registered add-in and a spam folder in place, and words the advice
 * given around the first training. PrepareFirstRun takes the steps in that order and stops at the
 * first failure, with the reason in `*error`. Each step first looks at what exists and keeps it,
 * so a later run changes nothing that is already set up. Lookups that answer only "not there" are
 * followed by RegistryFailure, which tells an unreadable registry from a missing entry.
 */
#include "first_run.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "addin_registration.h"
#include "common_spam_folder.h"
#include "console.h"
#include "hresult_text.h"
#include "mail_texts.h"
#include "platform/mapi_profiles.h"
#include "registry_values.h"
#include "unregistered_addins.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstProfile = "Default";

// $MAILDIR, else ~/Maildir; empty when neither can be named.
fs::path UsersMaildir() {
  // An empty variable counts as unset. A relative $MAILDIR is returned as it stands;
  // MakeDefaultProfile makes it absolute.
  if (const char* maildir = std::getenv("MAILDIR"); maildir != nullptr && *maildir != '\0') {
    return maildir;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / "Maildir";
  }
  return {};
}

bool IsMaildir(const fs::path& path) {
  // The error_code overloads keep is_directory from throwing; a path that is missing or cannot be
  // examined counts as no directory.
  std::error_code ignored;
  return fs::is_directory(path / "cur", ignored) && fs::is_directory(path / "new", ignored);
}

// Whether the default profile names a profile with a Maildir; nothing, with `*error` the
// registry's own reason, when the profiles cannot be read at all.
std::optional<bool> HasUsableDefaultProfile(std::string* error) {
  const std::optional<std::string> name = GetDefaultProfile();
  const bool usable = name && ReadProfile(*name);
  // No default name and a name without a readable profile look alike here. RegistryFailure then
  // decides between false, on which PrepareFirstRun makes a profile, and nothing, on which it
  // gives up.
  if (!usable) {
    if (std::optional<std::string> failure = RegistryFailure("cannot read the mail profiles")) {
      *error = std::move(*failure);
      return std::nullopt;
    }
  }
  return usable;
}

// Prefers an existing profile "Default", which only has to be made the default, to creating one. A
// Maildir is looked for only when there is no such profile, so $MAILDIR has no say over an
// existing one.
bool MakeDefaultProfile(const std::function<void(const std::string&)>& note, std::string* error) {
  const bool firstExists = ReadProfile(kFirstProfile).has_value();
  // A failed read also leaves firstExists false, so this has to come before the creation below,
  // which would otherwise run for a profile that merely could not be read.
  if (std::optional<std::string> failure = RegistryFailure("cannot read the mail profiles")) {
    *error = std::move(*failure);
    return false;
  }
  if (firstExists) {
    const HRESULT hr = SetDefaultProfile(kFirstProfile);
    if (FAILED(hr)) {
      *error = "cannot make the profile Default the default: " + HresultText(hr);
      return false;
    }
    note("made the existing profile Default the default profile");
    return true;
  }
  const fs::path maildir = UsersMaildir();
  std::error_code ignored;
  if (maildir.empty() || !IsMaildir(maildir)) {
    *error = "no mail profile is set up, and " +
             (maildir.empty() ? std::string("~/Maildir") : maildir.string()) +
             " is not a Maildir (a directory with cur/ and new/). Point corvane at your "
             "Maildir with MAILDIR=/path/to/Maildir, or with `corvane profile add NAME "
             "/path/to/Maildir` and `corvane profile default NAME`";
    return false;
  }
  // Stored absolute so that the profile does not depend on the directory corvane is started in:
  // "mail/../Maildir" given in /home/u becomes /home/u/Maildir. The ".." is resolved in the text
  // alone, without following symbolic links.
  const std::string absolute = fs::absolute(maildir, ignored).lexically_normal().string();
  HRESULT hr = CreateProfile(kFirstProfile, absolute);
  // The profile becomes the default only once it exists; hr carries the first failure of the two
  // calls into one message.
  if (SUCCEEDED(hr)) hr = SetDefaultProfile(kFirstProfile);
  if (FAILED(hr)) {
    *error = "cannot make the mail profile Default for " + absolute + ": " + HresultText(hr);
    return false;
  }
  note("made the mail profile Default for " + absolute + " and made it the default");
  return true;
}

bool RegisterCorvaneAddin(const std::function<void(const std::string&)>& note, std::string* error) {
  std::string reason;
  const std::optional<fs::path> library = LibraryBesideProgram(kCorvaneLibraryName, &reason);
  if (!library) {
    *error =
        "the Corvane add-in is not registered, and it cannot be registered from beside "
        "corvane: " +
        reason +
        ". Register it with `corvane register --library "
        "/path/to/" +
        kCorvaneLibraryName + "`";
    return false;
  }
  if (!RegisterAddin(*library, kCorvaneAddin, &reason)) {
    *error = "cannot register the Corvane add-in: " + reason;
    return false;
  }
  note("registered the Corvane add-in " + library->string());
  return true;
}

// Whether the add-in's settings hold a "Spam Folder" of any type: what is there is the user's,
// or the add-in's own default, and stays.
bool HasSpamFolderSetting() {
  ScopedKey key;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key) != ERROR_SUCCESS) {
    return false;
  }
  // With null for type, data and size the query asks only whether the value exists.
  return RegQueryValueEx(key.Get(), kSpamFolderValue, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// Before the add-in makes its own spam folder, the one the other mail programs use, if the
// mailbox has one. A store that cannot be opened here is left to the add-in's connection to
// report.
bool AdoptCommonSpamFolder(const std::function<void(const std::string&)>& note,
                           std::string* error) {
  if (HasSpamFolderSetting()) return true;
  // HasSpamFolderSetting also answers false when the key could not be read. Without this check the
  // write below could replace a folder the user had chosen.
  if (std::optional<std::string> failure = RegistryFailure("cannot read the add-in's settings")) {
    *error = std::move(*failure);
    return false;
  }
  std::string ignored;
  const std::unique_ptr<StoreSession> session = StoreSession::Open(&ignored);
  // A store that did not open and a mailbox without such a folder both end as success with nothing
  // written, so the search is made again on the next run.
  const std::optional<std::string> folder =
      session ? FindCommonSpamFolder(session->Session()) : std::nullopt;
  if (!folder) return true;
  ScopedKey key;
  LONG written = CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
  // Written only if the key was opened; `written` keeps whichever error came first for the
  // message.
  if (written == ERROR_SUCCESS) written = WriteStringValue(key.Get(), kSpamFolderValue, *folder);
  if (written != ERROR_SUCCESS) {
    *error =
        "cannot make " + *folder + " the spam folder: " + HresultText(HRESULT_FROM_WIN32(written));
    return false;
  }
  note("made " + *folder + ", where your other mail programs put spam, the spam folder");
  return true;
}

}  // namespace

bool PrepareFirstRun(const std::function<void(const std::string&)>& note, std::string* error) {
  const std::optional<bool> hasProfile = HasUsableDefaultProfile(error);
  // The optional has three answers: empty is a failure whose sentence is already in `*error`,
  // false means a profile must be made, true that one is usable.
  if (!hasProfile) return false;
  if (!*hasProfile && !MakeDefaultProfile(note, error)) return false;
  if (!IsAddinRegistered(kCorvaneAddin)) {
    if (std::optional<std::string> failure =
            RegistryFailure("cannot read the add-in's registration")) {
      *error = std::move(*failure);
      return false;
    }
    // Has to come before RegisterCorvaneAddin, or the next command would undo a deliberate
    // `corvane unregister`.
    if (WasUnregistered(kCorvaneAddin.progId)) {
      *error =
          "the Corvane add-in is unregistered (by `corvane unregister`); register it with "
          "`corvane register` to use it again";
      return false;
    }
    if (!RegisterCorvaneAddin(note, error)) return false;
  }
  return AdoptCommonSpamFolder(note, error);
}

std::optional<std::string> MaildirVariableWarning() {
  const char* variable = std::getenv("MAILDIR");
  if (variable == nullptr || *variable == '\0') return std::nullopt;
  const std::optional<std::string> name = GetDefaultProfile();
  const std::optional<MapiProfile> profile = name ? ReadProfile(*name) : std::nullopt;
  if (!profile) return std::nullopt;  // the first run makes the profile for $MAILDIR
  // An IMAP account is chosen on purpose; a Maildir it does not open says nothing about it.
  if (profile->provider == MapiProvider::kImap) return std::nullopt;
  std::error_code error;
  fs::path maildir = fs::absolute(variable, error).lexically_normal();
  // "/home/u/Maildir/" has an empty last component, and its parent path is "/home/u/Maildir",
  // which can then match a profile stored without the slash.
  if (!maildir.has_filename()) maildir = maildir.parent_path();  // a trailing '/'
  const fs::path opened = fs::path(profile->maildir).lexically_normal();
  // Equal text settles it even if the directory does not exist; `equivalent` also recognises one
  // directory reached by two paths, such as through a symbolic link. If it fails it returns false,
  // and the warning is given.
  if (maildir == opened || fs::equivalent(maildir, opened, error)) return std::nullopt;
  return "MAILDIR names " + std::string(variable) + ", but corvane opens " + profile->maildir +
         ", the Maildir of the default profile " + *name +
         "; to use the other, add a profile for it and make it the default (`corvane profile "
         "add NAME " +
         std::string(variable) + "`, then `corvane profile default NAME`)";
}

bool NeedsFirstTraining(const AddinSettings& settings) {
  if (!settings.trainingFile || settings.trainingFile->empty()) return false;
  std::error_code error;
  // `exists` returns false on an error too, so the error is tested as well: a file that merely
  // cannot be examined does not count as untrained. A file that is simply missing leaves the error
  // clear.
  return !fs::exists(*settings.trainingFile, error) && !error;
}

std::string FirstTrainingHint(const AddinSettings& settings) {
  if (settings.spamFolder) {
    const std::string& path = *settings.spamFolder;
    // Takes the name after the last "/": "Mailbox/Junk" gives "Junk". Without a slash rfind
    // returns npos, and adding 1 wraps to 0, so the whole path is the name.
    if (IsCommonSpamFolderName(path.substr(path.rfind('/') + 1))) {
      return "nothing has been trained yet: the spam folder is " + path +
             ", where your other mail programs put spam; check that it holds spam only (move "
             "more there with your mail program), then run `corvane train`; until then a scan "
             "moves nothing";
    }
  }
  const std::string spamFolder = settings.spamFolder ? "the spam folder " + *settings.spamFolder
                                                     : std::string("the spam folder");
  return "nothing has been trained yet: put some spam in " + spamFolder +
         " first (move it there with your mail program), then run `corvane train`; until "
         "then a scan moves nothing";
}
