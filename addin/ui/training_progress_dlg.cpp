/*
 * Builds a fresh dialog in Begin, advances it and pumps messages in Step, and destroys it in End.
 */
#include "training_progress_dlg.h"

void TrainingProgressDlg::Begin(ULONG total) {
  dialog_.emplace("Training Filter", owner_);
  dialog_->m_nTotal = total;
  shown_ = dialog_->Show(true);
  if (shown_) dialog_->PumpMessages(true);
}

void TrainingProgressDlg::SetStatus(const std::string& status) {
  if (dialog_) dialog_->SetStatus(status);
}

void TrainingProgressDlg::Step() {
  if (!shown_) return;
  dialog_->StepIt();
  dialog_->PumpMessages(true);
}

bool TrainingProgressDlg::Cancelled() const { return dialog_ && dialog_->m_bCancelled; }

void TrainingProgressDlg::End() {
  dialog_.reset();
  // Step dereferences dialog_ on the strength of shown_ alone, so the two must be cleared
  // together.
  shown_ = false;
}
