// Record-manager files damaged behind the service's back: the input is the
// SQLite file itself, opened by the record manager and used as a program
// uses it (every get on every key, direct reads, an insert, an update and a
// delete, closed and opened again). Every call answers a status; none
// reads or writes outside the buffers it was given.
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/recmgr_test_util.h"

namespace {

using recmgr_test::Client;

constexpr int kKeysTried = 4;
constexpr int kStepsPerWalk = 24;

void walk(Client& c, int key, bool forward, std::string* last) {
  std::string out;
  std::int16_t st = c.get(forward ? recmgr::kOpGetFirst : recmgr::kOpGetLast, key, &out);
  for (int n = 0; st == recmgr::kStatusOk && n < kStepsPerWalk; ++n) {
    *last = out;
    st = c.get(forward ? recmgr::kOpGetNext : recmgr::kOpGetPrevious, key, &out);
  }
}

void use_file(Client& c) {
  std::string record;
  for (int key = 0; key < kKeysTried; ++key) {
    walk(c, key, true, &record);
    walk(c, key, false, &record);
    std::string out;
    for (std::uint16_t op : {recmgr::kOpGetEqual, recmgr::kOpGetGreater, recmgr::kOpGetGreaterOrEqual,
                             recmgr::kOpGetLess, recmgr::kOpGetLessOrEqual}) {
      // The key of the record read last (its bytes as they stand), and a
      // key of zeros.
      c.get(op, key, record.substr(0, recmgr::kKeyBufferSize), &out);
      c.get(op, key, std::string(recmgr::kKeyBufferSize, '\0'), &out);
    }
    // A room too small for any record.
    c.get(recmgr::kOpGetFirst, key, &out, 3);
  }
  std::string out;
  for (std::uint32_t position : {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) c.get_direct(position, 0, &out);
  if (record.empty()) record.assign(64, 'r');
  std::string fresh = record;
  fresh[0] = static_cast<char>(fresh[0] ^ 0x5A);
  c.insert(&fresh);
  std::string changed = fresh;
  changed.back() = static_cast<char>(changed.back() ^ 0x33);
  c.update(changed);
  c.get(recmgr::kOpGetFirst, 0, &out);
  c.remove();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::write_file("f.btr", std::string_view(reinterpret_cast<const char*>(data), size));
  recmgr::set_present(true);
  for (int round = 0; round < 2; ++round) {
    Client c;
    if (c.open("f.btr") != recmgr::kStatusOk) break;
    use_file(c);
    c.close();
  }
  return 0;
}
