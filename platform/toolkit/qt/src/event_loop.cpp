#include "event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <memory>

namespace toolkit::qt {

void QtEventLoop::ProcessPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::WaitFor(const std::vector<int>& descriptors) {
  // A notifier only ends the wait; the queue reads the descriptor itself afterwards. Each is
  // switched off when it fires, as the descriptor stays readable until then.
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  notifiers.reserve(descriptors.size());
  for (const int descriptor : descriptors) {
    auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QSocketNotifier* raw = notifier.get();
    QObject::connect(raw, &QSocketNotifier::activated, raw, [raw] { raw->setEnabled(false); });
    notifiers.push_back(std::move(notifier));
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace toolkit::qt
