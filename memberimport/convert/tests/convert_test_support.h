// Test host for the session conversions: the library's pools in the member
// importer's profile (general allocator installed), a fixed today, the
// hooks recorded, an in-memory store of configuration records, and helpers
// for keyed text files and image fields.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/dates/day_number.h"
#include "dblib/member/keyed_text.h"
#include "dblib/member/library_seams.h"
#include "dblib/pool/currents.h"
#include "memberimport/convert/setup_store.h"
#include "memberimport/session/session_layout.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/library_reset.h"
#include "testsupport/scratch_dir.h"

namespace convtest {

// Configuration records kept in memory, with every write noted in order.
struct MemoryStore {
  using Key = std::tuple<int, std::string, int>;  // kind, name, part
  // One entry per key: a second write of the same key replaces the bytes.
  std::map<Key, std::vector<std::uint8_t>> records;
  // Holds attempts, not successes: refused writes and repeated keys are listed too.
  std::vector<Key> writes;
  bool fail_writes = false;
  // Fails the writes of the keys it answers true for (besides fail_writes).
  std::function<bool(int kind, int part)> fail_when;

  // The returned routines keep a pointer to this object, so it must outlive them and stay where it
  // is.
  memberimport::SetupRecordStore store() {
    memberimport::SetupRecordStore s;
    s.read = [this](std::int16_t kind, std::string_view name, std::int16_t part, std::uint8_t* buf,
                    std::uint16_t length) {
      auto it = records.find(Key{kind, std::string(name), part});
      if (it == records.end()) return 0;
      // A stored record shorter than the request is filled up with zeros and a longer one is cut:
      // reading 610 bytes of a 600-byte record gives ten zeros at the end. A record not found has
      // already returned with the buffer untouched.
      std::memset(buf, 0, length);
      std::memcpy(buf, it->second.data(), std::min<std::size_t>(length, it->second.size()));
      return 1;
    };
    s.write = [this](std::int16_t kind, std::string_view name, std::int16_t part, const std::uint8_t* data,
                     std::uint16_t length) {
      // Noted before the failure checks, so that a test can see which write was refused and that
      // none followed.
      writes.push_back(Key{kind, std::string(name), part});
      if (fail_writes || (fail_when && fail_when(kind, part))) return 0;
      records[Key{kind, std::string(name), part}] = std::vector<std::uint8_t>(data, data + length);
      return 1;
    };
    return s;
  }
  // Null when there is no such record. The pointer leads into the map, so a later write of the
  // same key changes what it shows.
  const std::vector<std::uint8_t>* find(int kind, const std::string& name, int part) const {
    auto it = records.find(Key{kind, name, part});
    return it == records.end() ? nullptr : &it->second;
  }
  // Seeds a record without an entry in writes, so a test can still count the conversion's own.
  void put(int kind, const std::string& name, int part, std::vector<std::uint8_t> bytes) {
    records[Key{kind, name, part}] = std::move(bytes);
  }
};

struct KeyedText {
  std::int16_t k1, k2, k3;
  std::string text;
};

// The bytes of a keyed text file holding the texts (sorted by the caller).
inline std::string KeyedTextFile(const std::vector<KeyedText>& texts) {
  // The index comes first: 4 bytes with its length, then 16 bytes per text. Three texts give a
  // length of 48 and put the first text at 52. Bytes not set below stay zero.
  std::string out(4 + 16 * texts.size(), '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(out.data());
  le::put_u32(p, static_cast<std::uint32_t>(16 * texts.size()));
  std::string body;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::uint8_t* e = p + 4 + 16 * i;
    le::put_i16(e, texts[i].k1);
    le::put_i16(e + 2, texts[i].k2);
    le::put_i16(e + 4, texts[i].k3);
    le::put_i16(e + 6, 1);
    // The offset counts from the start of the file: the index size plus the texts appended so far.
    // After "College Plan" (12 bytes) at 52 the next text starts at 64.
    le::put_i32(e + 8, static_cast<std::int32_t>(out.size() + body.size()));
    // Texts are stored without a NUL, so this length alone marks their end.
    le::put_u16(e + 12, static_cast<std::uint16_t>(texts[i].text.size()));
    body += texts[i].text;
  }
  return out + body;
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    testsupport::reset_database_library();
    dblib::install_library_seams(dblib::Profile::MemberImport);
    dblib::HostHooks hooks;
    hooks.ProcessError = [this](int code, const char* routine, int flag, const std::string&) {
      errors.push_back(std::to_string(code) + ":" + (routine ? routine : "") + ":" + std::to_string(flag));
    };
    hooks.DebugMessage = [this](const std::string& text) { debug += text; };
    dblib::set_host_hooks(hooks);
    dblib::library_settings().swap_file_name = scratch.file("qv3imp.tmp");
    today = dblib::day_number(6, 15, 2020);
    dblib::set_today(today);
  }
  void TearDown() override {
    // The program keeps both pools to its end; a test gives them back.
    dblib::CloseCurrents();
    testsupport::reset_database_library();
    std::filesystem::current_path(old_dir);
  }

