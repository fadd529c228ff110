// A child process inserts records and acknowledges each one the record
// manager accepted; it is killed in the middle of the stream. The file must
// then open and hold every acknowledged record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"

namespace {

using recmgr_test::le32;

recmgr_test::FileLayout crash_def() {
  recmgr_test::FileLayout s;
  s.record_length = 40;
  s.file_flags = 0x01;  // variable-length, as the class files of the importer
  s.keys = {{{1, 4, recmgr_test::kExt, recmgr::kTypeInteger}},
            {{5, 8, recmgr_test::kExt | recmgr_test::kDup | recmgr_test::kAcs, recmgr::kTypeString}}};
  return s;
}

std::string record_for(std::int32_t id) {
  std::string r = le32(id) + "name" + std::to_string(id % 7);
  r.resize(40 + static_cast<std::size_t>(id % 50), static_cast<char>('a' + id % 26));
  return r;
}

// The child: inserts ids from `first` on and writes each accepted id to fd.
[[noreturn]] void insert_forever(const std::string& path, std::int32_t first, int fd) {
  recmgr_test::Client c;
  if (c.open(path) != 0) _exit(2);
  for (std::int32_t id = first;; ++id) {
    std::string r = record_for(id);
    if (c.insert(&r) != 0) _exit(3);
    if (write(fd, &id, sizeof id) != static_cast<ssize_t>(sizeof id)) _exit(4);
  }
}

TEST(RecmgrCrash, KilledWriterLosesNoAcknowledgedRecord) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  const std::string path = dir.file("crash.btr");
  {
    recmgr_test::Client c;
    ASSERT_EQ(c.create(path, crash_def()), 0);
  }
  std::set<std::int32_t> acknowledged;
  std::int32_t next_id = 1;
  for (int round = 0; round < 4; ++round) {
    // Kill the child after a number of acknowledgements that varies by round.
    const int wanted = 40 + 37 * round;
    const recmgr_test::Killed k =
        recmgr_test::run_killed([&](int fd) { insert_forever(path, next_id, fd); }, wanted, {});
    ASSERT_GE(static_cast<int>(k.numbers.size()), wanted) << "the child stopped early";
    EXPECT_TRUE(k.by_signal);
    acknowledged.insert(k.numbers.begin(), k.numbers.end());

    recmgr_test::Client c;
    ASSERT_EQ(c.open(path), 0) << "round " << round;
    std::set<std::int32_t> stored;
    std::string out;
    for (std::int16_t st = c.get(recmgr::kOpGetFirst, 0, &out); st == 0;
         st = c.get(recmgr::kOpGetNext, 0, &out)) {
      std::int32_t sid =
          static_cast<std::int32_t>(recmgr::get_u32(reinterpret_cast<const std::uint8_t*>(out.data())));
      ASSERT_EQ(out, record_for(sid));  // no half-written record
      stored.insert(sid);
    }
    for (std::int32_t a : acknowledged)
      ASSERT_TRUE(stored.count(a)) << "acknowledged record " << a << " lost";
    // At most the one insert in flight at the kill went through unacknowledged.
    ASSERT_LE(stored.size(), acknowledged.size() + 1);
    next_id = *stored.rbegin() + 1;
    acknowledged = stored;
    ASSERT_EQ(c.close(), 0);
  }
}

}  // namespace
