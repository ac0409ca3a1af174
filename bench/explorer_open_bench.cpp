// How long the explorer window takes to show the first screen of a large folder, and the memory
// it then holds. Makes a Maildir of N small messages (default 100,000) in its Inbox, opens the
// window on Qt's offscreen platform, and prints the time from the window's construction until
// its message list has its first rows laid out, and the process's peak resident memory.
//
//   QT_QPA_PLATFORM=offscreen explorer_open_bench [N]
#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "explorer_window.h"
#include "testing/mail_fixture.h"

namespace {

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long count = argc > 1 ? std::stol(argv[1]) : 100000;
  QApplication application(argc, argv);
  MailFixture mail;
  const auto inbox = mail.FolderPath("") / "new";
  for (long i = 0; i < count; ++i) {
    std::ofstream(inbox / (std::to_string(1000000000 + i) + ".bench"))
        << "From: someone@example.org\nSubject: message " << i
        << "\nDate: Wed, 16 Dec 2026 10:00:00 +0000\n\ntext\n";
  }
  const long before = PeakResidentKiB();
  MailClient client([](const std::string& why) { std::cerr << why << "\n"; });
  if (!client.Start()) return 1;
  {
    // The parts of the opening: the folder tree with its counts, and the contents table.
    const MailStore store(client.Session());
    auto mark = std::chrono::steady_clock::now();
    const auto lap = [&mark](const char* what) {
      const auto now = std::chrono::steady_clock::now();
      std::cout << what << ": " << std::chrono::duration<double, std::milli>(now - mark).count()
                << " ms\n";
      mark = now;
    };
    store.Tree();
    lap("folder tree and counts");
    ComPtr<IMAPITable> table = store.ContentsTable(store.InboxId());
    lap("contents table");
    std::cout << "peak memory with the table: " << PeakResidentKiB() / 1024 << " MiB\n";
  }
  const auto start = std::chrono::steady_clock::now();
  ExplorerWindow window(client, "Bench", "");
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QCoreApplication::processEvents();
  const auto shown = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(shown - start).count();
  std::cout << count << " messages: first screen in " << ms << " ms, "
            << window.MessageModel()->RowsRead() << " rows read; peak memory "
            << PeakResidentKiB() / 1024 << " MiB (" << before / 1024 << " MiB before the window)\n";
  window.Shutdown();
  return 0;
}
