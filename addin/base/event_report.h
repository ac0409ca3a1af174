// Writes the add-in's records to the event log under its product name.
#ifndef ADDIN_EVENT_REPORT_H
#define ADDIN_EVENT_REPORT_H

#include <string>

#include "corvane_events.h"
#include "platform/event_log.h"

// Reports `text` as a record of kind `type` (EVENTLOG_ERROR_TYPE, ...) with identifier `event`.
void ReportAddinEvent(WORD type, CorvaneEvent event, const std::string& text);

#endif  // ADDIN_EVENT_REPORT_H
