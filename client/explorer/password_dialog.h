// PasswordDialog: asks for an account's password, which is typed without being shown.
//
// The question (the account named in it) above a line edit in password echo mode, then OK and
// Cancel; OK is enabled once something is typed. The typed text stays in the line edit alone
// until TakePassword takes it out.
#ifndef CLIENT_EXPLORER_PASSWORD_DIALOG_H
#define CLIENT_EXPLORER_PASSWORD_DIALOG_H

#include <QDialog>
#include <string>

class QLineEdit;

class PasswordDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit PasswordDialog(const QString& question, QWidget* parent = nullptr);

  QLineEdit* PasswordEdit() const { return edit_; }
  // What was typed, as UTF-8; the line edit is emptied, so that the dialog keeps nothing of it.
  std::string TakePassword();

 private:
  QLineEdit* edit_ = nullptr;
};

#endif  // CLIENT_EXPLORER_PASSWORD_DIALOG_H
