// TrainingProgressDlg: a training run's progress shown in the progress dialog.
#ifndef ADDIN_UI_TRAINING_PROGRESS_DLG_H
#define ADDIN_UI_TRAINING_PROGRESS_DLG_H

#include <optional>
#include <string>

#include "platform/window.h"
#include "progress_dlg.h"
#include "training_progress.h"

// Begin shows "Training Filter" owned by `owner` (which it disables) and End takes it away.
// Where the dialog cannot be shown the run goes on without it, and cannot be cancelled.
class TrainingProgressDlg final : public TrainingProgress {
 public:
  explicit TrainingProgressDlg(HWND owner) : owner_(owner) {}

  void Begin(ULONG total) override;
  void SetStatus(const std::string& status) override;
  void Step() override;
  bool Cancelled() const override;
  void End() override;

 private:
  HWND owner_;
  std::optional<CProgressDlg> dialog_;
  bool shown_ = false;
};

#endif  // ADDIN_UI_TRAINING_PROGRESS_DLG_H
