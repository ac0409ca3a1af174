// Stand-ins for the desktop's keyring and the user, which record what they were asked.
#ifndef TESTING_CREDENTIAL_FAKES_H
#define TESTING_CREDENTIAL_FAKES_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/credentials/password_prompt.h"
#include "platform/credentials/secret_service.h"

namespace credentials {

// Both fakes work in memory: a test sets their public fields to choose the answers, then reads
// back what the calls recorded.
class FakeSecretService : public SecretService {
 public:
  bool answers = true;
  // False makes Keep fail while Find still answers, as `answers` is checked on its own.
  bool keeps = true;
  std::map<AccountId, std::string> kept;
  int lookups = 0;

  Found Find(const AccountId& account) override {
    // Counted before `answers` is checked, so failed lookups count too.
    ++lookups;
    if (!answers) return {};
    auto found = kept.find(account);
    // An unknown account still gives true, with no password, unlike the default Found above.
    return {true, found == kept.end() ? std::nullopt : std::optional<std::string>(found->second)};
  }
  bool Keep(const AccountId& account, std::string_view password) override {
    if (!answers || !keeps) return false;
    // Replaces any password already kept for the account.
    kept[account] = std::string(password);
    return true;
  }
};

class FakePrompt : public PasswordPrompt {
 public:
  bool present = true;
  std::vector<std::string> typed;  // the answers to AskPassword, in turn
  bool agrees = false;
  std::vector<std::string> asked;  // every question and line, in order

  bool CanAsk() override { return present; }
  std::optional<std::string> AskPassword(const std::string& question) override {
    asked.push_back(question);
    // Running out of `typed` looks the same as having no prompt; the question is recorded either
    // way.
    if (!present || typed.empty()) return std::nullopt;
    std::string answer = typed.front();
    typed.erase(typed.begin());
    return answer;
  }
  // Does not look at `present`: the answer is `agrees` even when CanAsk gives false.
  bool Confirm(const std::string& question) override {
    asked.push_back(question);
    return agrees;
  }
  void Tell(const std::string& line) override { asked.push_back(line); }
};

}  // namespace credentials

#endif  // TESTING_CREDENTIAL_FAKES_H
