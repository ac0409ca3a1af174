// Waiting in a Qt test: Qt's events run until a condition holds. (Qt Test's QTRY_ macros
// report to Qt Test, not to GoogleTest.) For tests that link Qt6::Test.
#ifndef TESTING_QT_WAIT_H
#define TESTING_QT_WAIT_H

#include <QDeadlineTimer>
#include <QTest>

// Runs Qt's events until `condition` holds; false when it does not within `ms`.
template <typename Condition>
bool WaitUntil(Condition condition, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}

#endif  // TESTING_QT_WAIT_H
