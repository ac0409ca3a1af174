// DialogPasswordPrompt: while it lives, the log-ins of this process ask the user in dialogs,
// from whichever thread they run on.
//
// Made on the GUI thread once the QApplication is there, it is the process's password prompt
// (credentials::SetPasswordPrompt) until StopAsking or its end, which put back the prompt that
// was there before it. A password is asked in a PasswordDialog, a question in a Yes/No box whose
// default is No, and a line is told in a message box; each is modal, over the active window.
// The questions come in their terminal form: the trailing space, and an answer hint such as
// "[y/N]" that the buttons stand for, are dropped.
//
// A log-in on another thread (the Inbox watcher's reconnection) waits while its question is
// asked on the GUI thread. StopAsking answers every waiting question with nothing and closes
// the dialog showing one, so that the GUI thread may then wait for such a thread to end; it
// must come before that wait, as the GUI thread cannot show a dialog while it waits.
#ifndef CLIENT_EXPLORER_DIALOG_PASSWORD_PROMPT_H
#define CLIENT_EXPLORER_DIALOG_PASSWORD_PROMPT_H

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/credentials/password_prompt.h"

class QDialog;

class DialogPasswordPrompt final : public QObject, public credentials::PasswordPrompt {
  Q_OBJECT

 public:
  DialogPasswordPrompt();
  ~DialogPasswordPrompt() override;
  DialogPasswordPrompt(const DialogPasswordPrompt&) = delete;
  DialogPasswordPrompt& operator=(const DialogPasswordPrompt&) = delete;

  // From now on nobody is asked, and the prompt from before is the process's again. On the
  // GUI thread; idempotent.
  void StopAsking();

  bool CanAsk() override;
  std::optional<std::string> AskPassword(const std::string& question) override;
  bool Confirm(const std::string& question) override;
  void Tell(const std::string& line) override;

 private:
  struct Shared;

  // What `ask` answers, run on the GUI thread (at once when called there, else queued to it
  // while the calling thread waits); `unanswered` once StopAsking came.
  template <typename Answer>
  Answer OnGuiThread(std::function<Answer()> ask, Answer unanswered);
  // Runs `dialog` modally; false when it was closed under it. Until it ends it is the one
  // StopAsking closes.
  bool Run(QDialog* dialog);

  std::shared_ptr<Shared> shared_;  // with the threads waiting for an answer
  credentials::PasswordPrompt* previous_;
  QPointer<QDialog> open_;
};

#endif  // CLIENT_EXPLORER_DIALOG_PASSWORD_PROMPT_H
