/*
 * Finds a password for an account and learns from the server's verdict on it. A log-in calls Next,
 * tries the candidate, then reports back with Accepted or Refused; after a refusal it calls Next
 * again with `after_refusal` set. One mutex guards the remembered passwords and the record of
 * whether the keyring answered.
 */
#include "platform/credentials/password_source.h"

#include <algorithm>

namespace credentials {
namespace {

void Wipe(std::string& secret) { std::fill(secret.begin(), secret.end(), '\0'); }

}  // namespace

std::optional<PasswordSource::Candidate> PasswordSource::Next(const AccountId& account,
                                                              bool after_refusal) {
  // Held through the keyring lookup and the question too, so other threads wait until the user has
  // answered. A prompt must not call back into this source.
  std::lock_guard lock(mutex_);
  if (!after_refusal) {
    if (auto known = remembered_.find(account); known != remembered_.end()) {
      return Candidate{known->second, Origin::kRemembered};
    }
    SecretService::Found found = secrets_.Find(account);
    // Accepted reads this later to decide on the offer. A call after a refusal skips the lookup
    // and leaves the earlier result in place.
    service_answered_[account] = found.answered;
    if (found.password) return Candidate{std::move(*found.password), Origin::kSecretService};
  }
  PasswordPrompt& prompt = Prompt();
  if (!prompt.CanAsk()) return std::nullopt;
  std::optional<std::string> typed =
      prompt.AskPassword("Password for " + account.user + "@" + account.host + ": ");
  if (!typed) return std::nullopt;
  return Candidate{std::move(*typed), Origin::kAsked};
}

bool PasswordSource::CanAsk() {
  std::lock_guard lock(mutex_);
  return Prompt().CanAsk();
}

void PasswordSource::Accepted(const AccountId& account, const Candidate& candidate) {
  std::lock_guard lock(mutex_);
  // The old text is overwritten first, because the assignment below may drop its buffer as it is.
  if (auto known = remembered_.find(account); known != remembered_.end()) Wipe(known->second);
  remembered_[account] = candidate.password;
  if (candidate.origin != Origin::kAsked) return;
  const auto answered = service_answered_.find(account);
  // No entry means that no lookup was made for this account, and then nothing is offered either.
  if (answered == service_answered_.end() || !answered->second) return;
  PasswordPrompt& prompt = Prompt();
  if (prompt.Confirm("Keep it in the desktop's keyring? [y/N] ") &&
      !secrets_.Keep(account, candidate.password)) {
    prompt.Tell("The desktop's keyring did not keep it; it will be asked for again.");
  }
}

void PasswordSource::Refused(const AccountId& account) {
  std::lock_guard lock(mutex_);
  if (auto known = remembered_.find(account); known != remembered_.end()) {
    Wipe(known->second);
    remembered_.erase(known);
  }
}

PasswordSource& ProcessPasswordSource() {
  static PasswordSource source(DesktopSecretService());
  return source;
}

}  // namespace credentials
