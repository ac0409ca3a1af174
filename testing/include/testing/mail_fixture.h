// A user's mail for one test: a Maildir in a temporary directory, a registry of its own with
// the default profile naming that Maildir, and a MAPI session on it.
#ifndef TESTING_MAIL_FIXTURE_H
#define TESTING_MAIL_FIXTURE_H

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "testing/scoped_registry.h"

class MailFixture {
 public:
  // The store's top folder is called `displayName`.
  explicit MailFixture(const std::string& displayName = "Mailbox")
      : maildir_(registry_.dir().path() / "Maildir") {
    MakeFolder("");
    CreateProfile("Test", maildir_.string(), displayName);
    SetDefaultProfile("Test");
    MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NO_MAIL | MAPI_NEW_SESSION,
                session_.Put());
  }
  ~MailFixture() {
    if (session_) session_->Logoff(0, 0, 0);
  }
  MailFixture(const MailFixture&) = delete;
  MailFixture& operator=(const MailFixture&) = delete;

  IMAPISession* session() const { return session_.Get(); }
  const std::filesystem::path& maildir() const { return maildir_; }
  const TempDir& dir() const { return registry_.dir(); }

  // The directory of a Maildir++ folder: "" is the Inbox, "Lists.dev" is .Lists.dev.
  std::filesystem::path FolderPath(const std::string& folder) const {
    return folder.empty() ? maildir_ : maildir_ / ("." + folder);
  }

  void MakeFolder(const std::string& folder) const {
    for (const char* part : {"cur", "new", "tmp"}) {
      std::filesystem::create_directories(FolderPath(folder) / part);
    }
  }

  // Writes the message file folder/subdirectory/fileName.
  void Deliver(const std::string& folder, const std::string& subdirectory,
               const std::string& fileName, const std::string& content) const {
    WriteTextFile(FolderPath(folder) / subdirectory / fileName, content);
  }

  // The file names in folder/subdirectory, sorted.
  std::vector<std::string> Files(const std::string& folder, const std::string& subdirectory) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(FolderPath(folder) / subdirectory, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  ScopedRegistry registry_;
  std::filesystem::path maildir_;
  ComPtr<IMAPISession> session_;
};

#endif  // TESTING_MAIL_FIXTURE_H
