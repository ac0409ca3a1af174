// ScanInbox: the filtering of the Inbox's unread mail.
#ifndef ADDIN_INBOX_SCAN_H
#define ADDIN_INBOX_SCAN_H

#include "platform/mapi.h"
#include "quastor.h"
#include "settings_values.h"
#include "training_state.h"

// Scores every unread message of the Inbox of `store` with `filter` and moves those scoring
// above the spam threshold of `settings` into its spam folder, reading the Inbox's table
// "Table Read Size" rows at a time; each move, each message left and each failure is a record
// in the event log. Refuses, saying why in the event log, when the training `held` is not fit
// to filter with (see WhyTrainingUnfit) or the spam folder cannot be opened. A quit request
// stops it after the message in hand; a store out of reach (StoreUnreachable) stops it where
// it is, with one kEventStoreUnreachable record in the store's words, the moves made before
// it recorded.
void ScanInbox(IMsgStore* store, const settings::Values& settings, Quastor& filter,
               const HeldTraining& held);

#endif  // ADDIN_INBOX_SCAN_H