  // Opens a keyed text file with the plan kinds' default names.
  void OpenPlanNames() {
    // The keys stand in ascending order, since KeyedTextFile does not sort them.
    scratch.write("qv3.str", KeyedTextFile({{155, 4, 8, "College Plan"},
                                            {155, 4, 9, "Major Purchase"},
                                            {155, 4, 12, "Retirement Savings Goal Plan"}}));
    ASSERT_EQ(dblib::StrCacheControl(dblib::kStrCacheOpen, "qv3.str"), 0);
  }

  // Image field writers.
  void SetF32(int group, int id, int index, float v) {
    // A failed ASSERT in these writers ends the writer but not the test that called it.
    ASSERT_TRUE(memberimport::SetSessionF32(image, group, id, index, v));
  }
  void SetI16(int group, int id, int index, std::int16_t v) {
    memberimport::SessionField f = memberimport::OldSessionLayout(image, group, id);
    // Checks the end of the element before writing: index 4 needs a field of at least 10 bytes.
    ASSERT_LE(2 * (index + 1), f.size);
    le::put_i16(f.data + 2 * index, v);
  }
  void SetI32(int group, int id, int index, std::int32_t v) {
    memberimport::SessionField f = memberimport::OldSessionLayout(image, group, id);
    ASSERT_LE(4 * (index + 1), f.size);
    le::put_i32(f.data + 4 * index, v);
  }
  void SetText(int group, int id, int text_size, int index, const std::string& text) {
    memberimport::SessionField f = memberimport::OldSessionLayout(image, group, id);
    ASSERT_LE(text_size * (index + 1), f.size);
    // Clears the whole slot first, so a shorter text leaves nothing of an earlier one behind.
    std::memset(f.data + text_size * index, 0, static_cast<std::size_t>(text_size));
    // Cuts a longer text at the slot size; one that fills the slot gets no NUL.
    std::memcpy(f.data + text_size * index, text.data(), std::min<std::size_t>(text.size(), text_size));
  }

  testsupport::ScratchDir scratch;
  std::filesystem::path old_dir;
  // gtest builds a new fixture for each test, so fields set by one test do not reach the next.
  memberimport::OldSessionImage image;
  MemoryStore memory;
  std::vector<std::string> errors;
  std::string debug;
  dblib::DayNumber today = 0;
};

// Field readers of a byte block.
inline float F32At(const std::vector<std::uint8_t>& b, int off) { return le::get_f32(b.data() + off); }
inline std::int32_t I32At(const std::vector<std::uint8_t>& b, int off) { return le::get_i32(b.data() + off); }
inline std::int16_t I16At(const std::vector<std::uint8_t>& b, int off) { return le::get_i16(b.data() + off); }
inline double F64At(const std::vector<std::uint8_t>& b, int off) { return le::get_f64(b.data() + off); }
inline std::string TextAt(const std::vector<std::uint8_t>& b, int off, int size) {
  std::string s(reinterpret_cast<const char*>(b.data() + off), static_cast<std::size_t>(size));
  // Without a NUL, find gives npos and the full size is returned.
  return s.substr(0, s.find('\0'));
}
// The float times the double 0.01, as the records store rates.
inline float Percent(float v) { return static_cast<float>(static_cast<double>(v) * 0.01); }

}  // namespace convtest
