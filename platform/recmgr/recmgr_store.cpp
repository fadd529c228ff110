#include "platform/recmgr/recmgr_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_key.h"

namespace recmgr {
namespace {

constexpr int kApplicationId = 0x524D4752;  // "RMGR"
constexpr int kFormatVersion = 1;
// A lock another process holds is waited for this long, then reported.
constexpr int kBusyTimeoutMs = 2000;
// SQLite's own checkpoint bound of the write-ahead log, in pages.
constexpr int kWalAutocheckpointPages = 1000;
// Positions are 32-bit and the layer above keeps them signed, -1 for none.
constexpr std::int64_t kLastPosition = 0x7FFFFFFF;

Journal g_journal = Journal::WalNormal;
bool g_grouping = false;
bool g_hold = false;
std::int16_t g_group_failure = kStatusOk;
std::vector<std::string> g_notices;

// How a file is read: written through, or one of the read-only ways.
enum class Reading {
  Writer,
  SharedLog,  // a writer's log and its index beside the file: read through them, never written
  OwnLog,     // a log without its index (read-only directory): read into memory, no locks
  Immutable,  // no log: the file alone, no lock, nothing made beside it
};

// What the file and its journals look like on the disk; a reader that
// keeps no lock opens again when it changes.
struct Fingerprint {
  bool operator==(const Fingerprint&) const = default;
  ino_t file_inode = 0;
  off_t file_size = 0;
  std::int64_t file_time = 0;
  bool log = false;
  ino_t log_inode = 0;
  off_t log_size = 0;
  std::int64_t log_time = 0;
  bool log_index = false;
};

Fingerprint fingerprint_of(const std::string& path) {
  Fingerprint fp;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    fp.file_inode = st.st_ino;
    fp.file_size = st.st_size;
    fp.file_time = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }
  if (::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0) {
    fp.log = true;
    fp.log_inode = st.st_ino;
    fp.log_size = st.st_size;
    fp.log_time = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }
  fp.log_index = ::stat((path + "-shm").c_str(), &st) == 0;
  return fp;
}

Reading reading_for(const Fingerprint& fp) {
  if (!fp.log) return Reading::Immutable;
  return fp.log_index ? Reading::SharedLog : Reading::OwnLog;
}

std::int16_t status_of(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return kStatusOk;
    case SQLITE_FULL: return kStatusDiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kStatusFileLocked;
    case SQLITE_CONSTRAINT: return kStatusDuplicateKey;
    // A write the file system refuses (read-only media, no permission).
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return kStatusAccessDenied;
    default: return kStatusIoError;
  }
}

std::string key_column(int k) { return "k" + std::to_string(k); }
std::string seq_column(int k) { return "s" + std::to_string(k); }

// Resets a statement when the scope ends, so that no read stays open.
struct ResetOnExit {
  sqlite3_stmt* s;
  ~ResetOnExit() { sqlite3_reset(s); }
};

struct AutoSegment {
  int key;
  int segment;
  const KeySegment* seg;
};

}  // namespace

struct WalkCursor {
  // Per key: the statement going on forward [2k] and backward [2k + 1].
  std::vector<sqlite3_stmt*> statements;
  sqlite3_stmt* live = nullptr;  // stepped and not reset: it stands at `at`
  int key = -1;
  bool forward = true;
  std::uint32_t at = 0;
  std::chrono::steady_clock::time_point started;

  void stop() {
    if (live) sqlite3_reset(live);
    live = nullptr;
  }
  ~WalkCursor() {
    for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
  }
};

struct StoreFile {
  sqlite3* db = nullptr;
  bool read_only = false;
  std::string path;
  Reading reading = Reading::Writer;
  Fingerprint seen;  // of a read-only file, when it was opened
  // The open transaction: one write's, or (grouped) a group's.
  bool in_transaction = false;
  bool grouped = false;
  // Held writes: the file's write-ahead log held nothing else when they
  // began (so that removing the log takes them back), and the log is not
  // checkpointed until the held commit is through.
  bool held_undoable = false;
  int group_writes = 0;
  std::chrono::steady_clock::time_point group_start;
  // The counters as the open transaction has them; written into it before
  // it commits.
  std::int64_t next_sequence = 0;
  std::vector<std::int64_t> highest;  // per autoincrement segment
  bool counters_changed = false;
  FileDef def;
  std::vector<AutoSegment> autoinc;
  std::string columns;  // the columns a Row is read from
  std::vector<std::array<sqlite3_stmt*, 9>> seek;
  sqlite3_stmt* direct = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* get_sequence = nullptr;
  sqlite3_stmt* set_sequence = nullptr;
  sqlite3_stmt* get_highest = nullptr;
  sqlite3_stmt* set_highest = nullptr;
  std::vector<std::unique_ptr<WalkCursor>> cursors;

  // A write never runs beside a read that a walk keeps open.
  void stop_walks() {
    for (auto& c : cursors) c->stop();
  }

  ~StoreFile() {
    // Closing commits what is grouped (a process that ends normally keeps
    // every write it was told was done); held writes were never told done.
    if (g_hold)
      store_rollback(*this);
    else
      store_commit(*this);
    cursors.clear();
    for (auto& a : seek)
      for (sqlite3_stmt* s : a) sqlite3_finalize(s);
    for (sqlite3_stmt* s : {direct, insert, update, remove, begin, commit, rollback, get_sequence,
                            set_sequence, get_highest, set_highest})
      sqlite3_finalize(s);
    if (db) sqlite3_close(db);
  }
};

void StoreFileDeleter::operator()(StoreFile* f) const { delete f; }

