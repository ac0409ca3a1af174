// ExplorerWindow: the mail client's explorer, a small mail client around the add-ins, on the
// default profile's store (a Maildir or an IMAP account alike).
//
// Left the store's folder tree, in the middle the selected folder's messages, below them the
// selected message as a mail client shows it (From, To, Cc, Date, Subject and the body's text;
// "Show raw message" shows it as stored instead). The command bars that the
// add-ins put on the explorer are shown as tool bars whose buttons fire Click into the add-in;
// NewMail fires when mail arrives in the Inbox, told by the watcher the watch command uses
// (new_mail_watcher.h: inotify with its coalescing on a Maildir, IDLE on a connection and a
// thread of its own on IMAP, so that the window's loop never waits on the server for it), and
// the lists follow changes that other programs make: to the Maildir's directories, or to the
// IMAP Inbox as the server tells of them.
//
// Everything done to mail goes through the store (MailStore): opening a message marks it
// read, and Mark read / unread, Move to..., drag and drop onto the tree, Delete (to "Trash",
// made when missing), Mark as spam (the add-in's spam folder) and Not spam (to the Inbox) act
// on every selected message. After Mark as spam or Not spam the window trains again, as the
// Train button does, once the add-in's "Retrain Delay" has passed without another such mark,
// and tells it in the status bar; the next scan scores with that training.
//
// Every view follows a change at once: a message that moved away leaves the preview, and the
// status bar's counts are the tree's. The shortcuts are the desktop's standard keys for what
// they stand for (Quit Ctrl+Q, Close Ctrl+W, Refresh F5, Delete), and the mail programs' own
// for the rest (Ctrl+K read, Ctrl+Shift+K unread, Ctrl+J spam, Ctrl+U the raw message).
//
// The window does not own the mail client; closing it (Close or Quit) shuts the add-ins down
// (MailClient::Stop: OnBeginShutdown, OnDisconnection, release, unload) and then takes away
// the temporary bars.
#ifndef CLIENT_EXPLORER_EXPLORER_WINDOW_H
#define CLIENT_EXPLORER_EXPLORER_WINDOW_H

#include <QMainWindow>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folder_tree.h"
#include "mail_client.h"
#include "mail_store.h"
#include "message_list_model.h"
#include "platform/mapi_profiles.h"

class DialogPasswordPrompt;
class MailWatcher;
class QAction;
class QFileSystemWatcher;
class QLabel;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeView;
class CommandBarObject;

class ExplorerWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // `client` has been started on `profile`, the default profile, which names the window and
  // whose store is watched for new mail and for changes (nothing: a window on no profile,
  // watching nothing).
  ExplorerWindow(MailClient& client, std::optional<MapiProfile> profile, QWidget* parent = nullptr);
  ~ExplorerWindow() override;

  // The parts, for tests.
  FolderTree* Folders() const { return tree_; }
  QTreeView* Messages() const { return list_; }
  MessageListModel* MessageModel() const { return model_; }
  QTextEdit* Preview() const { return preview_; }
  // The status bar's text of the shown folder's counts.
  QString FolderCountsText() const;
  // The status bar's text of the last scan or training.
  QString LastActionText() const;
  // The tool bar showing the command bar `name`, or null.
  QToolBar* CommandBarToolBar(const std::string& name) const;
  long NewMailEvents() const { return newMailEvents_; }

  // Shows the folder `entryId` (the Inbox when empty or not found).
  void SelectFolder(const std::string& entryId);
  // Reads the folders and the shown folder again, keeping the selection where it can.
  void Refresh();
  // Reads the Inbox's counts again, and its messages when it is shown: what a change of an
  // IMAP Inbox asks for, without a look at every folder of the account.
  void RefreshInbox();
  // Shows the command bars of the explorer: new and newly visible ones are added, gone or
  // hidden ones removed.
  void SyncCommandBars();

  // What the actions do to the selected messages.
  void MarkSelected(bool read);
  void MoveSelectedTo(const std::string& folderId);
  void DeleteSelected();
  void MarkSelectedAsSpam();
  void MarkSelectedNotSpam();
  // Fires NewMail into the add-ins and tells in the status bar what the scan moved.
  void FireNewMail();

  // For a program whose loop is the toolkit's message loop (GetMessage, which waits in Qt's
  // event loop once the toolkit's desktop back end is loaded): the window stops looking at the
  // toolkit's queue from a timer of its own, as the loop does it, and closing it posts a quit
  // request to end the loop. Without it, the window pumps the queue from Qt's loop.
  void UseToolkitMessageLoop();

  // The toolkit window that stands for this one (the explorer's window as the add-ins see it,
  // the owner of their dialogs): while the toolkit has it disabled (a modal dialog of an add-in
  // runs), this window is disabled too.
  void FollowToolkitWindow(HWND window);

  // The log-ins' password prompt while the window is open, made before the mail client logged
  // in (a log-in of the Inbox watcher's thread asks through it too): closing the window stops
  // it asking, before the watcher's thread is waited for, and puts back the prompt from before.
  void AskPasswordsThrough(DialogPasswordPrompt* prompt) { passwordPrompt_ = prompt; }

  // Shuts the add-ins down and takes the temporary bars away; closing does it. Idempotent.
  void Shutdown();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct BarView;

  void BuildActions();
  void ShowFolderOf(QTreeWidgetItem* item);
  void ShowCurrentMessage();
  void ClearPreview();
  // The status bar's counts from the tree's item of the shown folder.
  void ShowFolderCounts();
  // The result of a scan or a training in the status bar; it replaces any older status text.
  void ShowLastAction(const QString& text);
  void MoveMessages(const std::string& fromId, const std::vector<std::string>& ids,
                    const std::string& toId, const QString& what);
  std::vector<std::string> SelectedIds() const;
  void Reselect(const std::vector<std::string>& ids, const std::string& current);
  // Reads the shown folder's messages again, keeping the selection where it can.
  void ReloadMessages();
  // Whether the click ran: a scan or a training does not while another runs in this process.
  bool ClickButton(class CommandBarButtonObject* button);
  // The retraining after the user's marks: (re)started by each mark, run when it times out.
  void ScheduleRetraining();
  void Retrain();
  // The spam folder the add-in is set to, as a folder path; nothing when none is set.
  std::optional<std::string> SpamFolderPath() const;
  long SpamCount() const;
  // Starts the Inbox watcher and the watch of changes of the profile's store.
  void WatchStore(const MapiProfile& profile);
  void WatchMaildir();
  // Directory changes that the window's own actions and refreshes have shown already come in
  // just after them; reading a large folder again for those would stall the window, so those
  // that come within the refresh delay are let go.
  void NoteOwnChange();
  // A change of a Maildir's directory, and one of an IMAP Inbox, that may not be shown yet.
  void OnStoreChanged();
  void OnInboxChanged();
  void PumpToolkitQueue();

  MailClient& client_;
  const std::string maildir_;  // a Maildir profile's, whose directories are watched; else empty
  MailStore store_;
  FolderTree* tree_ = nullptr;
  QTreeView* list_ = nullptr;
  MessageListModel* model_ = nullptr;
  QTextEdit* preview_ = nullptr;
  QLabel* lastAction_ = nullptr;
  QLabel* folderCounts_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  QTimer* inboxRefreshTimer_ = nullptr;
  QTimer* pumpTimer_ = nullptr;
  QTimer* retrainTimer_ = nullptr;
  QFileSystemWatcher* changes_ = nullptr;
  std::unique_ptr<MailWatcher> inboxWatcher_;
  std::vector<std::unique_ptr<BarView>> bars_;
  std::string shownMessage_;
  QAction* showRaw_ = nullptr;  // checked: the preview shows the message as it is stored
  long newMailEvents_ = 0;
  bool newMailWaiting_ = false;  // NewMail came during a training, to fire after it
  bool shutDown_ = false;
  bool quitOnClose_ = false;
  HWND toolkitWindow_ = nullptr;
  DialogPasswordPrompt* passwordPrompt_ = nullptr;
  qint64 ownChangeUntilMs_ = 0;  // QDateTime::currentMSecsSinceEpoch() scale
};

#endif  // CLIENT_EXPLORER_EXPLORER_WINDOW_H
