// libcorvane-explorer.so's entry point.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <iostream>

#include "command_events.h"
#include "connected_run.h"
#include "explorer_entry.h"
#include "explorer_window.h"
#include "platform/mapi_profiles.h"

extern "C" __attribute__((visibility("default"))) int CorvaneRunExplorer() {
  static int argc = 1;
  static char name[] = "corvane";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("corvane")));

  const CommandEvents events(std::cerr);
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) {
    QMessageBox::critical(nullptr, QStringLiteral("Corvane"),
                          QObject::tr("The mail client could not start. Run `corvane scan` in a "
                                      "terminal to see why."));
    return 1;
  }
  const std::optional<std::string> profileName = GetDefaultProfile();
  const std::optional<MapiProfile> profile = profileName ? ReadProfile(*profileName) : std::nullopt;
  ExplorerWindow window(*client, profileName.value_or(""), profile ? profile->maildir : "");
  window.show();
  const int status = QApplication::exec();
  window.Shutdown();
  return status;
}
