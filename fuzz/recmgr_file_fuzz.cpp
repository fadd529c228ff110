// Record-manager files damaged behind the service's back: the input is the
// SQLite file itself, opened by the record manager and used as a program
// uses it (every get on every key, direct reads, an insert, an update and a
// delete, closed and opened again). Every call answers one of the
// documented statuses (checked here); none reads or writes outside the
// buffers it was given (the sanitizers), and a record it gives fits the
// room the call gave.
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

// Every status the record manager documents (platform/recmgr/recmgr.h).
constexpr std::int16_t kDocumented[] = {
    recmgr::kStatusOk,
    recmgr::kStatusInvalidOperation,
    recmgr::kStatusIoError,
    recmgr::kStatusFileNotOpen,
    recmgr::kStatusKeyNotFound,
    recmgr::kStatusDuplicateKey,
    recmgr::kStatusInvalidKeyNumber,
    recmgr::kStatusInvalidPositioning,
    recmgr::kStatusEndOfFile,
    recmgr::kStatusKeyNotModifiable,
    recmgr::kStatusInvalidFileName,
    recmgr::kStatusFileNotFound,
    recmgr::kStatusDiskFull,
    recmgr::kStatusInactive,
    recmgr::kStatusDataBufferShort,
    recmgr::kStatusInvalidKeyCount,
    recmgr::kStatusInvalidKeyPosition,
    recmgr::kStatusInvalidRecordLength,
    recmgr::kStatusInvalidKeyLength,
    recmgr::kStatusNotRecordManagerFile,
    recmgr::kStatusInvalidRecordPosition,
    recmgr::kStatusAccessDenied,
    recmgr::kStatusInvalidCollating,
    recmgr::kStatusInvalidKeyType,
    recmgr::kStatusFileExists,
    recmgr::kStatusFileLocked,
};

std::int16_t checked(std::int16_t status, const char* call) {
  for (std::int16_t d : kDocumented)
    if (status == d) return status;
  fuzz::fail("recmgr_file",
             std::string(call) + " answered the undocumented status " + std::to_string(status));
}

// A get, its status checked, and what it gave within the room.
std::int16_t get(Client& c, std::uint16_t op, int key, const std::string* key_bytes, std::string* out,
                 std::uint16_t room = 4096) {
  const std::int16_t st =
      checked(key_bytes ? c.get(op, key, *key_bytes, out) : c.get(op, key, out, room), "a get");
  if (st == recmgr::kStatusOk && out->size() > room)
    fuzz::fail("recmgr_file",
               "a get gave " + std::to_string(out->size()) + " bytes into a room of " + std::to_string(room));
  return st;
}

void walk(Client& c, int key, bool forward, std::string* last) {
  std::string out;
  std::int16_t st = get(c, forward ? recmgr::kOpGetFirst : recmgr::kOpGetLast, key, nullptr, &out);
  for (int n = 0; st == recmgr::kStatusOk && n < kStepsPerWalk; ++n) {
    *last = out;
    st = get(c, forward ? recmgr::kOpGetNext : recmgr::kOpGetPrevious, key, nullptr, &out);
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
      const std::string last_key = record.substr(0, recmgr::kKeyBufferSize);
      const std::string zeros(recmgr::kKeyBufferSize, '\0');
      get(c, op, key, &last_key, &out);
      get(c, op, key, &zeros, &out);
    }
    // A room too small for any record.
    get(c, recmgr::kOpGetFirst, key, nullptr, &out, 3);
  }
  std::string out;
  for (std::uint32_t position : {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    checked(c.get_direct(position, 0, &out), "a direct get");
  if (record.empty()) record.assign(64, 'r');
  std::string fresh = record;
  fresh[0] = static_cast<char>(fresh[0] ^ 0x5A);
  checked(c.insert(&fresh), "insert");
  std::string changed = fresh;
  changed.back() = static_cast<char>(changed.back() ^ 0x33);
  checked(c.update(changed), "update");
  get(c, recmgr::kOpGetFirst, 0, nullptr, &out);
  checked(c.remove(), "delete");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::write_file("f.btr", std::string_view(reinterpret_cast<const char*>(data), size));
  recmgr::set_present(true);
  for (int round = 0; round < 2; ++round) {
    Client c;
    if (checked(c.open("f.btr"), "open") != recmgr::kStatusOk) break;
    use_file(c);
    checked(c.close(), "close");
  }
  return 0;
}
