#include <iostream>
#include <optional>

#include "addin_settings.h"
#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "folder_counts.h"
#include "summaries.h"

int RunScan() {
  const std::unique_ptr<MailClient> client = ConnectMailClient();
  if (!client) return 1;
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(*client, kScanButton);
  if (!button) return 1;
  if (TakeQuitRequest()) {
    Report("asked to quit before the scan began; nothing was scanned");
    return 0;
  }

  // The settings as the add-in's connection left them (it writes its defaults).
  const std::optional<std::string> spamPath = ReadAddinSettings().spamFolder;
  std::optional<FolderCount> inbox;
  std::optional<FolderCount> spamBefore;
  std::optional<FolderCount> spamAfter;
  {
    const FolderCounter counter(client->Session());
    inbox = counter.Inbox();
    if (spamPath) spamBefore = counter.Folder(*spamPath);
    button->Click();
    if (spamPath) spamAfter = counter.Folder(*spamPath);
  }
  const bool quit = TakeQuitRequest();
  client->Stop();

  std::cout.flush();
  std::cerr << ScanSummary(inbox, spamPath, spamBefore, spamAfter) << std::endl;
  if (quit) Report("asked to quit during the scan; stopped after it");
  return 0;
}
