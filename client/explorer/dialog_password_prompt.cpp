/*
 * Carries questions from the asking thread to the GUI thread and the answers back. AskPassword,
 * Confirm and Tell each hand a callable that shows one dialog to OnGuiThread, which runs it
 * directly or queues it and waits on the shared condition variable. Run notes the open dialog in
 * open_, where StopAsking finds it to close it. One mutex guards the stopped flag and the pending
 * answers; after a stop, waiters without an answer return their unanswered value.
 */
#include "dialog_password_prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "password_dialog.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

// A question as a dialog shows it: without the trailing space the terminal's cursor needs, nor
// the hint of the answers ("[y/N]") that the dialog's buttons give.
QString QuestionText(const std::string& question) {
  QString text = Text(question);
  const qsizetype hint = text.lastIndexOf(QLatin1Char('['));
  // The hint goes only if the text ends in a bracket with a slash inside: "Delete it? [y/N]"
  // becomes "Delete it?", while "Open [old]" stays whole. With hint at 0 the text is nothing but
  // the bracket and is kept, so the dialog is never left blank.
  if (hint > 0 && text.endsWith(QLatin1Char(']')) && text.indexOf(QLatin1Char('/'), hint) > 0) {
    text = text.left(hint).trimmed();
  }
  return text;
}

void Wipe(std::string& secret) { std::fill(secret.begin(), secret.end(), '\0'); }

}  // namespace

struct DialogPasswordPrompt::Shared {
  std::mutex mutex;
  std::condition_variable answered;  // a queued question's answer came, or StopAsking
  bool stopped = false;
};

DialogPasswordPrompt::DialogPasswordPrompt()
    : shared_(std::make_shared<Shared>()), previous_(&credentials::CurrentPasswordPrompt()) {
  credentials::SetPasswordPrompt(this);
}

DialogPasswordPrompt::~DialogPasswordPrompt() { StopAsking(); }

void DialogPasswordPrompt::StopAsking() {
  {
    std::lock_guard lock(shared_->mutex);
    // A later call ends here, so previous_ is put back once and cannot replace a prompt set since.
    if (shared_->stopped) return;
    shared_->stopped = true;
  }
  shared_->answered.notify_all();
  credentials::SetPasswordPrompt(previous_);
  if (open_) open_->reject();
}

bool DialogPasswordPrompt::CanAsk() {
  std::lock_guard lock(shared_->mutex);
  return !shared_->stopped;
}

template <typename Answer>
Answer DialogPasswordPrompt::OnGuiThread(std::function<Answer()> ask, Answer unanswered) {
  if (!CanAsk()) return unanswered;
  // Queueing from the GUI thread itself would deadlock: it would wait for a callable that only its
  // own event loop can run.
  if (QThread::currentThread() == thread()) return ask();
  // The answer lives as long as one of the two sides needs it: the asking thread stops
  // waiting at StopAsking, while the dialog may still be closing.
  struct Pending {
    std::optional<Answer> answer;
  };
  const auto pending = std::make_shared<Pending>();
  const std::shared_ptr<Shared> shared = shared_;
  QMetaObject::invokeMethod(
      this,
      [shared, pending, ask = std::move(ask), unanswered] {
        Answer answer = unanswered;
        bool stopped = false;
        {
          // A stop may come between queueing and running, and then no dialog opens. The lock is
          // let go before ask(), which blocks in the dialog's loop: StopAsking runs on this same
          // thread and needs the mutex to close that dialog.
          std::lock_guard lock(shared->mutex);
          stopped = shared->stopped;
        }
        if (!stopped) answer = ask();
        std::lock_guard lock(shared->mutex);
        pending->answer = std::move(answer);
        shared->answered.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(shared->mutex);
  shared->answered.wait(lock, [&] { return pending->answer.has_value() || shared->stopped; });
  return pending->answer ? std::move(*pending->answer) : unanswered;
}

bool DialogPasswordPrompt::Run(QDialog* dialog) {
  // The window it is over may take it along when it goes.
  const QPointer<QDialog> alive(dialog);
  open_ = dialog;
  dialog->exec();
  return !alive.isNull();
}

std::optional<std::string> DialogPasswordPrompt::AskPassword(const std::string& question) {
  const QString text = QuestionText(question);
  return OnGuiThread<std::optional<std::string>>(
      [this, text]() -> std::optional<std::string> {
        auto* dialog = new PasswordDialog(text, QApplication::activeWindow());
        if (!Run(dialog)) return std::nullopt;
        // Ownership is taken only after Run returned true; on false the dialog has already been
        // deleted with its parent, and touching it would be a use after free.
        const std::unique_ptr<PasswordDialog> done(dialog);
        std::string password = dialog->TakePassword();
        if (dialog->result() != QDialog::Accepted || password.empty()) {
          Wipe(password);
          return std::nullopt;
        }
        return password;
      },
      std::nullopt);
}

bool DialogPasswordPrompt::Confirm(const std::string& question) {
  const QString text = QuestionText(question);
  return OnGuiThread<bool>(
      [this, text] {
        auto* box =
            new QMessageBox(QMessageBox::Question, tr("Corvane"), text,
                            QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        if (!Run(box)) return false;
        const std::unique_ptr<QMessageBox> done(box);
        return box->clickedButton() == box->button(QMessageBox::Yes);
      },
      false);
}

void DialogPasswordPrompt::Tell(const std::string& line) {
  const QString text = Text(line);
  OnGuiThread<bool>(
      [this, text] {
        auto* box = new QMessageBox(QMessageBox::Information, tr("Corvane"), text, QMessageBox::Ok,
                                    QApplication::activeWindow());
        if (Run(box)) delete box;
        return true;
      },
      false);
}
