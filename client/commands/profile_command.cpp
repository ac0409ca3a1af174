/*
 * Lists, adds, removes and chooses mail profiles, giving 0 or 1 as the exit status. Adding an IMAP
 * profile writes it first, because the logon that tests it goes by the profile's name, and puts
 * the earlier state back when the logon fails. Removing one first tries to settle the moves in its
 * journal. Both adding and removing end by looking at the default profile, so that a default is
 * set where the choice is plain.
 */
#include <filesystem>
#include <iostream>
#include <optional>

#include "commands.h"
#include "console.h"
#include "hresult_text.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "platform/terminal_text.h"

namespace {

// Reports the failure and returns 1, so that a caller can return its result directly as the exit
// status.
int Failed(const std::string& what, HRESULT hr) {
  if (hr == MAPI_E_NOT_FOUND) {
    Report(what + ": there is no such profile (see `corvane profile list`)");
  } else if (hr == MAPI_E_INVALID_PARAMETER) {
    Report(what + ": a profile name must not be empty or hold '\\' or control characters");
  } else {
    Report(WithDatabaseError(what + ": " + HresultText(hr)));
  }
  return 1;
}

int List() {
  const std::optional<std::string> defaultName = GetDefaultProfile();
  const std::vector<std::string> names = ListProfiles();
  if (names.empty()) {
    // An empty list can also mean that the registry could not be read; only that case is a
    // failure, and having no profiles exits 0.
    if (std::optional<std::string> failure = RegistryFailure("cannot read the mail profiles")) {
      Report(*failure);
      return 1;
    }
    Report("there are no mail profiles; add one with `corvane profile add NAME MAILDIR`");
    return 0;
  }
  for (const std::string& name : names) {
    // A listed name may still yield no readable profile; it is shown all the same, so that the
    // user can see and remove it.
    const std::optional<MapiProfile> profile = ReadProfile(name);
    const bool isDefault = defaultName && *defaultName == name;
    std::cout << (isDefault ? "* " : "  ") << TerminalText(name);
    if (profile) {
      const std::string& store =
          profile->provider == MapiProvider::kImap ? profile->imap.address : profile->maildir;
      std::cout << "\t" << TerminalText(store) << "\t(top folder "
                << TerminalText(profile->displayName) << ")";
    } else {
      std::cout << "\t(no Maildir set)";
    }
    std::cout << "\n";
  }
  std::cout.flush();
  return 0;
}

int AddMaildir(const CommandLine& line);

// "1 interrupted move", "2 interrupted moves".
std::string Moves(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " interrupted move" : " interrupted moves");
}

// The match is case-sensitive, and Add takes text with neither prefix as a Maildir path.
bool IsImapAddress(const std::string& text) {
  return text.starts_with("imaps://") || text.starts_with("imap://");
}

// An IMAP profile is kept only once a logon on it works, so that a wrong password or
// certificate is told now, in one line, rather than at the first scan.
int AddImap(const CommandLine& line) {
  // Read before CreateImapProfile writes under the same name, as this copy is what a failed logon
  // restores.
  const std::optional<MapiProfile> existing = ReadProfile(line.profile);
  MapiImapAccount account = line.imap;
  // The command line holds the store in `maildir` for both kinds of profile; here it is the
  // server's address.
  account.address = line.maildir;
  const std::string displayName = line.displayName ? *line.displayName
                                  : existing       ? existing->displayName
                                                   : "Mailbox";
  HRESULT hr = CreateImapProfile(line.profile, account, displayName);
  if (FAILED(hr)) return Failed("cannot add the profile " + line.profile, hr);
  std::string name = line.profile;
  IMAPISession* session = nullptr;
  // MAPI_NEW_SESSION asks for a session of its own, so that the test does not pass on a shared
  // session that is already logged on.
  hr = MAPILogonEx(0, name.data(), nullptr, MAPI_EXTENDED | MAPI_NO_MAIL | MAPI_NEW_SESSION,
                   &session);
  if (FAILED(hr)) {
    // Taken before the profile is put back, so that the text is the one this logon left.
    const std::string why = MAPILogonFailureText();
    if (existing) {
      // The earlier profile may have been of the other kind: a Maildir profile changed to IMAP
      // goes back to being a Maildir profile. A name that was new is deleted instead.
      if (existing->provider == MapiProvider::kImap) {
        CreateImapProfile(line.profile, existing->imap, existing->displayName);
      } else {
        CreateProfile(line.profile, existing->maildir, existing->displayName);
      }
    } else {
      DeleteProfile(line.profile);
    }
    Report(why.empty() ? "cannot log on to " + line.maildir + ": " + HresultText(hr) : why);
    return 1;
  }
  // The session served only to prove that the logon works.
  session->Logoff(0, 0, 0);
  session->Release();
  Report((existing ? "changed the profile " : "added the profile ") + line.profile + " for " +
         line.maildir);
  return 0;
}

int Add(const CommandLine& line) {
  if (IsImapAddress(line.maildir)) {
    if (const int failed = AddImap(line)) return failed;
  } else if (const int failed = AddMaildir(line)) {
    return failed;
  }
  const std::optional<std::string> defaultName = GetDefaultProfile();
  // A default that names a profile which cannot be read counts as none, so the profile just added
  // takes its place.
  if (!defaultName || !ReadProfile(*defaultName)) {
    const HRESULT hr = SetDefaultProfile(line.profile);
    if (FAILED(hr)) return Failed("cannot make the profile " + line.profile + " the default", hr);
    Report("the profile " + line.profile + " is the default, as there was none");
  }
  return 0;
}