void set_journal(Journal j) { g_journal = j; }

void store_set_grouping(bool on) { g_grouping = on; }
bool store_grouping() { return g_grouping; }
void store_set_hold(bool on) { g_hold = on; }
bool store_hold() { return g_hold; }

namespace {

int prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** out) {
  return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
}

void remove_journals(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

std::string directory_of(const std::string& path) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  return dir.empty() ? std::string(".") : dir.string();
}

// Whether the process may make and replace files in the file's directory.
bool directory_writable(const std::string& path) { return ::access(directory_of(path).c_str(), W_OK) == 0; }

// Whether the process may write the file and make the journal files
// beside it.
bool writable(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 && directory_writable(path);
}

// Makes an existing file hold all its committed records by itself before
// it is replaced: a killed writer's log is checkpointed into it and the
// journals go (SQLite removes them when its last connection closes). 0, or
// kStatusFileLocked when another process has the file open (its journals
// are never taken from under it). A file that is not an SQLite database
// has no journal of its own.
std::int16_t settle_old_file(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A read rolls back a hot journal; the checkpoint empties a log.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master; PRAGMA wal_checkpoint(TRUNCATE);", nullptr,
                      nullptr, nullptr);
  }
  sqlite3_close(db);
  if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
    remove_journals(path);
    return kStatusOk;
  }
  if (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY || rc == SQLITE_PERM) return kStatusAccessDenied;
  if (rc != SQLITE_OK) return status_of(rc) == kStatusIoError ? kStatusFileLocked : status_of(rc);
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    if (std::filesystem::exists(path + suffix, ec)) return kStatusFileLocked;
  return kStatusOk;
}

