// VodivErezi::RunTraining: rebuilds the classifier from the configured folders.
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "event_report.h"
#include "message_text.h"
#include "message_text_pipeline.h"
#include "platform/toolkit.h"
#include "progress_dlg.h"
#include "resources.h"
#include "storewick_binding.h"
#include "table_rows.h"
#include "vodiv_erezi.h"

namespace {

// A folder's contents table with PR_ENTRYID as its only column, and its row count (0 when it
// could not be had).
ComPtr<IMAPITable> OpenContents(IMAPIFolder* folder, ULONG* total) {
  ComPtr<IMAPITable> table;
  if (FAILED(folder->GetContentsTable(0, table.Put()))) return nullptr;
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  table->SetColumns(AsPropTagArray(columns), 0);
  ULONG rows = 0;
  if (SUCCEEDED(table->GetRowCount(0, &rows))) *total += rows;
  return table;
}

// The messages of one side: as the counting pass found them, and as many as could be read.
struct SideCount {
  ULONG counted = 0;
  ULONG read = 0;
};

// What keeps one side from training, or "" when nothing does: no message counted, or, once
// the side has been read, none read. `where` names its folders.
std::string SideFault(const SideCount& side, bool afterReading, const std::string& where,
                      bool plural) {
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

void VodivErezi::RunTraining() {
  const HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_strProductName = LoadResourceString(IDS_PROJNAME).value_or("");

  const std::string trainingCaption = m_strProductName + " Training";
  // A run that trains nothing says so in a box and to the event log, for a host without
  // windows.
  const auto refuse = [&](const std::string& why) {
    MessageBox(nullptr, why.c_str(), trainingCaption.c_str(), MB_OK | MB_ICONERROR);
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventTrainingRefused, why);
  };

  // Counting pass: every nonspam folder's table, then the spam folder's.
  SideCount nonSpamCount;
  SideCount spamCount;
  std::vector<ComPtr<IMAPITable>> nonSpamTables;
  for (const std::string& path : m_nonSpamFolders) {
    ComPtr<IMAPIFolder> folder;
    if (FAILED(storewick::OpenFolder(m_pStore, path, folder.Put()))) {
      MessageBox(nullptr, "Failed to open non spam folder", trainingCaption.c_str(),
                 MB_OK | MB_ICONERROR);
      SetCursor(previousCursor);
      return;
    }
    nonSpamTables.push_back(OpenContents(folder.Get(), &nonSpamCount.counted));
  }
  ComPtr<IMAPIFolder> spamFolder;
  if (FAILED(storewick::OpenFolder(m_pStore, m_strSpamFolder, spamFolder.Put()))) {
    // No box here, as ever; the event log still hears of it.
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventTrainingRefused,
                     "Nothing was trained: the spam folder \"" + m_strSpamFolder +
                         "\" cannot be opened. The previous training is kept.");
    SetCursor(previousCursor);
    return;
  }
  ComPtr<IMAPITable> spamTable = OpenContents(spamFolder.Get(), &spamCount.counted);
  // Training with a side of no messages makes every token look like the other side's: the
  // next scan would move all mail, or none.
  if (const std::string why =
          TrainingRefusal(nonSpamCount, spamCount, false, m_nonSpamFolders, m_strSpamFolder);
      !why.empty()) {
    refuse(why);
    SetCursor(previousCursor);
    return;
  }
  const ULONG total = nonSpamCount.counted + spamCount.counted;
  std::string refusal;

  {
    CProgressDlg progress("Training Filter", m_hExplorerWnd);
    progress.m_nTotal = total;
    const bool shown = progress.Show(true);
    if (shown) progress.PumpMessages(true);

    // Reads one table in batches, training on every message; false once cancelled. The texts
    // are read ahead on threads of their own and trained on in the table's order.
    IMsgStore* store = m_pStore;
    const auto readTable = [&](IMAPITable* table, bool nonSpam, bool testBeforeRead) {
      if (table == nullptr) return true;
      MessageTextPipeline texts(
          [store](const std::string& entryId) { return ReadMessageText(store, entryId); });
      for (;;) {
        if (testBeforeRead && progress.m_bCancelled) return false;
        RowBatch rows;
        if (FAILED(table->QueryRows(static_cast<LONG>(m_nTableReadSize), 0, rows.Put()))) {
          return true;
        }
        if (rows->cRows == 0) return true;
        for (ULONG i = 0; i < rows->cRows; ++i) {
          if (std::optional<std::string> entryId = EntryIdOf(rows->aRow[i])) {
            texts.Add(std::move(*entryId));
          }
        }
        for (ULONG i = 0; i < rows->cRows; ++i) {
          std::optional<std::string> read;
          if (HasEntryId(rows->aRow[i])) read = texts.Take();
          if (read) {
            std::stringstream text(std::move(*read));
            ++(nonSpam ? nonSpamCount : spamCount).read;
            if (nonSpam) {
              m_filter.AddNonSpam(text);
            } else {
              m_filter.AddSpam(text);
            }
          } else if (nonSpam) {
            const std::string caption = m_strProductName + " Training - non spam";
            MessageBox(nullptr, "Failed to open message entry", caption.c_str(),
                       MB_OK | MB_ICONERROR);
          }
          if (shown) {
            progress.StepIt();
            progress.PumpMessages(true);
          }
          if (progress.m_bCancelled) return false;
        }
      }
    };

    progress.SetStatus("Initializing...");
    m_filter.StartTraining();
    progress.SetStatus("Processing Non Spam...");
    bool cancelled = false;
    for (ComPtr<IMAPITable>& table : nonSpamTables) {
      if (!cancelled && !readTable(table.Get(), true, false)) cancelled = true;
      table.Reset();  // released whether it was read or not
    }
    progress.SetStatus("Processing spam...");
    if (!cancelled && !readTable(spamTable.Get(), false, true)) cancelled = true;
    spamFolder.Reset();
    spamTable.Reset();

    if (!cancelled) {
      refusal = TrainingRefusal(nonSpamCount, spamCount, true, m_nonSpamFolders, m_strSpamFolder);
    }
    if (cancelled) {
      // The classifier keeps what was added, as ever, but it has no table to filter with.
      m_bTrainingCancelled = true;
    } else if (!refusal.empty()) {
      // Back to the training in the file; emptied first, so that without a file nothing of
      // this run stays.
      m_filter.StartTraining();
      LoadTraining();
    } else {
      m_filter.EndTraining();
      progress.SetStatus("Saving training data");
      m_filter.SaveTrainingData(m_strTrainingFile);
      m_training = TrainingDataCheck{};
      m_training.state = TrainingDataCheck::State::kWhole;
      m_training.nonSpamMessages = nonSpamCount.read;
      m_training.spamMessages = spamCount.read;
      m_bTrainingCancelled = false;
    }
    SetCursor(previousCursor);
  }  // the dialog goes, re-enabling the main window
  if (!refusal.empty()) refuse(refusal);
}