int AddMaildir(const CommandLine& line) {
  std::error_code ignored;
  // Made absolute, so that the profile does not depend on the directory the command ran in. The
  // normalizing works on the text alone: `../box` given in /home/mail becomes /home/box.
  const std::filesystem::path maildir =
      std::filesystem::absolute(line.maildir, ignored).lexically_normal();
  // Changing a profile keeps its top folder's name unless a new one is given.
  const std::optional<MapiProfile> existing = ReadProfile(line.profile);
  const std::string displayName = line.displayName ? *line.displayName
                                  : existing       ? existing->displayName
                                                   : "Mailbox";
  const HRESULT hr = CreateProfile(line.profile, maildir.string(), displayName);
  if (FAILED(hr)) return Failed("cannot add the profile " + line.profile, hr);
  Report((existing ? "changed the profile " : "added the profile ") + line.profile + " for " +
         maildir.string());
  // Missing directories earn only a note: the profile is kept and the command still succeeds.
  if (!std::filesystem::is_directory(maildir / "cur", ignored) ||
      !std::filesystem::is_directory(maildir / "new", ignored)) {
    Report("note: " + maildir.string() + " is not a Maildir yet (it needs cur/ and new/)");
  }
  return 0;
}

// Settles the moves of the IMAP profile `name` that its journal holds, by a logon on it;
// how many are left, with the reason in `*why`.
std::size_t SettleMoves(const std::string& name, std::string* why) {
  // MAPILogonEx takes a pointer to writable characters, hence the copy.
  std::string profile = name;
  IMAPISession* session = nullptr;
  const HRESULT hr = MAPILogonEx(0, profile.data(), nullptr,
                                 MAPI_EXTENDED | MAPI_NO_MAIL | MAPI_NEW_SESSION, &session);
  if (SUCCEEDED(hr)) {
    session->Logoff(0, 0, 0);
    session->Release();
  } else {
    *why = MAPILogonFailureText();
    if (why->empty()) *why = HresultText(hr);
  }
  // Counted again whether or not the logon worked. After a logon that worked, moves may remain
  // while `*why` is empty, and Remove then leaves the reason out of its sentence.
  return PendingImapMoves(name);
}

// Removing the default profile leaves none, and every command that reads mail would stop: the
// one profile left becomes the default, and with several the user is told how to choose. A
// move an IMAP profile's journal holds is settled first, or the removal refused, so that no
// message is left in two mailboxes without a word (--force removes it anyway, and says so).
int Remove(const CommandLine& line) {
  // Read before the deletion, to tell afterwards whether the removed profile was the default.
  const std::optional<std::string> defaultName = GetDefaultProfile();
  std::size_t pending = PendingImapMoves(line.profile);
  std::string why;
  // With 3 moves in the journal and 2 settled by the logon, `pending` becomes 1: without --force
  // the removal stops there, and with it the last report says that one move was forgotten.
  if (pending > 0) pending = SettleMoves(line.profile, &why);
  if (pending > 0 && !line.force) {
    Report("cannot remove the profile " + line.profile + ": its journal holds " + Moves(pending) +
           " that could not be settled" + (why.empty() ? "" : " (" + why + ")") +
           "; try again when the server answers, or remove it with --force, which may leave " +
           (pending == 1 ? "that message" : "those messages") + " in two mailboxes");
    return 1;
  }
  HRESULT hr = DeleteProfile(line.profile, line.force);
  if (FAILED(hr)) return Failed("cannot remove the profile " + line.profile, hr);
  if (pending > 0) {
    Report("removed the profile " + line.profile + "; " + Moves(pending) +
           " of its journal could not be settled and " + (pending == 1 ? "was" : "were") +
           " forgotten (" + (pending == 1 ? "that message" : "those messages") +
           " may be in two mailboxes)");
  } else {
    Report("removed the profile " + line.profile);
  }
  // Another profile that is the default stays so. When there was no default at all, the code goes
  // on, and a single profile left becomes the default even though the removed one was not.
  if (defaultName && *defaultName != line.profile) return 0;
  const std::vector<std::string> left = ListProfiles();
  if (left.size() == 1) {
    hr = SetDefaultProfile(left.front());
    if (FAILED(hr)) return Failed("cannot make the profile " + left.front() + " the default", hr);
    Report("the profile " + left.front() + " is the default now, as it is the only one left");
  } else if (left.empty()) {
    Report(
        "there are no mail profiles left; `corvane profile add NAME MAILDIR` adds one and "
        "makes it the default");
  } else {
    Report("there is no default profile now; choose one with `corvane profile default NAME`");
  }
  return 0;
}

}  // namespace

// Hands the line to the function for its command and returns the exit status; a command that is
// not about profiles gives 1 without a report.
int RunProfileCommand(const CommandLine& line) {
  switch (line.command) {
    case Command::kProfileList:
      return List();
    case Command::kProfileAdd:
      return Add(line);
    case Command::kProfileRemove:
      return Remove(line);
    case Command::kProfileDefault: {
      const HRESULT hr = SetDefaultProfile(line.profile);
      if (FAILED(hr)) return Failed("cannot make the profile " + line.profile + " the default", hr);
      Report("the profile " + line.profile + " is the default");
      return 0;
    }
    default:
      return 1;
  }
}
