/*
 * Opens a table file, moves over its records, hands out their bytes for reading or changing, and
 * closes it. db_go only sets the record number and state; the file is read when db_recdata,
 * db_deleted or db_recwrite asks the cache for that number, and the cache calls back into
 * db_readrec and db_writerec. Before a record is changed its old keys are saved, and the next move
 * or the flush hook settles them, so a caller must get the write pointer from db_recwrite and not
 * alter the bytes from db_recdata. The order hooks are shared by all tables, and each hook may be
 * absent.
 */
#include "dbase/table/table.h"

#include <cstring>
#include <utility>

#include "dbase/table/block_cache.h"
#include "dbase/table/dbf_layout.h"
#include "dbase/table/dos_services.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/file_access.h"
#include "dbase/table/memo.h"
#include "dbase/table/tagged_heap.h"

namespace dbase {

namespace {

// One set for the process, copied in by db_set_order_hooks; callers test each pointer before use.
DbOrderHooks g_hooks;

// Record numbers travel as signed 32-bit block numbers through the cache.
constexpr std::uint32_t kMaxRecordCount = 0x7FFFFFFE;

// Record 1 follows the header directly: with a 97-byte header and 20-byte records, record 3 starts
// at 97 + 2 * 20 = 137. The arithmetic is 64-bit because the product can pass 32 bits.
std::int64_t record_offset(const DbTable* t, std::int64_t n) {
  return static_cast<std::int64_t>(t->header.size()) + (n - 1) * t->record_length;
}

void db_readrec(void* owner, std::uint8_t* buf, std::int32_t n) {
  DbTable* t = static_cast<DbTable*>(owner);
  // A position outside the file, such as the one past the end, yields a blank record without
  // touching the file, so reading there does not fail.
  if (n < 1 || static_cast<std::uint32_t>(n) > t->record_count) {
    std::memset(buf, dbf::kBlankFlag, t->record_length);
    return;
  }
  x_seek(t->handle, record_offset(t, n));
  x_read(t->handle, buf, t->record_length);
}

void db_writerec(void* owner, std::uint8_t* buf, std::int32_t n) {
  DbTable* t = static_cast<DbTable*>(owner);
  x_seek(t->handle, record_offset(t, n));
  x_write(t->handle, buf, t->record_length);
}

[[noreturn]] void bad_table(const char* what) { x_raise(kXNotDbase, std::string_view(what)); }

// Reads the fixed start first, since it holds the length of the whole header, then the full image.
// The table's header and field count are set only after the last check; a raise before that leaves
// the header empty, and db_close then has nothing to write.
void db_readheader(DbTable* t) {
  std::uint8_t first[dbf::kFirstRead];
  x_seek(t->handle, 0);
  x_read(t->handle, first, sizeof first);
  if ((first[dbf::kVersion] & dbf::kVersionMask) != dbf::kVersionDbase3) x_raise_code(kXNotDbase);
  int header_length = static_cast<std::int16_t>(dbf::get_u16(first + dbf::kHeaderLength));
  // A negative length (a damaged header) cannot be an image size.
  if (header_length < 0) bad_table("negative header length");
  // With 32-byte descriptors a 97-byte header gives 97 / 32 - 1 = 2 fields, and the end mark is
  // expected at byte 96. A header shorter than one descriptor gives -1, which skips the field
  // loop.
  int fields = header_length / static_cast<int>(dbf::kDescriptorSize) - 1;
  // The table takes the image only once it is checked.
  std::vector<std::uint8_t> header(static_cast<std::size_t>(header_length), 0);
  x_seek(t->handle, 0);
  x_read(t->handle, header.data(), header.size());
  std::uint32_t offset = 0;
  for (int i = 0; i < fields; ++i) {
    std::uint8_t* d = header.data() + dbf::kDescriptorSize * (i + 1);
    // The image's offset slot is overwritten with the running sum of field lengths, counted from
    // the byte after the deletion flag: lengths 10 and 5 give offsets 0 and 10. The sum itself
    // stays 32 bits wide, so the later check against the record length sees no wrapped value.
    dbf::put_u16(d + dbf::kFieldOffset, static_cast<std::uint16_t>(offset));
    offset += d[dbf::kFieldLength];
  }
  std::int64_t end = static_cast<std::int64_t>(dbf::kDescriptorSize) * (fields + 1);
  if (end >= header_length || header[static_cast<std::size_t>(end)] != dbf::kDescriptorEnd)
    x_raise_code(kXNoHeaderEnd);
  // Every field must lie inside the record, behind the deletion flag, so
  // that no field read passes the record's end.
  std::uint16_t record_length = dbf::get_u16(header.data() + dbf::kRecordLength);
  if (record_length < 1) bad_table("record length 0");
  if (offset > static_cast<std::uint32_t>(record_length - 1)) bad_table("fields longer than the record");
  t->field_count = static_cast<std::uint16_t>(fields);
  t->header = std::move(header);
}

// Without a flush hook there are no orders to update, so dropping the saved-keys mark is enough to
// let the next record save afresh.
void flushkeys(DbTable* t) {
  if (g_hooks.flushkeys) {
    g_hooks.flushkeys(t);
  } else if (t->keys_saved) {
    t->keys_saved = false;
    t->order_positioned = false;
  }
}

const std::uint8_t* record_block(DbTable* t) {
  return x_cache_read(t->record_client, static_cast<std::int32_t>(t->current));
}

}  // namespace

void db_set_order_hooks(const DbOrderHooks& hooks) { g_hooks = hooks; }

DbTable* db_open(std::string_view path, std::uint32_t cache_size) {
  // A half-built table is closed again on a raise; nothing of it is
  // written back (it is not modified yet).
  DbTableOwner t(x_new<DbTable>(kTagTable));
  XRegion region;
  // The name as given stands in until the open has succeeded; then the full path replaces it,
  // which db_openmemo uses to build the memo file's name.
  t->path = std::string(path);
  t->handle = x_open(path);
  t->path = x_fullpath(path);
  db_readheader(t.get());
  const std::uint8_t* h = t->header.data();
  t->record_count = dbf::get_u32(h + dbf::kRecordCount);
  t->record_length = dbf::get_u16(h + dbf::kRecordLength);
  // The limit leaves room for the past-end position: 0x7FFFFFFE + 1 is still the largest signed
  // 32-bit number.
  if (t->record_count > kMaxRecordCount) bad_table("record count too large");
  std::uint32_t block = cache_size >= t->record_length ? cache_size : t->record_length;
  // This check must come before the cast below, which would otherwise cut a larger size to 16
  // bits.
  if (block > kXAllocMax) x_raise_code(kXNoMemory);
  t->record_cache = x_cache_new(static_cast<std::uint16_t>(block), 0, 0);
  t->record_client = x_cache_open(t->record_cache, t.get(), db_readrec, db_writerec);
  // An empty table ends up past its end here, with current record 1.
  db_go(t.get(), 1, kDbGoAbsolute);
  if (h[dbf::kVersion] & dbf::kVersionMemoBit) db_openmemo(t.get());
  return t.release();
}

// Also takes a half-built table from db_open, so each step tests whether its resource exists. The
// order matters: orders close while records can still be read, and the cache goes before the
// header and handle because db_writerec needs the header's size and an open file.
void db_close(DbTable* t) {
  for (int slot = 0; slot < kDbOrderSlots; ++slot)
    if (t->orders[slot] && g_hooks.closeorder) g_hooks.closeorder(t, slot);
  if (t->record_cache) {
    x_cache_free(t->record_cache);
    t->record_cache = nullptr;
    t->record_client = nullptr;
  }
  if (!t->header.empty()) {
    if (t->modified) {
      int month, day, year;
      get_dos_date(&month, &day, &year);
      // The year is stored as one byte counted from 1900, so 2024 becomes 124.
      t->header[dbf::kUpdateYear] = static_cast<std::uint8_t>((year - 1900) & 0xFF);
      t->header[dbf::kUpdateMonth] = static_cast<std::uint8_t>(month);
      t->header[dbf::kUpdateDay] = static_cast<std::uint8_t>(day);
      x_seek(t->handle, 0);
      x_write(t->handle, t->header.data(), t->header.size());
      t->modified = false;
    }
    t->header.clear();
  }
  if (t->handle >= 0) {
    dos::close(t->handle);
    t->handle = -1;
  }
  if (t->memo) {
    DbtMemoFile* m = t->memo;
    t->memo = nullptr;
    db_closememo(m);
  }
  x_delete(t);
}

std::uint32_t db_reccount(const DbTable* t) { return t->record_count; }
std::uint16_t db_reclen(const DbTable* t) { return t->record_length; }

// Works out the target record first, then settles the keys of the record being left, then moves. A
// relative move by 0 returns at once and leaves keys and order position alone.
std::int64_t db_go(DbTable* t, std::int64_t n, std::int16_t mode) {
  std::int64_t target;
  switch (mode) {
    case kDbGoAbsolute: target = n; break;
    case kDbGoRelative:
      if (n == 0) return t->current;
      target = t->current + n;
      break;
    case kDbGoFromEnd: target = n + t->record_count; break;
    default: x_raise_code(kXBadMode);
  }
  flushkeys(t);
  t->order_positioned = false;
  if (target <= 0) {
    // Moving before the start works once; a second such move in that state raises. The inner call
    // puts the table on record 1, and the state is then overwritten.
    if (t->state == kDbBeforeStart) x_raise_code(kXBeforeStart);
    db_go(t, 1, kDbGoAbsolute);
    t->state = kDbBeforeStart;
    return t->current;
  }
  if (target > t->record_count) {
    // Kept as the library always moved: a move to record 1 is allowed
    // from past the end (an empty table stays there).
    if (t->state == kDbPastEnd && target != 1) x_raise_code(kXShortRead);
    t->current = static_cast<std::int64_t>(t->record_count) + 1;
    t->state = kDbPastEnd;
  } else {
    t->current = target;
    t->state = kDbOnRecord;
  }
  return t->current;
}

// The cached block begins with the deletion flag, which is skipped here.
const std::uint8_t* db_recdata(DbTable* t) { return record_block(t) + 1; }

int db_deleted(DbTable* t) { return record_block(t)[0] == dbf::kDeletedFlag ? 1 : 0; }

void db_savekeys(DbTable* t) {
  // Only the first call for a record saves; a later one would take keys from data that may already
  // be changed.
  if (t->keys_saved) return;
  t->keys_saved = true;
  for (DbOrder* order : t->orders)
    if (order && g_hooks.savekey) g_hooks.savekey(t, order);
}

// The keys are saved before the pointer is handed out, because afterwards the caller overwrites
// the old field values. Setting modified makes db_close rewrite the header with a new date.
std::uint8_t* db_recwrite(DbTable* t) {
  if (t->state == kDbPastEnd) x_raise_code(kXShortRead);
  db_savekeys(t);
  t->modified = true;
  return x_cache_write(t->record_client, static_cast<std::int32_t>(t->current)) + 1;
}

// Index -1 steps back from the field data to the deletion flag. Going through db_recwrite gives
// the flag change the same key saving and past-end check as a field change.
void db_delete(DbTable* t) { db_recwrite(t)[-1] = dbf::kDeletedFlag; }
void db_recall(DbTable* t) { db_recwrite(t)[-1] = dbf::kBlankFlag; }

}  // namespace dbase
