// What a command that connects the add-in needs in place, made on the first run so that
// `corvane scan` works at once:
//   - a default mail profile: when there is none (or it names no profile), a profile
//     "Default" for $MAILDIR, else ~/Maildir, which must be a Maildir (cur/ and new/), is
//     made (an existing "Default" is kept as it is) and becomes the default;
//   - the Corvane add-in registered: when its class or its entry in the client's add-in list
//     is missing, it is registered from the library beside the program, unless the user
//     unregistered it (unregistered_addins.h): then that is the error;
//   - the spam folder: when the add-in's settings have no "Spam Folder" yet, the folder that
//     the user's other mail programs keep spam in (common_spam_folder.h), if the mailbox has
//     one, becomes it; otherwise the add-in makes its own default when it connects.
#ifndef CLIENT_COMMANDS_FIRST_RUN_H
#define CLIENT_COMMANDS_FIRST_RUN_H

#include <functional>
#include <optional>
#include <string>

#include "addin_settings.h"

// Makes what is missing, telling `note` one sentence per thing made. False, with `*error` a
// sentence saying what to do, when something cannot be made, or when the registry cannot be
// read (then `*error` ends with the registry's own reason).
bool PrepareFirstRun(const std::function<void(const std::string&)>& note, std::string* error);

// When $MAILDIR names another Maildir than the default profile opens: the sentence that says
// so, naming both, and how to switch. Nothing when it is unset, names the same Maildir, or
// there is no default profile yet (the first run makes one for $MAILDIR).
std::optional<std::string> MaildirVariableWarning();

// Whether nothing has been trained yet: the training data file is set and does not exist.
bool NeedsFirstTraining(const AddinSettings& settings);
// What to do first, naming the spam folder: put some spam in it, then `corvane train`; for a
// spam folder that other mail programs use, check that it holds spam only.
std::string FirstTrainingHint(const AddinSettings& settings);

#endif  // CLIENT_COMMANDS_FIRST_RUN_H
