// The library's start-up install: what each profile gets.
#include "dblib/member/library_seams.h"

#include <gtest/gtest.h>

#include "dblib/objects/class_files.h"
#include "dblib/objects/search.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/schema/schema_cache.h"
#include "testsupport/pool_test_support.h"

namespace dblib {
namespace {

class LibrarySeamsTest : public pooltest::PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    schema_seams() = {};
    search_seams() = {};
    set_memberimport_class_file_creator(nullptr);
  }
  void TearDown() override {
    schema_seams() = {};
    search_seams() = {};
    set_memberimport_class_file_creator(nullptr);
    reset_general_allocator();
    PoolTest::TearDown();
  }
};

TEST_F(LibrarySeamsTest, EachProfileGetsItsSeams) {
  for (Profile p : {Profile::Deltas, Profile::MemberImport}) {
    pool_seams() = {};
    schema_seams() = {};
    search_seams() = {};
    const bool mi = p == Profile::MemberImport;
    install_library_seams(p);
    EXPECT_EQ(profile(), p);
    // The object layer reaches the pools and the schema in both.
    EXPECT_TRUE(pool_seams().object_class_of);
    EXPECT_TRUE(schema_seams().close_class_files);
    EXPECT_TRUE(schema_seams().close_flat_files);
    // The research check is in place; the search asks it in memberimport's
    // profile only.
    EXPECT_TRUE(search_seams().before_search);
    // memberimport's allocator and locked-chunk list.
    EXPECT_EQ(static_cast<bool>(pool_seams().get_chunk_memory), mi);
    EXPECT_EQ(static_cast<bool>(pool_seams().evict_locked_chunk), mi);
    EXPECT_EQ(static_cast<bool>(pool_seams().note_locked_chunk), mi);
  }
}

}  // namespace
}  // namespace dblib
