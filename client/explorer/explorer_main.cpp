// libcorvane-explorer.so's entry point.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <iostream>

#include "command_events.h"
#include "connected_run.h"
#include "dialog_password_prompt.h"
#include "explorer_entry.h"
#include "explorer_window.h"
#include "password_dialog.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "platform/message_queue.h"
#include "platform/window_backend.h"

extern "C" __attribute__((visibility("default"))) int CorvaneRunExplorer() {
  static int argc = 1;
  static char name[] = "corvane";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("corvane")));
  // The toolkit's desktop back end, loaded now, shares this application and makes Qt's event
  // loop the wait of the toolkit's message queue; the add-in's dialogs are Qt windows then.
  ChooseWindowBackend(WindowBackend::kDesktop);
  // Loaded now, before the window is made: the back end gives the application its font and
  // style (CORVANE_FONT_SIZE, icons and arrows that grow with the font).
  const bool desktop = CurrentWindowBackend() == WindowBackend::kDesktop;

  // The explorer's window as the toolkit knows it: the owner of the add-ins' dialogs, which
  // disable it while they are modal.
  const HWND explorerWindow =
      CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  const CommandEvents events(std::cerr);
  // An IMAP account's password, when no command gives it and no keyring keeps it, is asked in
  // a dialog from the first log-in on, which is the mail client's start.
  DialogPasswordPrompt passwordPrompt;
  // A setting the add-in cannot use leaves it connected for its options button to mend.
  const std::unique_ptr<MailClient> client =
      ConnectMailClient(events, explorerWindow, UnusableSetting::kLeftToTheOptions);
  if (!client) {
    // An IMAP account says why in a line of its own (a password not given, a certificate).
    const std::string why = MAPILogonFailureText();
    QMessageBox::critical(
        nullptr, QStringLiteral("Corvane"),
        why.empty() ? QObject::tr("The mail client could not start. Run `corvane scan` in a "
                                  "terminal to see why.")
                    : QString::fromStdString(why));
    return 1;
  }
  const std::optional<std::string> profileName = GetDefaultProfile();
  const std::optional<MapiProfile> profile = profileName ? ReadProfile(*profileName) : std::nullopt;
  ExplorerWindow window(*client, profile);
  window.AskPasswordsThrough(&passwordPrompt);
  window.FollowToolkitWindow(explorerWindow);
  window.show();
  // For the README's pictures (scripts/screenshots.sh): the window as first shown, saved as a
  // PNG file, and closed. CORVANE_EXPLORER_PICTURE_SHOWS asks for more before the picture:
  // "date" sorts by Date (newest first), "message" opens the first message, "raw" shows it as
  // stored, in any combination ("date,message"); "password" draws the password dialog alone,
  // as an IMAP account's log-in shows it, in place of the window.
  if (const char* picture = std::getenv("CORVANE_EXPLORER_PICTURE"); picture != nullptr) {
    const QString path = QString::fromLocal8Bit(picture);
    const QStringList shows = QString::fromLocal8Bit(std::getenv("CORVANE_EXPLORER_PICTURE_SHOWS"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QTimer::singleShot(500, &window, [&window, path, shows] {
      if (shows.contains(QStringLiteral("password"))) {
        auto* dialog =
            new PasswordDialog(QStringLiteral("Password for ann@imap.example.org:"), &window);
        dialog->PasswordEdit()->setText(QStringLiteral("typed, not shown"));
        dialog->show();
        QTimer::singleShot(200, &window, [&window, dialog, path] {
          if (!dialog->grab().save(path, "PNG")) std::cerr << "corvane: cannot write the picture\n";
          dialog->close();
          window.close();
        });
        return;
      }
      if (shows.contains(QStringLiteral("date"))) {
        window.Messages()->sortByColumn(MessageListModel::kDate, Qt::DescendingOrder);
      }
      if (shows.contains(QStringLiteral("raw"))) {
        if (auto* raw = window.findChild<QAction*>(QStringLiteral("showRawMessage")))
          raw->trigger();
      }
      if (shows.contains(QStringLiteral("message")) && window.MessageModel()->rowCount() > 0) {
        window.Messages()->setCurrentIndex(window.MessageModel()->index(0, 0));
      }
      QTimer::singleShot(200, &window, [&window, path] {
        if (!window.grab().save(path, "PNG")) std::cerr << "corvane: cannot write the picture\n";
        window.close();
      });
    });
  }
  if (!desktop) {
    // The add-in's windows fall back on the console; Qt's loop runs the window.
    const int status = QApplication::exec();
    window.Shutdown();
    return status;
  }
  // One loop for the window and the add-in's windows: the toolkit's, which waits in Qt's.
  window.UseToolkitMessageLoop();
  MSG message{};
  BOOL got = 0;
  while ((got = GetMessage(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  window.Shutdown();
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}
