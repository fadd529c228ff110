// Helpers for the record manager's tests: create definitions built field
// by field, a client that holds one position block and key buffer, and a
// writer process killed in the middle of its work.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_filedef.h"
#include "testsupport/child_wait.h"

namespace recmgr_test {

struct Seg {
  std::uint16_t position;  // 1-based
  std::uint16_t length;
  std::uint16_t flags;  // without the segmented flag, which the builder sets
  std::uint8_t type = 0;
};

struct FileLayout {
  std::uint16_t record_length = 0;
  std::uint16_t file_flags = 0;
  std::vector<std::vector<Seg>> keys;
  bool collating = true;  // the UPPER sequence the library appends

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> b(recmgr::filedef::kSize, 0);
    recmgr::put_u16(&b[recmgr::filedef::kRecordLength], record_length);
    recmgr::put_u16(&b[recmgr::filedef::kPageSize], 2048);
    recmgr::put_u16(&b[recmgr::filedef::kKeyCount], static_cast<std::uint16_t>(keys.size()));
    recmgr::put_u16(&b[recmgr::filedef::kFileFlags], file_flags);
    for (const auto& key : keys) {
      for (std::size_t i = 0; i < key.size(); ++i) {
        std::uint8_t s[recmgr::segdef::kSize] = {};
        recmgr::put_u16(s + recmgr::segdef::kPosition, key[i].position);
        recmgr::put_u16(s + recmgr::segdef::kLength, key[i].length);
        std::uint16_t flags = key[i].flags | (i + 1 < key.size() ? recmgr::segdef::kFlagSegmented : 0);
        recmgr::put_u16(s + recmgr::segdef::kFlags, flags);
        s[recmgr::segdef::kType] = key[i].type;
        b.insert(b.end(), s, s + sizeof s);
      }
    }
    if (collating) {
      b.push_back(recmgr::collating::kMarkerByte);
      const char name[8] = {'U', 'P', 'P', 'E', 'R', 0, 0, 0};
      b.insert(b.end(), name, name + 8);
      for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(dos::ascii_upper(i)));
    }
    return b;
  }
};

// Flags of an extended-type segment.
constexpr std::uint16_t kExt = recmgr::segdef::kFlagExtended;
constexpr std::uint16_t kDup = recmgr::segdef::kFlagDuplicates;
constexpr std::uint16_t kMod = recmgr::segdef::kFlagModifiable;
constexpr std::uint16_t kAcs = recmgr::segdef::kFlagCollating;

struct Client {
  std::uint8_t pb[recmgr::kPositionBlockSize] = {};
  std::uint8_t key[recmgr::kKeyBufferSize] = {};
  std::uint16_t last_length = 0;

  std::int16_t call(std::uint16_t op, void* data, std::uint16_t length, int key_number) {
    last_length = length;
    return recmgr::call(op, pb, data, &last_length, key, static_cast<std::int8_t>(key_number));
  }
  void set_name(const std::string& name) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, name.data(), name.size() < sizeof key ? name.size() : sizeof key);
  }
  std::int16_t create(const std::string& name, const FileLayout& def, int key_number = 0) {
    set_name(name);
    std::vector<std::uint8_t> b = def.bytes();
    return call(recmgr::kOpCreate, b.data(), static_cast<std::uint16_t>(b.size()), key_number);
  }
  std::int16_t open(const std::string& name, int mode = 0) {
    set_name(name);
    return call(recmgr::kOpOpen, nullptr, 0, mode);
  }
  // Create, then Open: 0 or the first failure.
  std::int16_t create_open(const std::string& name, const FileLayout& def) {
    std::int16_t st = create(name, def);
    return st ? st : open(name);
  }
  std::int16_t close() { return call(recmgr::kOpClose, nullptr, 0, 0); }
  std::int16_t insert(std::string* record, int key_number = 0) {
    return call(recmgr::kOpInsert, record->data(), static_cast<std::uint16_t>(record->size()), key_number);
  }
  std::int16_t update(std::string record, int key_number = 0) {
    return call(recmgr::kOpUpdate, record.data(), static_cast<std::uint16_t>(record.size()), key_number);
  }
  std::int16_t remove() { return call(recmgr::kOpDelete, nullptr, 0, 0); }
  // A get by key: the key bytes go into the key buffer first.
  std::int16_t get(std::uint16_t op, int key_number, const std::string& key_bytes, std::string* out,
                   std::uint16_t room = 4096) {
    std::memcpy(key, key_bytes.data(), key_bytes.size() < sizeof key ? key_bytes.size() : sizeof key);
    return get(op, key_number, out, room);
  }
  std::int16_t get(std::uint16_t op, int key_number, std::string* out, std::uint16_t room = 4096) {
    std::string buf(room, '\0');
    std::int16_t st = call(op, buf.data(), room, key_number);
    if (st == 0 || st == recmgr::kStatusDataBufferShort) out->assign(buf.data(), last_length);
    return st;
  }
  std::int16_t get_direct(std::uint32_t position, int key_number, std::string* out,
                          std::uint16_t room = 4096) {
    std::string buf(room < 4 ? 4 : room, '\0');
    for (int i = 0; i < 4; ++i)
      buf[static_cast<std::size_t>(i)] = static_cast<char>(position >> (24 - 8 * i));
    std::int16_t st = call(recmgr::kOpGetDirect, buf.data(), room, key_number);
    if (st == 0 || st == recmgr::kStatusDataBufferShort) out->assign(buf.data(), last_length);
    return st;
  }
  std::uint32_t position() const { return recmgr::position_of(pb); }
};

inline std::string le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(std::int64_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A child process that was killed: the numbers it wrote (32-bit, to the
// file descriptor it was given) and whether SIGKILL ended it.
struct Killed {
  std::vector<std::int32_t> numbers;
  bool by_signal = false;
};
// Runs `child` (which never returns) in a process of its own and kills it
// once it wrote `numbers` numbers, or, with numbers 0, after `delay`.
inline Killed run_killed(const std::function<void(int fd)>& child, int numbers,
                         std::chrono::microseconds delay) {
  Killed out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::int32_t n = 0;
  if (numbers > 0) {
    while (static_cast<int>(out.numbers.size()) < numbers && read(fds[0], &n, sizeof n) == sizeof n)
      out.numbers.push_back(n);
  } else {
    std::this_thread::sleep_for(delay);
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    out.by_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  while (read(fds[0], &n, sizeof n) == sizeof n) out.numbers.push_back(n);
  close(fds[0]);
  return out;
}

// Runs `child` in a process of its own and waits for it to end by itself,
// up to `limit`; one still running then is killed. The exit code, or -1
// where the process did not end by itself within the limit.
inline int run_to_end(const std::function<void()>& child, std::chrono::milliseconds limit) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    child();
    _exit(0);
  }
  const testsupport::ChildEnd end = testsupport::wait_or_kill(pid, limit);
  return end.ended_itself && WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
}

// A file of records numbered by one 4-byte integer key at their start.
inline FileLayout numbers_layout(std::uint16_t record_length, std::uint16_t key_flags = kExt | kMod) {
  FileLayout s;
  s.record_length = record_length;
  s.keys = {{{1, 4, key_flags, recmgr::kTypeInteger}}};
  return s;
}

}  // namespace recmgr_test