// The file name as an SQLite URI (file:...), its special characters escaped.
std::string uri_of(const std::string& path) {
  std::string out = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int open_uri(const std::string& uri, sqlite3** db) {
  int rc = sqlite3_open_v2(uri.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(*db);
    *db = nullptr;
  }
  return rc;
}

// Whether the first page and the schema can be read.
bool readable(sqlite3* db) {
  return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens a file that cannot be written, never making anything beside it:
// through the log and its index a writer keeps beside it (read-only);
// through a log without its index (which a read-only directory keeps from
// being made) read into memory, without locks, as nobody can be writing
// it; or the file alone as an immutable database. What cannot be read is
// said in a notice.
int open_read_only(const std::string& path, Reading want, sqlite3** db, Reading* got) {
  const std::string uri = uri_of(path);
  int rc = SQLITE_CANTOPEN;
  if (want == Reading::SharedLog) {
    rc = open_uri(uri + "?mode=ro&readonly_shm=1", db);
    if (rc == SQLITE_OK && readable(*db)) {
      *got = Reading::SharedLog;
      return SQLITE_OK;
    }
    sqlite3_close(*db);
    *db = nullptr;
    want = Reading::OwnLog;
  }
  if (want == Reading::OwnLog) {
    rc = open_uri(uri + "?mode=ro&vfs=unix-none", db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(*db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && readable(*db)) {
      *got = Reading::OwnLog;
      return SQLITE_OK;
    }
    sqlite3_close(*db);
    *db = nullptr;
    g_notices.push_back(path + ": the log beside it (" + path +
                        "-wal) cannot be read; the records written since its last checkpoint are not seen");
  }
  *got = Reading::Immutable;
  return open_uri(uri + "?mode=ro&immutable=1", db);
}

std::string schema_sql(const FileDef& def) {
  std::string sql =
      "CREATE TABLE recmgr_file(definition BLOB NOT NULL, next_sequence INTEGER NOT NULL);"
      "CREATE TABLE recmgr_autoinc(key_number INTEGER, segment INTEGER, highest INTEGER NOT NULL,"
      " PRIMARY KEY(key_number, segment));"
      "CREATE TABLE records(position INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (std::size_t k = 0; k < def.keys.size(); ++k) {
    sql += ", " + key_column(static_cast<int>(k)) + " BLOB NOT NULL";
    if (def.keys[k].duplicates) sql += ", " + seq_column(static_cast<int>(k)) + " INTEGER NOT NULL";
  }
  sql += ");";
  for (std::size_t k = 0; k < def.keys.size(); ++k) {
    int ki = static_cast<int>(k);
    if (def.keys[k].duplicates)
      sql += "CREATE INDEX key" + std::to_string(k) + " ON records(" + key_column(ki) + ", " +
             seq_column(ki) + ");";
    else
      sql += "CREATE UNIQUE INDEX key" + std::to_string(k) + " ON records(" + key_column(ki) + ");";
  }
  for (std::size_t k = 0; k < def.keys.size(); ++k)
    for (std::size_t s = 0; s < def.keys[k].segments.size(); ++s)
      if (def.keys[k].segments[s].type == kTypeAutoIncrement)
        sql += "INSERT INTO recmgr_autoinc VALUES(" + std::to_string(k) + ", " + std::to_string(s) + ", 0);";
  return sql;
}

const char* journal_pragmas() {
  switch (g_journal) {
    case Journal::WalFull: return "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
    case Journal::RollbackNormal: return "PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL;";
    case Journal::RollbackFull: return "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
    case Journal::WalNormal: break;
  }
  return "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
}

std::string seek_sql(const StoreFile& f, int k, Seek how) {
  const bool dup = f.def.keys[static_cast<std::size_t>(k)].duplicates;
  const std::string kc = key_column(k), sc = seq_column(k);
  const std::string up = dup ? " ORDER BY " + kc + ", " + sc + " LIMIT 1" : " ORDER BY " + kc + " LIMIT 1";
  const std::string down =
      dup ? " ORDER BY " + kc + " DESC, " + sc + " DESC LIMIT 1" : " ORDER BY " + kc + " DESC LIMIT 1";
  std::string sql = "SELECT " + f.columns + " FROM records";
  switch (how) {
    case Seek::Equal: return sql + " WHERE " + kc + " = ?1" + up;
    case Seek::Greater: return sql + " WHERE " + kc + " > ?1" + up;
    case Seek::GreaterOrEqual: return sql + " WHERE " + kc + " >= ?1" + up;
    case Seek::Less: return sql + " WHERE " + kc + " < ?1" + down;
    case Seek::LessOrEqual: return sql + " WHERE " + kc + " <= ?1" + down;
    case Seek::First: return sql + up;
    case Seek::Last: return sql + down;
    case Seek::After:
      return sql + (dup ? " WHERE (" + kc + ", " + sc + ") > (?1, ?2)" : " WHERE " + kc + " > ?1") + up;
    case Seek::Before:
      return sql + (dup ? " WHERE (" + kc + ", " + sc + ") < (?1, ?2)" : " WHERE " + kc + " < ?1") + down;
  }
  return sql;
}

// The rows after (forward) or before a record, in the key's order: a walk
// steps through them.
std::string walk_sql(const StoreFile& f, int k, bool forward) {
  const bool dup = f.def.keys[static_cast<std::size_t>(k)].duplicates;
  const std::string kc = key_column(k), sc = seq_column(k);
  const char* op = forward ? " > " : " < ";
  const char* dir = forward ? "" : " DESC";
  std::string sql = "SELECT " + f.columns + " FROM records WHERE ";
  if (dup) return sql + "(" + kc + ", " + sc + ")" + op + "(?1, ?2) ORDER BY " + kc + dir + ", " + sc + dir;
  return sql + kc + op + "?1 ORDER BY " + kc + dir;
}

// False for a stored record shorter than the fixed part or a position
// outside 32 bits, which only damage to the file can leave: its keys would
// be read past its end, or an update would reach another record.
bool read_row(const StoreFile& f, sqlite3_stmt* s, Row* out) {
  const std::int64_t position = sqlite3_column_int64(s, 0);
  out->position = static_cast<std::uint32_t>(position);
  const void* blob = sqlite3_column_blob(s, 1);
  int n = sqlite3_column_bytes(s, 1);
  out->data.assign(static_cast<const char*>(blob ? blob : ""), static_cast<std::size_t>(n));
  out->sequence.assign(f.def.keys.size(), 0);
  int col = 2;
  for (std::size_t k = 0; k < f.def.keys.size(); ++k)
    if (f.def.keys[k].duplicates) out->sequence[k] = sqlite3_column_int64(s, col++);
  return out->data.size() >= f.def.record_length && position >= 0 && position <= kLastPosition;
}

int bind_blob(sqlite3_stmt* s, int i, const std::string& b) {
  return sqlite3_bind_blob(s, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// Runs a statement that returns no row (or ignores it).
int run(sqlite3_stmt* s) {
  ResetOnExit r{s};
  int rc = sqlite3_step(s);
  return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

int read_sequence(StoreFile& f, std::int64_t* seq) {
  ResetOnExit r{f.get_sequence};
  int rc = sqlite3_step(f.get_sequence);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  *seq = sqlite3_column_int64(f.get_sequence, 0);
  return SQLITE_OK;
}

int read_highest(StoreFile& f, const AutoSegment& a, std::int64_t* highest) {
  ResetOnExit r{f.get_highest};
  sqlite3_bind_int(f.get_highest, 1, a.key);
  sqlite3_bind_int(f.get_highest, 2, a.segment);
  int rc = sqlite3_step(f.get_highest);
  *highest = rc == SQLITE_ROW ? sqlite3_column_int64(f.get_highest, 0) : 0;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The counters go into the open transaction.
int write_counters(StoreFile& f) {
  if (!f.counters_changed) return SQLITE_DONE;
  sqlite3_bind_int64(f.set_sequence, 1, f.next_sequence);
  int rc = run(f.set_sequence);
  for (std::size_t i = 0; i < f.autoinc.size() && rc == SQLITE_DONE; ++i) {
    sqlite3_bind_int(f.set_highest, 1, f.autoinc[i].key);
    sqlite3_bind_int(f.set_highest, 2, f.autoinc[i].segment);
    sqlite3_bind_int64(f.set_highest, 3, f.highest[i]);
    rc = run(f.set_highest);
  }
  if (rc == SQLITE_DONE) f.counters_changed = false;
  return rc;
}

void record_group_failure(std::int16_t st) {
  if (g_group_failure == kStatusOk) g_group_failure = st == kStatusOk ? kStatusIoError : st;
}

// Commits the open transaction: 0 or the failure status (its writes are
// then gone).
std::int16_t finish_transaction(StoreFile& f) {
  if (!f.in_transaction) return kStatusOk;
  f.in_transaction = false;
  f.stop_walks();
  int rc = write_counters(f);
  if (rc == SQLITE_DONE) rc = run(f.commit);
  if (rc == SQLITE_DONE) return kStatusOk;
  run(f.rollback);
  f.counters_changed = false;
  const std::int16_t st = status_of(rc) == kStatusOk ? kStatusIoError : status_of(rc);
  // The writes of a group were answered as done: the program must hear
  // that they were lost.
  if (f.grouped) record_group_failure(st);
  return st;
}

// Held writes begin on a file: everything committed before is moved from
// the write-ahead log into the file, and the log stays uncheckpointed, so
// that the log holds only the held transaction once it is committed.
void begin_hold(StoreFile& f) {
  f.held_undoable = false;
  if (g_journal != Journal::WalNormal && g_journal != Journal::WalFull) return;
  int log = -1, done = -1;
  if (sqlite3_wal_checkpoint_v2(f.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done) != SQLITE_OK) return;
  // Neither a full log nor the close may move the commit into the file
  // before every file has committed.
  sqlite3_wal_autocheckpoint(f.db, 0);
  sqlite3_db_config(f.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  f.held_undoable = log == 0;
}

void end_hold(StoreFile& f) {
  if (g_journal == Journal::WalNormal || g_journal == Journal::WalFull) {
    sqlite3_wal_autocheckpoint(f.db, kWalAutocheckpointPages);
    sqlite3_db_config(f.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }
  f.held_undoable = false;
}

// A write begins: in the file's open group, else in a transaction of its
// own (grouped: one that the next writes join). The counters are read
// once per transaction.
int begin_write(StoreFile& f) {
  if (f.in_transaction) return SQLITE_DONE;
  if (g_hold) begin_hold(f);
  int rc = run(f.begin);
  if (rc != SQLITE_DONE) return rc;
  rc = read_sequence(f, &f.next_sequence);
  f.highest.assign(f.autoinc.size(), 0);
  for (std::size_t i = 0; i < f.autoinc.size() && rc == SQLITE_OK; ++i)
    rc = read_highest(f, f.autoinc[i], &f.highest[i]);
  if (rc != SQLITE_OK) {
    run(f.rollback);
    return rc;
  }
  f.in_transaction = true;
  f.grouped = g_grouping || g_hold;
  f.group_writes = 0;
  f.group_start = std::chrono::steady_clock::now();
  f.counters_changed = false;
  return SQLITE_DONE;
}

// A write failed. Each write changes the file with one statement, which
// takes itself back, and the counters change only after it: a group goes
// on. A write of its own ends its transaction. Some failures (a full disk,
// an I/O error) end the whole transaction: a group's writes are then lost.
std::int16_t fail(StoreFile& f, int rc) {
  const std::int16_t st = status_of(rc) == kStatusOk ? kStatusIoError : status_of(rc);
  if (!f.grouped) {
    run(f.rollback);
    f.in_transaction = false;
    f.counters_changed = false;
  } else if (sqlite3_get_autocommit(f.db)) {
    f.in_transaction = false;
    f.counters_changed = false;
    record_group_failure(st);
  }
  return st;
}

// A write that succeeded ends: its own transaction commits; a group's
// commits when it reached its bound.
std::int16_t end_write(StoreFile& f) {
  if (!f.grouped) return finish_transaction(f);
  if (g_hold) return kStatusOk;
  if (++f.group_writes < kGroupWrites &&
      std::chrono::steady_clock::now() - f.group_start < std::chrono::milliseconds(kGroupMilliseconds))
    return kStatusOk;
  return finish_transaction(f);
}

std::int64_t load_signed(const std::uint8_t* p, int n) {
  return n == 2 ? static_cast<std::int16_t>(get_u16(p)) : static_cast<std::int32_t>(get_u32(p));
}

// Autoincrement segments: a 0 takes one more than the highest number the
// segment has held; any value raises the highest. Numbers are never handed
// out twice, so that a reference to a deleted record cannot reach a new one.
// The highest numbers the record leaves go to *highest.
int apply_autoincrement(const StoreFile& f, std::string* record, bool assign,
                        std::vector<std::int64_t>* highest) {
  *highest = f.highest;
  for (std::size_t i = 0; i < f.autoinc.size(); ++i) {
    const AutoSegment& a = f.autoinc[i];
    auto* p = reinterpret_cast<std::uint8_t*>(record->data()) + a.seg->position - 1;
    const int n = a.seg->length;
    std::int64_t v = load_signed(p, n);
    std::int64_t& top = (*highest)[i];
    if (v == 0 && assign) {
      const std::int64_t max =
          n == 2 ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
      if (top >= max) return SQLITE_FULL;
      v = top + 1;
      if (n == 2)
        put_u16(p, static_cast<std::uint16_t>(v));
      else
        put_u32(p, static_cast<std::uint32_t>(v));
    }
    if (v > top) top = v;
  }
  return SQLITE_OK;
}

// The counters after a write that succeeded.
void take_counters(StoreFile& f, std::int64_t next_sequence, std::vector<std::int64_t>&& highest) {
  if (next_sequence != f.next_sequence || highest != f.highest) f.counters_changed = true;
  f.next_sequence = next_sequence;
  f.highest = std::move(highest);
}

}  // namespace

std::int16_t store_commit(StoreFile& f) { return finish_transaction(f); }

bool store_pending(const StoreFile& f) { return f.in_transaction; }

void store_rollback(StoreFile& f) {
  if (!f.in_transaction) return;
  run(f.rollback);
  f.in_transaction = false;
  f.counters_changed = false;
  end_hold(f);
}

namespace {

constexpr const char* kCommitMarkSuffix = "-commit";

// The files of an interrupted held commit, as its mark lists them.
std::vector<std::string> marked_files(const std::string& mark) {
  std::vector<std::string> out;
  std::FILE* in = std::fopen(mark.c_str(), "rb");
  if (!in) return out;
  std::string text;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
  std::fclose(in);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

bool write_mark(const std::string& mark, const std::string& text) {
  std::FILE* out = std::fopen(mark.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0 &&
            ::fsync(fileno(out)) == 0;
  ok = std::fclose(out) == 0 && ok;
  return ok;
}

// A held commit of several files that a killed process left unfinished:
// each file's log holds only that commit (or nothing), so removing the
// logs takes the files back to what they held before it. The marks go
// last, so that an interrupted recovery is done again.
void recover_held_commit(const std::string& host_path) {
  const std::string mark = host_path + kCommitMarkSuffix;
  std::error_code ec;
  if (!std::filesystem::exists(mark, ec)) return;
  const std::vector<std::string> files = marked_files(mark);
  for (const std::string& file : files)
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
  for (const std::string& file : files) std::filesystem::remove(file + kCommitMarkSuffix, ec);
  std::filesystem::remove(mark, ec);
}

}  // namespace

namespace {
std::function<void(int)>& held_commit_hook() {
  static std::function<void(int)> hook;
  return hook;
}
}  // namespace

void store_set_held_commit_hook(std::function<void(int committed)> hook) {
  held_commit_hook() = std::move(hook);
}

std::int16_t store_commit_held(const std::vector<StoreFile*>& files) {
  std::vector<StoreFile*> pending;
  for (StoreFile* f : files)
    if (f->in_transaction) pending.push_back(f);
  // Several files: each carries a mark naming them all while they commit,
  // so that a process killed between two commits leaves every file as it
  // was (recover_held_commit). The files whose logs cannot be taken back
  // commit last.
  bool marked = false;
  if (pending.size() > 1) {
    std::stable_partition(pending.begin(), pending.end(),
                          [](const StoreFile* f) { return f->held_undoable; });
    std::string list;
    for (const StoreFile* f : pending)
      if (f->held_undoable) list += f->path + "\n";
    marked = true;
    for (const StoreFile* f : pending)
      if (f->held_undoable && !write_mark(f->path + kCommitMarkSuffix, list)) marked = false;
    if (!marked) {
      std::error_code ec;
      for (const StoreFile* f : pending) std::filesystem::remove(f->path + kCommitMarkSuffix, ec);
      for (StoreFile* f : pending) store_rollback(*f);
      record_group_failure(kStatusIoError);
      return store_take_failure();
    }
  }
  std::int16_t st = kStatusOk;
  bool committed = false;
  int count = 0;
  for (StoreFile* f : pending) {
    if (st != kStatusOk) {
      store_rollback(*f);
      continue;
    }
    st = finish_transaction(*f);
    committed = committed || st == kStatusOk;
    if (marked && st == kStatusOk && held_commit_hook()) held_commit_hook()(++count);
  }
  // Some committed and one failed: the marks stay, and the logs stay out
  // of the files, so that the next open takes them all back.
  if (marked && committed && st != kStatusOk) return st;
  std::error_code ec;
  if (marked)
    for (const StoreFile* f : pending) std::filesystem::remove(f->path + kCommitMarkSuffix, ec);
  for (StoreFile* f : pending) end_hold(*f);
  return st != kStatusOk ? st : store_take_failure();
}

std::optional<std::chrono::steady_clock::time_point> store_group_due(const StoreFile& f) {
  // Held writes wait for the run's own commit, whatever the time.
  if (!f.in_transaction || !f.grouped || g_hold) return std::nullopt;
  return f.group_start + std::chrono::milliseconds(kGroupMilliseconds);
}

std::int16_t store_take_failure() {
  const std::int16_t st = g_group_failure;
  g_group_failure = kStatusOk;
  return st;
}

const FileDef& store_def(const StoreFile& f) { return f.def; }
bool store_read_only(const StoreFile& f) { return f.read_only; }

std::int16_t store_create(const std::string& host_path, const std::uint8_t* def, std::size_t def_length,
                          bool fail_if_exists) {
  FileDef parsed;
  if (std::int16_t st = parse_file_def(def, def_length, &parsed)) return st;
  std::error_code ec;
  const bool exists = std::filesystem::exists(host_path, ec);
  if (fail_if_exists && exists) return kStatusFileExists;
  // A file that cannot be written is not replaced either, nor made where
  // no file can be made.
  if (exists && ::access(host_path.c_str(), W_OK) != 0) return kStatusAccessDenied;
  if (!directory_writable(host_path)) return kStatusAccessDenied;

  // The new file is built beside the old one and renamed over it, so that a
  // process killed during a Create leaves either file whole.
  const std::string temp = host_path + ".rmnew";
  std::filesystem::remove(temp, ec);
  remove_journals(temp);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    std::string sql = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                      "; PRAGMA user_version=" + std::to_string(kFormatVersion) + "; BEGIN;" +
                      schema_sql(parsed);
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO recmgr_file VALUES(?1, 1)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_blob(s, 1, def, static_cast<int>(file_def_length(def, def_length)), SQLITE_TRANSIENT);
      rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  int close_rc = sqlite3_close(db);
  if (rc == SQLITE_OK) rc = close_rc;
  std::int16_t st = kStatusOk;
  if (rc != SQLITE_OK) {
    const std::int16_t why = status_of(rc);
    st = why == kStatusDiskFull || why == kStatusAccessDenied ? why : kStatusIoError;
  }
  // A journal of the old file must not be applied to the new one; the old
  // file is made whole by itself first, so that a process killed before
  // the rename leaves the old file with every record it had.
  if (st == kStatusOk) {
    if (exists)
      st = settle_old_file(host_path);
    else
      remove_journals(host_path);  // left by a file of that name that is gone
  }
  if (st == kStatusOk) {
    const int moved = dos::rename_synced(temp, host_path);
    if (moved != dos::kOk) st = moved == dos::kErrAccessDenied ? kStatusAccessDenied : kStatusIoError;
  }
  if (st != kStatusOk) {
    std::filesystem::remove(temp, ec);
    remove_journals(temp);
  }
  return st;
}

namespace {

// Opens the connection: a writer's, or for a file that cannot be written a
// reader's in the read mode its state allows. An SQLite result code.
int open_connection(const std::string& host_path, StoreFile& f) {
  // Marks of a held commit name the files for any process, whatever its
  // current directory.
  std::error_code path_ec;
  f.path = std::filesystem::absolute(host_path, path_ec).string();
  if (path_ec) f.path = host_path;
  f.read_only = !writable(host_path);
  int rc;
  if (f.read_only) {
    f.seen = fingerprint_of(host_path);
    rc = open_read_only(host_path, reading_for(f.seen), &f.db, &f.reading);
  } else {
    rc = sqlite3_open_v2(host_path.c_str(), &f.db, SQLITE_OPEN_READWRITE, nullptr);
  }
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_timeout(f.db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(f.db, 0);
  return SQLITE_OK;
}

// The identity check reads the header before any journal setting writes.
std::int16_t check_identity(StoreFile& f) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(f.db, "PRAGMA application_id", -1, &s, nullptr);
  int app = 0;
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) app = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) return kStatusNotRecordManagerFile;
  if (rc != SQLITE_ROW) return status_of(rc);
  if (app != kApplicationId) return kStatusNotRecordManagerFile;
  return kStatusOk;
}

// Reads and parses the file's definition.
std::int16_t load_definition(StoreFile& f) {
  std::string def;
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(f.db, "SELECT definition FROM recmgr_file", -1, &s, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    const void* b = sqlite3_column_blob(s, 0);
    def.assign(static_cast<const char*>(b ? b : ""), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW)
    return rc == SQLITE_DONE || rc == SQLITE_ERROR ? kStatusNotRecordManagerFile : status_of(rc);
  if (parse_file_def(reinterpret_cast<const std::uint8_t*>(def.data()), def.size(), &f.def) != kStatusOk)
    return kStatusNotRecordManagerFile;
  return kStatusOk;
}

// The columns a row is read from, the autoincrement segments and a place
// for each key's seek statements, as the definition has them.
void lay_out_columns(StoreFile& f) {
  const FileDef& fs = f.def;
  f.columns = "position, data";
  for (std::size_t k = 0; k < fs.keys.size(); ++k) {
    if (fs.keys[k].duplicates) f.columns += ", " + seq_column(static_cast<int>(k));
    for (std::size_t g = 0; g < fs.keys[k].segments.size(); ++g)
      if (fs.keys[k].segments[g].type == kTypeAutoIncrement)
        f.autoinc.push_back({static_cast<int>(k), static_cast<int>(g), &fs.keys[k].segments[g]});
  }
  f.seek.assign(fs.keys.size(), std::array<sqlite3_stmt*, 9>{});
}

// Prepares the statements every open file uses; an SQLite result code.
int prepare_statements(StoreFile& f) {
  const FileDef& fs = f.def;
  std::string ins = "INSERT INTO records(position, data", vals = "?1, ?2",
              upd = "UPDATE records SET data = ?2";
  int param = 3;
  for (std::size_t k = 0; k < fs.keys.size(); ++k) {
    int ki = static_cast<int>(k);
    ins += ", " + key_column(ki);
    vals += ", ?" + std::to_string(param);
    upd += ", " + key_column(ki) + " = ?" + std::to_string(param);
    ++param;
    if (fs.keys[k].duplicates) {
      ins += ", " + seq_column(ki);
      vals += ", ?" + std::to_string(param);
      upd += ", " + seq_column(ki) + " = ?" + std::to_string(param);
      ++param;
    }
  }
  ins += ") VALUES(" + vals + ")";
  upd += " WHERE position = ?1";

  int rc;
  if ((rc = prepare(f.db, "SELECT " + f.columns + " FROM records WHERE position = ?1", &f.direct)) ||
      (rc = prepare(f.db, ins, &f.insert)) || (rc = prepare(f.db, upd, &f.update)) ||
      (rc = prepare(f.db, "DELETE FROM records WHERE position = ?1", &f.remove)) ||
      (rc = prepare(f.db, "BEGIN IMMEDIATE", &f.begin)) || (rc = prepare(f.db, "COMMIT", &f.commit)) ||
      (rc = prepare(f.db, "ROLLBACK", &f.rollback)) ||
      (rc = prepare(f.db, "SELECT next_sequence FROM recmgr_file", &f.get_sequence)) ||
      (rc = prepare(f.db, "UPDATE recmgr_file SET next_sequence = ?1", &f.set_sequence)) ||
      (rc = prepare(f.db, "SELECT highest FROM recmgr_autoinc WHERE key_number = ?1 AND segment = ?2",
                    &f.get_highest)) ||
      (rc = prepare(f.db, "UPDATE recmgr_autoinc SET highest = ?3 WHERE key_number = ?1 AND segment = ?2",
                    &f.set_highest)))
    return rc;
  return SQLITE_OK;
}

}  // namespace

std::int16_t store_open(const std::string& host_path, StoreFilePtr* out) {
  std::error_code ec;
  if (!std::filesystem::exists(host_path, ec)) return kStatusFileNotFound;
  if (std::filesystem::is_directory(host_path, ec)) return kStatusIoError;

  if (writable(host_path)) recover_held_commit(host_path);
  StoreFilePtr f(new StoreFile);
  if (int rc = open_connection(host_path, *f)) return status_of(rc);
  if (std::int16_t st = check_identity(*f)) return st;
  if (!f->read_only) {
    const int rc = sqlite3_exec(f->db, journal_pragmas(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return status_of(rc);
  }
  if (std::int16_t st = load_definition(*f)) return st;
  lay_out_columns(*f);
  if (int rc = prepare_statements(*f))
    return rc == SQLITE_ERROR ? kStatusNotRecordManagerFile : status_of(rc);
  *out = std::move(f);
  return kStatusOk;
}

std::int16_t store_seek(StoreFile& f, int key, Seek how, const std::string& key_bytes, std::int64_t sequence,
                        Row* out) {
  sqlite3_stmt*& s = f.seek[static_cast<std::size_t>(key)][static_cast<int>(how)];
  if (!s) {
    int rc = prepare(f.db, seek_sql(f, key, how), &s);
    if (rc != SQLITE_OK) return status_of(rc);
  }
  ResetOnExit r{s};
  if (how != Seek::First && how != Seek::Last) bind_blob(s, 1, key_bytes);
  if ((how == Seek::After || how == Seek::Before) && f.def.keys[static_cast<std::size_t>(key)].duplicates)
    sqlite3_bind_int64(s, 2, sequence);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return kStatusEndOfFile;
  if (rc != SQLITE_ROW) return status_of(rc);
  return read_row(f, s, out) ? kStatusOk : kStatusIoError;
}

bool store_take_notice(std::string* out) {
  if (g_notices.empty()) return false;
  *out = std::move(g_notices.front());
  g_notices.erase(g_notices.begin());
  return true;
}

std::int16_t store_refresh(StoreFile& f, bool force) {
  if (!f.read_only) return kStatusOk;
  const Fingerprint now = fingerprint_of(f.path);
  // A reader through the writer's log sees each commit by itself.
  const bool same_file = now.file_inode == f.seen.file_inode;
  if (!force && (now == f.seen ||
                 (same_file && f.reading == Reading::SharedLog && reading_for(now) == Reading::SharedLog)))
    return kStatusOk;
  StoreFilePtr fresh;
  if (std::int16_t st = store_open(f.path, &fresh)) return st;
  // The walks' statements belong to the old connection.
  for (auto& c : f.cursors) {
    c->stop();
    for (sqlite3_stmt*& s : c->statements) {
      sqlite3_finalize(s);
      s = nullptr;
    }
  }
  StoreFile& g = *fresh;
  std::swap(f.db, g.db);
  std::swap(f.read_only, g.read_only);
  std::swap(f.reading, g.reading);
  std::swap(f.seen, g.seen);
  std::swap(f.def, g.def);
  std::swap(f.autoinc, g.autoinc);
  std::swap(f.columns, g.columns);
  std::swap(f.seek, g.seek);
  sqlite3_stmt* StoreFile::*const statements[] = {
      &StoreFile::direct,       &StoreFile::insert,      &StoreFile::update,     &StoreFile::remove,
      &StoreFile::begin,        &StoreFile::commit,      &StoreFile::rollback,   &StoreFile::get_sequence,
      &StoreFile::set_sequence, &StoreFile::get_highest, &StoreFile::set_highest};
  for (sqlite3_stmt* StoreFile::*m : statements) std::swap(f.*m, g.*m);
  return kStatusOk;
}

WalkCursor* store_cursor_open(StoreFile& f) {
  f.cursors.push_back(std::make_unique<WalkCursor>());
  f.cursors.back()->statements.assign(2 * f.def.keys.size(), nullptr);
  return f.cursors.back().get();
}

void store_cursor_close(StoreFile& f, WalkCursor* c) {
  for (auto it = f.cursors.begin(); it != f.cursors.end(); ++it)
    if (it->get() == c) {
      f.cursors.erase(it);
      return;
    }
}

std::int16_t store_walk(StoreFile& f, WalkCursor& c, int key, bool forward, const Row& from, Row* out) {
  const auto now = std::chrono::steady_clock::now();
  if (!c.live || c.key != key || c.forward != forward || c.at != from.position ||
      now - c.started >= std::chrono::milliseconds(kWalkMilliseconds)) {
    c.stop();
    sqlite3_stmt*& s = c.statements[2 * static_cast<std::size_t>(key) + (forward ? 0 : 1)];
    if (!s) {
      int rc = prepare(f.db, walk_sql(f, key, forward), &s);
      if (rc != SQLITE_OK) return status_of(rc);
    }
    const KeyDef& k = f.def.keys[static_cast<std::size_t>(key)];
    bind_blob(s, 1, encode_record_key(f.def, k, reinterpret_cast<const std::uint8_t*>(from.data.data())));
    if (k.duplicates) sqlite3_bind_int64(s, 2, from.sequence[static_cast<std::size_t>(key)]);
    c.live = s;
    c.key = key;
    c.forward = forward;
    c.started = now;
  }
  const int rc = sqlite3_step(c.live);
  if (rc != SQLITE_ROW) {
    c.stop();
    return rc == SQLITE_DONE ? kStatusEndOfFile : status_of(rc);
  }
  if (!read_row(f, c.live, out)) {
    c.stop();
    return kStatusIoError;
  }
  c.at = out->position;
  return kStatusOk;
}

std::int16_t store_direct(StoreFile& f, std::uint32_t position, Row* out) {
  ResetOnExit r{f.direct};
  sqlite3_bind_int64(f.direct, 1, position);
  int rc = sqlite3_step(f.direct);
  if (rc == SQLITE_DONE) return kStatusInvalidRecordPosition;
  if (rc != SQLITE_ROW) return status_of(rc);
  return read_row(f, f.direct, out) ? kStatusOk : kStatusIoError;
}

std::int16_t store_insert(StoreFile& f, std::string* record, Row* out) {
  if (f.read_only) return kStatusAccessDenied;
  f.stop_walks();
  int rc = begin_write(f);
  if (rc != SQLITE_DONE) return status_of(rc);
  const std::int64_t seq = f.next_sequence;
  if (seq > kLastPosition) return fail(f, SQLITE_FULL);
  std::string copy = *record;
  std::vector<std::int64_t> highest;
  if ((rc = apply_autoincrement(f, &copy, true, &highest)) != SQLITE_OK) return fail(f, rc);

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy.data());
  sqlite3_bind_int64(f.insert, 1, seq);
  bind_blob(f.insert, 2, copy);
  int param = 3;
  for (const KeyDef& k : f.def.keys) {
    bind_blob(f.insert, param++, encode_record_key(f.def, k, bytes));
    if (k.duplicates) sqlite3_bind_int64(f.insert, param++, seq);
  }
  if ((rc = run(f.insert)) != SQLITE_DONE) return fail(f, rc);
  take_counters(f, seq + 1, std::move(highest));
  if (std::int16_t st = end_write(f)) return st;

  *record = copy;
  out->position = static_cast<std::uint32_t>(seq);
  out->data = std::move(copy);
  out->sequence.assign(f.def.keys.size(), 0);
  for (std::size_t k = 0; k < f.def.keys.size(); ++k)
    if (f.def.keys[k].duplicates) out->sequence[k] = seq;
  return kStatusOk;
}

std::int16_t store_update(StoreFile& f, std::uint32_t position, const std::string& record, Row* out) {
  if (f.read_only) return kStatusAccessDenied;
  f.stop_walks();
  int rc = begin_write(f);
  if (rc != SQLITE_DONE) return status_of(rc);
  Row old;
  std::int16_t st = store_direct(f, position, &old);
  if (st != kStatusOk) {
    fail(f, SQLITE_ABORT);
    return st == kStatusInvalidRecordPosition ? kStatusInvalidPositioning : st;
  }
  const std::int64_t seq = f.next_sequence;
  bool seq_used = false;

  const auto* nb = reinterpret_cast<const std::uint8_t*>(record.data());
  const auto* ob = reinterpret_cast<const std::uint8_t*>(old.data.data());
  sqlite3_bind_int64(f.update, 1, position);
  bind_blob(f.update, 2, record);
  int param = 3;
  out->sequence = old.sequence;
  for (std::size_t k = 0; k < f.def.keys.size(); ++k) {
    const KeyDef& key = f.def.keys[k];
    std::string nk = encode_record_key(f.def, key, nb);
    bool changed = nk != encode_record_key(f.def, key, ob);
    if (changed && !key.modifiable) {
      fail(f, SQLITE_ABORT);
      return kStatusKeyNotModifiable;
    }
    bind_blob(f.update, param++, nk);
    if (key.duplicates) {
      // A record whose value changes goes behind the duplicates it joins.
      if (changed) {
        out->sequence[k] = seq;
        seq_used = true;
      }
      sqlite3_bind_int64(f.update, param++, out->sequence[k]);
    }
  }
  std::string copy = record;
  std::vector<std::int64_t> highest;
  if ((rc = apply_autoincrement(f, &copy, false, &highest)) != SQLITE_OK) return fail(f, rc);
  if ((rc = run(f.update)) != SQLITE_DONE) return fail(f, rc);
  take_counters(f, seq_used ? seq + 1 : seq, std::move(highest));
  if ((st = end_write(f))) return st;
  out->position = position;
  out->data = record;
  return kStatusOk;
}

std::int16_t store_delete(StoreFile& f, std::uint32_t position) {
  if (f.read_only) return kStatusAccessDenied;
  f.stop_walks();
  int rc = begin_write(f);
  if (rc != SQLITE_DONE) return status_of(rc);
  sqlite3_bind_int64(f.remove, 1, position);
  if ((rc = run(f.remove)) != SQLITE_DONE) return fail(f, rc);
  const bool deleted = sqlite3_changes(f.db) != 0;
  if (std::int16_t st = end_write(f)) return st;
  return deleted ? kStatusOk : kStatusInvalidPositioning;
}

namespace {

int dos_error_of(std::int16_t st) {
  return st == kStatusFileLocked     ? dos::kErrSharing
         : st == kStatusAccessDenied ? dos::kErrAccessDenied
                                     : dos::kErrGeneral;
}

}  // namespace

int move_file(std::string_view from, std::string_view to) {
  std::string src = dos::host_path(from);
  std::string dst = dos::host_path(to);
  std::error_code ec;
  // Both files hold their records by themselves first (their logs
  // checkpointed into them), so that a process killed at any moment leaves
  // each whole: the target as it was until the rename, the moved file
  // after it.
  if (std::filesystem::exists(src, ec))
    if (std::int16_t st = settle_old_file(src)) return dos_error_of(st);
  if (std::filesystem::exists(dst, ec)) {
    if (std::int16_t st = settle_old_file(dst)) return dos_error_of(st);
  } else {
    remove_journals(dst);  // left by a file of that name that is gone
  }
  int rc = dos::rename_synced(from, to);
  if (rc != dos::kOk) return rc;
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    if (std::filesystem::exists(src + suffix, ec)) std::filesystem::rename(src + suffix, dst + suffix, ec);
  return dos::kOk;
}

int remove_file(std::string_view name) {
  std::string host = dos::host_path(name);
  int rc = dos::remove(name);
  // Journals a kill leaves after the file went are removed by the next
  // Create or move to its name.
  remove_journals(host);
  return rc;
}

}  // namespace recmgr
