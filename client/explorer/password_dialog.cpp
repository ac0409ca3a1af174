/*
 * Builds a modal password prompt whose OK button follows whether the line edit has text, and hands
 * the typed text over once as UTF-8.
 */
#include "password_dialog.h"

#include <QByteArray>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(const QString& question, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Corvane"));
  setModal(true);
  auto* label = new QLabel(question);
  label->setObjectName(QStringLiteral("question"));
  edit_ = new QLineEdit;
  edit_->setObjectName(QStringLiteral("password"));
  edit_->setEchoMode(QLineEdit::Password);
  label->setBuddy(edit_);
  // Wide enough for a long passphrase to be typed without the line scrolling at once.
  edit_->setMinimumWidth(30 * edit_->fontMetrics().averageCharWidth());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // textChanged fires only on a change, so the initially empty edit needs OK disabled here.
  ok->setEnabled(false);
  connect(edit_, &QLineEdit::textChanged, ok,
          [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The label, edit and buttons were created without parents; adding them to this dialog's layout
  // makes the dialog own and delete them.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string PasswordDialog::TakePassword() {
  QByteArray utf8 = edit_->text().toUtf8();
  std::string password(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  // Must follow the copy into `password`, which has its own storage and survives the overwrite.
  utf8.fill('\0');
  // Also emits textChanged, which disables OK again; a second call returns an empty string.
  edit_->clear();
  return password;
}
