// VodivErezi::RunTraining: rebuilds the classifier from the configured folders.
#include <sstream>
#include <string>
#include <vector>

#include "message_text.h"
#include "platform/toolkit.h"
#include "progress_dlg.h"
#include "resources.h"
#include "storewick_binding.h"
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

}  // namespace

void VodivErezi::RunTraining() {
  const HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_strProductName = LoadResourceString(IDS_PROJNAME).value_or("");

  // Counting pass: every nonspam folder's table, then the spam folder's.
  ULONG total = 0;
  std::vector<ComPtr<IMAPITable>> nonSpamTables;
  for (const std::string& path : m_nonSpamFolders) {
    ComPtr<IMAPIFolder> folder;
    if (FAILED(storewick::OpenFolder(m_pStore, path, folder.Put()))) {
      const std::string caption = m_strProductName + " Training";
      MessageBox(nullptr, "Failed to open non spam folder", caption.c_str(), MB_OK | MB_ICONERROR);
      SetCursor(previousCursor);
      return;
    }
    nonSpamTables.push_back(OpenContents(folder.Get(), &total));
  }
  ComPtr<IMAPIFolder> spamFolder;
  if (FAILED(storewick::OpenFolder(m_pStore, m_strSpamFolder, spamFolder.Put()))) {
    SetCursor(previousCursor);
    return;
  }
  ComPtr<IMAPITable> spamTable = OpenContents(spamFolder.Get(), &total);

  {
    CProgressDlg progress("Training Filter", m_hExplorerWnd);
    progress.m_nTotal = total;
    const bool shown = progress.Show(true);
    if (shown) progress.PumpMessages(true);

    // Reads one table in batches, handing every message to `train`; false once cancelled.
    const auto readTable = [&](IMAPITable* table, bool nonSpam, bool testBeforeRead) {
      if (table == nullptr) return true;
      for (;;) {
        if (testBeforeRead && progress.m_bCancelled) return false;
        LPSRowSet rows = nullptr;
        if (FAILED(table->QueryRows(static_cast<LONG>(m_nTableReadSize), 0, &rows))) return true;
        if (rows->cRows == 0) {
          FreeProws(rows);
          return true;
        }
        for (ULONG i = 0; i < rows->cRows; ++i) {
          const SRow& row = rows->aRow[i];
          ComPtr<IUnknown> object;
          ComPtr<IMAPIProp> message;
          ULONG type = 0;
          const bool opened =
              row.cValues > 0 && row.lpProps[0].ulPropTag == PR_ENTRYID &&
              SUCCEEDED(m_pStore->OpenEntry(row.lpProps[0].Value.bin.cb,
                                            row.lpProps[0].Value.bin.lpb, nullptr,
                                            MAPI_BEST_ACCESS, &type, object.Put())) &&
              SUCCEEDED(object.As(&message));
          if (opened) {
            std::stringstream text;
            WriteMessageText(message.Get(), text);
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
          message.Reset();
          object.Reset();
          if (shown) {
            progress.StepIt();
            progress.PumpMessages(true);
          }
          if (progress.m_bCancelled) {
            FreeProws(rows);
            return false;
          }
        }
        FreeProws(rows);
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
      m_filter.EndTraining();
      progress.SetStatus("Saving training data");
      m_filter.SaveTrainingData(m_strTrainingFile);
    }
    SetCursor(previousCursor);
  }  // the dialog goes, re-enabling the main window
}
