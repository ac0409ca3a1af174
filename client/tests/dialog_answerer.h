// Answers the modal dialogs that come up while it lives, each with the next of the answers it
// was given, and keeps what each showed: a password dialog's question, a message box's text.
// A timer looks among the top-level widgets, so it answers inside the dialog's own event loop.
// A dialog beyond the answers given is rejected, so that an unexpected one shows in Shown()
// instead of stopping the test.
#ifndef CLIENT_TESTS_DIALOG_ANSWERER_H
#define CLIENT_TESTS_DIALOG_ANSWERER_H

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "password_dialog.h"

class DialogAnswerer {
 public:
  using Answer = std::function<void(QDialog*)>;

  explicit DialogAnswerer(std::vector<Answer> answers) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(10);
  }

  const std::vector<std::string>& Shown() const { return shown_; }

  // Types `password` into a password dialog and clicks OK.
  static Answer TypePassword(const QString& password) {
    return [password](QDialog* dialog) {
      auto* asking = qobject_cast<PasswordDialog*>(dialog);
      if (asking == nullptr) return dialog->reject();
      QTest::keyClicks(asking->PasswordEdit(), password);
      Click(dialog, QDialogButtonBox::Ok);
    };
  }
  static Answer Click(QDialogButtonBox::StandardButton which) {
    return [which](QDialog* dialog) { Click(dialog, which); };
  }
  // Presses Return, which a box gives to its default button.
  static Answer PressReturn() {
    return [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); };
  }

 private:
  static void Click(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    QAbstractButton* button = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      button = box->button(static_cast<QMessageBox::StandardButton>(which));
    } else if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
      button = buttons->button(which);
    }
    if (button == nullptr) return dialog->reject();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  static std::string TextOf(QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text().toStdString();
    if (auto* question = dialog->findChild<QLabel*>(QStringLiteral("question"))) {
      return question->text().toStdString();
    }
    return dialog->windowTitle().toStdString();
  }

  void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      if (std::find(handled_.begin(), handled_.end(), dialog) != handled_.end()) continue;
      handled_.emplace_back(dialog);
      shown_.push_back(TextOf(dialog));
      if (next_ < answers_.size()) {
        answers_[next_++](dialog);
      } else {
        dialog->reject();
      }
      return;  // an answer may have changed the list
    }
  }

  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  std::vector<QPointer<QDialog>>
      handled_;  // a gone one turns null, so a new one at its address counts
  std::vector<std::string> shown_;
  QTimer timer_;
};

#endif  // CLIENT_TESTS_DIALOG_ANSWERER_H
