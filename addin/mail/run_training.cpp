#include "run_training.h"

#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "event_report.h"
#include "message_text.h"
#include "platform/com_ptr.h"
#include "platform/toolkit.h"
#include "read_ahead.h"
#include "resources.h"
#include "storewick_binding.h"
#include "wait_cursor.h"

namespace {

// A folder's contents table with PR_ENTRYID as its only column, and its row count (0 when it
// could not be had); `*failure` is the failure of getting the table, if any.
ComPtr<IMAPITable> OpenContents(IMAPIFolder* folder, ULONG* total, HRESULT* failure) {
  ComPtr<IMAPITable> table;
  *failure = folder->GetContentsTable(0, table.Put());
  if (FAILED(*failure)) return nullptr;
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  table->SetColumns(AsPropTagArray(columns), 0);
  ULONG rows = 0;
  if (SUCCEEDED(table->GetRowCount(0, &rows))) *total += rows;
  return table;
}

// The entry identifier of `object`, or "" when it has none.
std::string FolderEntryId(IMAPIProp* object) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(object, PR_ENTRYID, &value))) return std::string();
  std::string id(reinterpret_cast<const char*>(value->Value.bin.lpb), value->Value.bin.cb);
  MAPIFreeBuffer(value);
  return id;
}

// The entry identifier of the folder that receives incoming mail, or "".
std::string InboxEntryId(IMsgStore* store) {
  ULONG size = 0;
  LPENTRYID id = nullptr;
  if (FAILED(store->GetReceiveFolder(nullptr, 0, &size, &id, nullptr)) || id == nullptr) {
    return std::string();
  }
  std::string bytes(reinterpret_cast<const char*>(id), size);
  MAPIFreeBuffer(id);
  return bytes;
}

// Whether the store takes the two identifiers for the same folder.
bool SameFolder(IMsgStore* store, std::string a, std::string b) {
  if (a.empty() || b.empty()) return false;
  ULONG same = 0;
  return SUCCEEDED(store->CompareEntryIDs(
             static_cast<ULONG>(a.size()), reinterpret_cast<LPENTRYID>(a.data()),
             static_cast<ULONG>(b.size()), reinterpret_cast<LPENTRYID>(b.data()), 0, &same)) &&
         same != 0;
}

// Leaves the unread messages out of an Inbox's contents table, which nobody has judged yet:
// they may be spam not yet scanned. `*counted` gets the messages kept; the result is how many
// were left out. `*failure` is the restriction's failure, if any.
ULONG KeepReadMessagesOnly(IMAPITable* table, ULONG* counted, HRESULT* failure) {
  SRestriction read{};
  read.rt = RES_BITMASK;
  read.res.resBitMask = SBitMaskRestriction{BMR_NEZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  ULONG all = *counted;
  ULONG kept = 0;
  *failure = S_OK;
  if (FAILED(table->GetRowCount(0, &all)) || FAILED(*failure = table->Restrict(&read, 0)) ||
      FAILED(table->GetRowCount(0, &kept))) {
    return 0;  // the table as it is, counted as it was
  }
  *counted = kept;
  return all > kept ? all - kept : 0;
}

// One nonspam folder as the counting pass found it.
struct NonSpamTable {
  std::string path;
  ComPtr<IMAPITable> table;
  ULONG leftOut = 0;  // unread messages of the Inbox left out
};

// The messages of one side: as the counting pass found them, and as many as could be read.
struct SideCount {
  ULONG counted = 0;
  ULONG read = 0;
  ULONG leftOut = 0;  // unread messages of the Inbox, not counted
};

// "12 unread messages in Mailbox/Inbox left out (nobody has judged them yet)".
std::string LeftOutText(ULONG leftOut, const std::string& path) {
  return std::to_string(leftOut) + (leftOut == 1 ? " unread message in " : " unread messages in ") +
         path + " left out (nobody has judged them yet)";
}

// What keeps one side from training, or "" when nothing does: no message counted, or, once
// the side has been read, none read. `where` names its folders.
std::string SideFault(const SideCount& side, bool afterReading, const std::string& where,
                      bool plural) {
  if (side.counted == 0 && side.leftOut > 0) {
    return where + (plural ? " hold" : " holds") + " no read messages (its " +
           std::to_string(side.leftOut) + " unread ones are left out until they are judged)";
  }
  if (side.counted == 0) return where + (plural ? " hold" : " holds") + " no messages";
  if (afterReading && side.read == 0) {
    return "none of the " + std::to_string(side.counted) + " messages in " + where +
           " could be read";
  }
  return std::string();
}

// The refusal of a training run with these counts, or "" when it may train.
std::string TrainingRefusal(const SideCount& nonSpam, const SideCount& spam, bool afterReading,
                            const std::list<std::string>& nonSpamFolders,
                            const std::string& spamFolder) {
  std::string nonSpamWhere =
      nonSpamFolders.size() == 1 ? "the nonspam folder " : "the nonspam folders ";
  for (auto folder = nonSpamFolders.begin(); folder != nonSpamFolders.end(); ++folder) {
    nonSpamWhere += (folder == nonSpamFolders.begin() ? "\"" : ", \"") + *folder + "\"";
  }
  const std::string spamWhere = "the spam folder \"" + spamFolder + "\"";

  std::string faults;
  std::string remedies;
  const auto add = [](std::string& list, const std::string& item, const char* separator) {
    list += (list.empty() ? "" : separator) + item;
  };
  if (nonSpamFolders.empty()) {
    add(faults, "no nonspam folder is set", "; ");
    add(remedies, "choose a nonspam folder in the options", " and ");
  } else if (const std::string fault =
                 SideFault(nonSpam, afterReading, nonSpamWhere, nonSpamFolders.size() > 1);
             !fault.empty()) {
    add(faults, fault, "; ");
    add(remedies, "put some mail that is not spam in " + nonSpamWhere, " and ");
  }
  if (const std::string fault = SideFault(spam, afterReading, spamWhere, false); !fault.empty()) {
    add(faults, fault, "; ");
    add(remedies, "put some spam in " + spamWhere, " and ");
  }
  if (faults.empty()) return std::string();
  return "Nothing was trained: " + faults + ". To train, " + remedies +
         ", then train again. The previous training is kept.";
}

}  // namespace

