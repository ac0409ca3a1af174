// A fixture whose cases share one Dovecot (dovecot_server.h): started before the suite's first
// case, stopped after its last. `server_` is null when Dovecot is not installed; the cases
// skip then.
#ifndef TESTING_SHARED_DOVECOT_TEST_H
#define TESTING_SHARED_DOVECOT_TEST_H

#include <gtest/gtest.h>

#include "testing/dovecot_server.h"

class SharedDovecotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (DovecotServer::Installed()) server_ = new DovecotServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  static inline DovecotServer* server_ = nullptr;
};

#endif  // TESTING_SHARED_DOVECOT_TEST_H
