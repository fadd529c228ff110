/*
 * Walks a chunk from its first header to its last and logs one line per sub-chunk: offset, label,
 * size in units, age, flags and up to 16 data bytes. dump_chunks builds each line from the label
 * and flag helpers, with wording taken from the profile table, then calls itself for a sub-chunk
 * that holds a chunk. The recursion shares one indentation counter, so nested maps appear shifted
 * under their parent's line.
 */
#include "dblib/pool/chunk_dump.h"

#include <cstdio>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/pool/pool_seams.h"

namespace dblib {

using namespace layout;

namespace {
std::int16_t g_indent = 0;

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  std::string s = vformat_text(f, ap);
  va_end(ap);
  return s;
}

// memberimport shows a reserved id's class inside a 13-character field of
// stars, the text centred.
std::string starred(const std::string& text) {
  // An odd surplus star goes to the right: " FREE " leaves 7, giving 3 on the left and 4 on the
  // right.
  const std::size_t width = 13;
  if (text.size() >= width) return text;
  std::size_t left = (width - text.size()) / 2;
  return std::string(left, '*') + text + std::string(width - text.size() - left, '*');
}

std::string schema_id_parts(std::int32_t id) {
  // Unsigned, so that negative ids shift in zeros. The parts are the top 3, middle 15 and low 14
  // bits: 536903685 prints as 1, 2 and 5.
  std::uint32_t u = static_cast<std::uint32_t>(id);
  return fmt("%1d/%5d/%5d", static_cast<int>(u >> 29), static_cast<int>((u >> 14) & 0x7FFF),
             static_cast<int>(u & 0x3FFF));
}

}  // namespace

std::int16_t& dump_indent() { return g_indent; }

std::string id_number_label(std::int32_t id) {
  return fmt("* %*ld *", profile_table().id_label_width, static_cast<long>(id));
}

std::string sub_chunk_label(std::int32_t id) {
  if (profile_table().short_texts) {
    if (id == -1) return starred(" FREE ");
    // Each range counts from 1: -2 gives sys1, -20 app1, -50 ms1. Ids below -99 fall through to
    // the three-part form.
    if (id <= -2 && id >= -19) return starred(fmt(" (sys%d) ", -id - 1));
    if (id <= -20 && id >= -49) return starred(fmt(" (app%d) ", -id - 19));
    if (id <= -50 && id >= -99) return starred(fmt(" (ms%d) ", -id - 49));
    return schema_id_parts(id);
  }
  switch (id) {
    case -1: return "** FREE    **";
    case -2: return "** TEMP #1 **";
    case -3: return "** TEMP #2 **";
    case -20: return "** APP #1  **";
    case -21: return "** APP #2  **";
    case -22: return "** APP #3  **";
    case -23: return "** APP #4  **";
    case -24: return "** APP #5  **";
    default: return schema_id_parts(id);
  }
}

std::string label_for_chunk(const Chunk* c, std::int32_t id) {
  return chunk_name(c) == kSchemaRecordChunk ? sub_chunk_label(id) : id_number_label(id);
}

std::string sub_chunk_flags_text(std::uint8_t flags) {
  std::string s;
  if (flags & kScLocked) s += 'L';
  if (flags & kScSwapped) s += 'S';
  if (flags & kScResident) s += 'Z';
  return s;
}

std::string chunk_address_text(const Chunk* c, const void* p) {
  if (!p) return "00000000";
  return fmt("%08X", static_cast<unsigned>(offset_in_chunk(c, p)));
}

void dump_chunks(Chunk* c) {
  const ProfileTexts& texts = profile_table().texts;
  if (!c) {
    log_line("%s", texts.dump_null);
    ProcessError(kErrInternal, "dump_chunks", 1);
    return;
  }
  LibrarySettings& s = library_settings();
  // Saved per call, so a nested dump puts back the 0 it found and only the outermost call restores
  // the caller's echo setting.
  std::int16_t saved_echo = s.log_echo;
  s.log_echo = 0;
  std::string name = chunk_name(c);
  log_line("%*sdump_chunks(%s):", g_indent, "", name.c_str());
  bool schema = name == kSchemaRecordChunk;
  bool cache = name == "Cache";
  std::uint32_t use_counter = pool_state().use_counter;
  std::uint32_t sum = 0;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
    std::int32_t id = sc_id(h);
    std::uint16_t size = sc_size(h);
    std::uint8_t flags = sc_flags(h);
    sum += size;
    bool is_free = id == kFreeId;
    // A swapped-out stub keeps its former size in the stamp field, so that is shown as it stands.
    // Otherwise the unsigned difference stays right when the counter wraps: counter 5 and stamp
    // 0xFFFFFFFE give 7.
    long age = is_free ? 0
               : (flags & kScSwapped)
                   ? static_cast<long>(sc_stamp(h))
                   : static_cast<long>(static_cast<std::uint32_t>(use_counter - sc_stamp(h)));
    std::string ftext = sub_chunk_flags_text(flags);
    std::string line = fmt("%*s%s ", g_indent, "", chunk_address_text(c, h).c_str());
    if (cache && id >= 0) {
      std::int32_t cls = -1, subtype = -1;
      auto& probe = pool_seams().object_class_of;
      // A failed lookup may have written one of the two, so both go back to -1.
      if (!probe || !probe(id, &cls, &subtype)) cls = subtype = -1;
      line += fmt(texts.dump_cache_line, static_cast<long>(id), static_cast<int>(cls),
                  static_cast<int>(subtype), size, age, ftext.c_str());
    } else {
      std::string label = (schema || cache) ? sub_chunk_label(id) : id_number_label(id);
      line += fmt(texts.dump_line, label.c_str(), size, age, ftext.c_str());
    }
    bool shows_data = !is_free && id != kSwapStubId && !(flags & (kScSwapped | kScResident));
    if (shows_data) {
      // Header and trailer units hold no data: size 3 gives 14 bytes, size 1 none.
      std::uint32_t avail = size >= 2 ? size * kUnit - 2 * kUnit : 0;
      std::uint32_t count = avail < 16 ? avail : 16;
      const std::uint8_t* d = sc_data(h);
      for (std::uint32_t i = 0; i < count; ++i)
        line.push_back(d[i] < 32 || d[i] > 126 ? '.' : static_cast<char>(d[i]));
    }
    log_text(line);
    if (shows_data && chunk_is_nested_parent(c) && sub_chunk_holds_chunk(c, h)) {
      // The nested call reads its indentation from this counter, so the 5 must come off again
      // before the next sibling.
      g_indent = static_cast<std::int16_t>(g_indent + 5);
      dump_chunks(as_chunk(sc_data(h)));
      g_indent = static_cast<std::int16_t>(g_indent - 5);
    }
  }
  // The walk also ends early at a zero size or a last flag, which shows up here as a differing
  // sum.
  if (sum != chunk_total_units(c)) {
    log_line(texts.dump_size_mismatch, static_cast<int>(sum), static_cast<int>(chunk_total_units(c)));
  }
  s.log_echo = saved_echo;
}

}  // namespace dblib