void RunTraining(IMsgStore* store, const settings::Values& settings, Quastor& filter,
                 HeldTraining& held, TrainingProgress& progress) {
  const std::string productName = LoadResourceString(IDS_PROJNAME).value_or("");
  const std::string trainingCaption = productName + " Training";
  // A run that trains nothing says so to the event log, for a host without windows, and in a
  // box; the record comes first, so that a host that prints both where the box would show can
  // tell the box repeats it.
  const auto refuse = [&](const std::string& why) {
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventTrainingRefused, why);
    MessageBox(nullptr, why.c_str(), trainingCaption.c_str(), MB_OK | MB_ICONERROR);
  };
  // A store out of reach (an IMAP server that stopped answering) stops the run: a training
  // of the messages read so far would not be the folders' training. `unreachable` keeps the
  // store's sentence, told once, when the run is over.
  std::string unreachable;
  const auto storeUnreachable = [&](HRESULT result, IMAPIProp* failing) {
    if (!StoreUnreachable(result)) return false;
    if (unreachable.empty()) unreachable = FailureText(failing, result);
    return true;
  };
  const auto tellUnreachable = [&] {
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventStoreUnreachable, unreachable);
    MessageBox(nullptr, unreachable.c_str(), trainingCaption.c_str(), MB_OK | MB_ICONERROR);
  };

  std::string refusal;
  {
    const WaitCursor wait;  // up to the refusal after reading, but over the early ones

    // Counting pass: every nonspam folder's table, then the spam folder's.
    SideCount nonSpamCount;
    SideCount spamCount;
    std::vector<NonSpamTable> nonSpamTables;
    std::vector<std::string> nonSpamIds;
    const std::string inboxId = InboxEntryId(store);
    for (const std::string& path : settings.nonSpamFolders) {
      ComPtr<IMAPIFolder> folder;
      if (const HRESULT opened = storewick::OpenFolder(store, path, folder.Put()); FAILED(opened)) {
        if (storeUnreachable(opened, store)) {
          tellUnreachable();
        } else {
          MessageBox(nullptr, "Failed to open non spam folder", trainingCaption.c_str(),
                     MB_OK | MB_ICONERROR);
        }
        return;
      }
      nonSpamIds.push_back(FolderEntryId(folder.Get()));
      NonSpamTable counted{path, nullptr, 0};
      ULONG rows = 0;
      HRESULT failure = S_OK;
      counted.table = OpenContents(folder.Get(), &rows, &failure);
      if (counted.table && SameFolder(store, nonSpamIds.back(), inboxId)) {
        counted.leftOut = KeepReadMessagesOnly(counted.table.Get(), &rows, &failure);
        nonSpamCount.leftOut += counted.leftOut;
      }
      if (storeUnreachable(failure, folder.Get())) {
        tellUnreachable();
        return;
      }
      nonSpamCount.counted += rows;
      nonSpamTables.push_back(std::move(counted));
    }
    ComPtr<IMAPIFolder> spamFolder;
    if (const HRESULT opened = storewick::OpenFolder(store, settings.spamFolder, spamFolder.Put());
        FAILED(opened)) {
      if (storeUnreachable(opened, store)) {
        tellUnreachable();
        return;
      }
      // No box here, as ever; the event log still hears of it.
      ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventTrainingRefused,
                       "Nothing was trained: the spam folder \"" + settings.spamFolder +
                           "\" cannot be opened. The previous training is kept.");
      return;
    }
    HRESULT spamFailure = S_OK;
    ComPtr<IMAPITable> spamTable = OpenContents(spamFolder.Get(), &spamCount.counted, &spamFailure);
    if (storeUnreachable(spamFailure, spamFolder.Get())) {
      tellUnreachable();
      return;
    }
    // Every spam would be trained as both: the filter would learn nothing from it.
    const std::string spamId = FolderEntryId(spamFolder.Get());
    for (const std::string& id : nonSpamIds) {
      if (SameFolder(store, id, spamId)) {
        refuse("Nothing was trained: the spam folder \"" + settings.spamFolder +
               "\" is also one of the nonspam folders. To train, remove it from the nonspam "
               "folders in the options, then train again. The previous training is kept.");
        return;
      }
    }
    // Training with a side of no messages makes every token look like the other side's: the
    // next scan would move all mail, or none.
    if (const std::string why = TrainingRefusal(nonSpamCount, spamCount, false,
                                                settings.nonSpamFolders, settings.spamFolder);
        !why.empty()) {
      refuse(why);
      return;
    }
    const ULONG total = nonSpamCount.counted + spamCount.counted;
    std::string leftOutStatus;  // for the progress dialog
    for (const NonSpamTable& folder : nonSpamTables) {
      if (folder.leftOut == 0) continue;
      ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventUnreadLeftOut,
                       LeftOutText(folder.leftOut, folder.path));
      leftOutStatus = " (" + std::to_string(nonSpamCount.leftOut) +
                      " unread in the Inbox left out: not judged yet)";
    }

    progress.Begin(total);
    // Reads one table, training on every message; false once cancelled.
    const auto readTable = [&](IMAPITable* table, const std::string& path, bool nonSpam,
                               bool testBeforeRead) {
      if (table == nullptr) return true;
      const auto beforeBatch = [&] { return !(testBeforeRead && progress.Cancelled()); };
      const auto train = [&](const SRow&, MessageText read) {
        if (read.reading == MessageReading::kUnreachable) {
          if (unreachable.empty()) unreachable = read.failure;
          return false;
        }
        if (read.reading == MessageReading::kRead) {
          std::stringstream text(std::move(read.text));
          ++(nonSpam ? nonSpamCount : spamCount).read;
          if (nonSpam) {
            filter.AddNonSpam(text);
          } else {
            filter.AddSpam(text);
          }
        } else {
          if (read.reading == MessageReading::kUnreadable) {
            ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventMessageUnreadable,
                             "A message in " + path +
                                 " could not be read, so it was not trained: " + read.failure);
          }
          if (nonSpam) {
            const std::string caption = productName + " Training - non spam";
            MessageBox(nullptr, "Failed to open message entry", caption.c_str(),
                       MB_OK | MB_ICONERROR);
          }
        }
        progress.Step();
        return !progress.Cancelled();
      };
      const HRESULT read = ReadAhead(table, settings.tableReadSize, store, beforeBatch, train);
      // A table that could be read no further otherwise trains on the rows it gave.
      if (FAILED(read)) return !storeUnreachable(read, store);
      return read == S_OK;
    };

    progress.SetStatus("Initializing...");
    filter.StartTraining();
    progress.SetStatus("Processing Non Spam..." + leftOutStatus);
    bool cancelled = false;
    for (NonSpamTable& folder : nonSpamTables) {
      if (!cancelled && !readTable(folder.table.Get(), folder.path, true, false)) cancelled = true;
      folder.table.Reset();  // released whether it was read or not
    }
    progress.SetStatus("Processing spam...");
    if (!cancelled && !readTable(spamTable.Get(), settings.spamFolder, false, true)) {
      cancelled = true;
    }
    spamFolder.Reset();
    spamTable.Reset();

    if (!cancelled) {
      refusal = TrainingRefusal(nonSpamCount, spamCount, true, settings.nonSpamFolders,
                                settings.spamFolder);
    }
    if (!unreachable.empty()) {
      // Back to the training in the file, as after a refusal.
      filter.StartTraining();
      held = LoadTraining(filter, settings.trainingFile);
    } else if (cancelled) {
      // The classifier keeps what was added, as ever, but it has no table to filter with.
      held.cancelled = true;
    } else if (!refusal.empty()) {
      // Back to the training in the file; emptied first, so that without a file nothing of
      // this run stays.
      filter.StartTraining();
      held = LoadTraining(filter, settings.trainingFile);
    } else {
      filter.EndTraining();
      progress.SetStatus("Saving training data");
      filter.SaveTrainingData(settings.trainingFile);
      held = HeldTraining{};
      held.check.state = TrainingDataCheck::State::kWhole;
      held.check.nonSpamMessages = nonSpamCount.read;
      held.check.spamMessages = spamCount.read;
      ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventTrainingSaved,
                       std::to_string(nonSpamCount.read) + " nonspam and " +
                           std::to_string(spamCount.read) + " spam messages trained");
    }
  }
  progress.End();  // the dialog goes, re-enabling the main window
  if (!unreachable.empty()) {
    tellUnreachable();
  } else if (!refusal.empty()) {
    refuse(refusal);
  }
}
