/*
 * Each call opens the event source under the product name, or "Corvane" when that resource is
 * missing, and closes it again.
 */
#include "event_report.h"

#include "resources.h"

void ReportAddinEvent(WORD type, CorvaneEvent event, const std::string& text) {
  const std::string source = LoadResourceString(IDS_PROJNAME).value_or("Corvane");
  const HEVENTSOURCE log = RegisterEventSource(nullptr, source.c_str());
  LPCSTR strings[] = {text.c_str()};
  ReportEvent(log, type, 0, event, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}
