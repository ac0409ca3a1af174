// Where an account's password comes from when no command gives it.
//
// First what this process already logged in with, then the desktop's Secret Service, then
// the user, asked "Password for USER@HOST: ". A password the user typed that the server took
// is offered to the Secret Service ("Keep it in the desktop's keyring? [y/N] ", asked only
// when one answers). After a refusal, only the user is asked. A password is never written
// anywhere else, and nothing here prints one.
#ifndef PLATFORM_CREDENTIALS_PASSWORD_SOURCE_H
#define PLATFORM_CREDENTIALS_PASSWORD_SOURCE_H

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credentials/account_id.h"
#include "platform/credentials/password_prompt.h"
#include "platform/credentials/secret_service.h"
#include "platform/types.h"

namespace credentials {

class PLATFORM_API PasswordSource {
 public:
  enum class Origin { kRemembered, kSecretService, kAsked };
  struct Candidate {
    std::string password;
    Origin origin = Origin::kAsked;
  };

  // `prompt` null: the process's current prompt (CurrentPasswordPrompt) at each question.
  PasswordSource(SecretService& secrets, PasswordPrompt* prompt = nullptr)
      : secrets_(secrets), prompt_(prompt) {}

  // The password to try, or nothing when there is none to be had (no Secret Service that
  // keeps one, nobody to ask, or the user gave none). `after_refusal`: the last one was
  // refused, so only the user is asked.
  std::optional<Candidate> Next(const AccountId& account, bool after_refusal);

  // The server took `candidate`: remembered for this process; an asked one is offered to the
  // Secret Service.
  void Accepted(const AccountId& account, const Candidate& candidate);
  // The server refused `candidate`: forgotten for this process.
  void Refused(const AccountId& account);

  // Whether there is a user to ask now: after Next gave nothing, whether the user was asked
  // and gave no password, rather than nobody being there to ask.
  bool CanAsk();

 private:
  PasswordPrompt& Prompt() { return prompt_ != nullptr ? *prompt_ : CurrentPasswordPrompt(); }

  SecretService& secrets_;
  PasswordPrompt* prompt_;
  std::mutex mutex_;  // the log-ins of several threads
  std::map<AccountId, std::string> remembered_;
  std::map<AccountId, bool> service_answered_;  // at the last lookup
};

// The process's one source, on the desktop's Secret Service, shared by every library that
// logs in.
PLATFORM_API PasswordSource& ProcessPasswordSource();

}  // namespace credentials

#endif  // PLATFORM_CREDENTIALS_PASSWORD_SOURCE_H
