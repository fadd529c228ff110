// Test host for the library extensions: the pool test host with the
// memberimport profile and its general allocator installed.
#pragma once

#include "dblib/pool/general_alloc.h"
#include "testsupport/pool_test_support.h"

namespace exttest {

class MemberImportPoolTest : public pooltest::PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    dblib::reset_general_allocator();
    dblib::set_profile(dblib::Profile::MemberImport);
    dblib::install_general_allocator();
  }
  void TearDown() override {
    dblib::reset_general_allocator();
    PoolTest::TearDown();
  }
};

}  // namespace exttest
