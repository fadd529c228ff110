#include "platform/recmgr/recmgr.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_path.h"
#include "platform/recmgr/recmgr_key.h"
#include "platform/recmgr/recmgr_store.h"

namespace recmgr {
namespace {

// One open file: the store and the current record of the position block
// that opened it.
struct OpenFile {
  std::shared_ptr<StoreFile> file;  // shared by every open of one file
  std::uint32_t serial = 0;
  std::string canonical_path;
  bool has_current = false;
  bool current_deleted = false;  // Next and Previous go on from where it stood
  Row current;
  Row spare;                   // the row a get reads into (its buffer kept)
  WalkCursor* walk = nullptr;  // made at the first Get Next or Get Previous

  ~OpenFile() {
    if (walk) store_cursor_close(*file, walk);
  }
};

// Every entry of the service holds this lock, and so does the group timer
// while it commits.
std::mutex g_lock;

void forget_parent_process();

// Commits a file's group of writes when it reaches its time bound, also
// while the program makes no call (it waits for a key, or computes), so
// that another process's write never waits for a paused writer longer than
// the bound. It runs while a group is open and ends when none is.
class GroupTimer {
 public:
  explicit GroupTimer(const std::vector<std::unique_ptr<OpenFile>>& files) : files_(files) {}
  ~GroupTimer() {
    {
      std::lock_guard<std::mutex> hold(g_lock);
      stop_ = true;
    }
    wake_->notify_all();
    if (thread_ && thread_->joinable()) thread_->join();
  }
  // After a grouped write (the lock held): the timer runs.
  void start() {
    if (running_ || stop_) return;
    if (thread_ && thread_->joinable()) {
      thread_->join();  // it has ended: it cleared running_ before letting go of the lock
    }
    running_ = true;
    thread_ = std::make_unique<std::thread>([this] { run(); });
  }
  // In a child process made by fork: the parent's thread is not there.
  // Its condition variable is left alone too: it still counts the parent
  // thread as a waiter, so destroying it at the child's exit would wait
  // for that thread for ever.
  // Both are kept where a leak check still finds them, never destroyed.
  void forget_thread() {
    static auto* const parent_threads = new std::vector<std::thread*>;
    static auto* const parent_wakes = new std::vector<std::condition_variable*>;
    if (thread_) parent_threads->push_back(thread_.release());
    parent_wakes->push_back(wake_.release());
    wake_ = std::make_unique<std::condition_variable>();
    running_ = false;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(g_lock);
    while (!stop_) {
      std::optional<std::chrono::steady_clock::time_point> next;
      for (const auto& f : files_) {
        if (!f) continue;
        const auto due = store_group_due(*f->file);
        if (due && (!next || *due < *next)) next = due;
      }
      if (!next) break;
      if (std::chrono::steady_clock::now() < *next) {
        wake_->wait_until(hold, *next);
        continue;
      }
      for (const auto& f : files_)
        if (f) {
          const auto due = store_group_due(*f->file);
          if (due && *due <= std::chrono::steady_clock::now()) store_commit(*f->file);
        }
    }
    running_ = false;
  }

  const std::vector<std::unique_ptr<OpenFile>>& files_;
  std::unique_ptr<std::condition_variable> wake_ = std::make_unique<std::condition_variable>();
  std::unique_ptr<std::thread> thread_;
  bool running_ = false;
  bool stop_ = false;
};

struct Service {
  std::vector<std::unique_ptr<OpenFile>> files;  // index + 1 is the handle
  // Files closed while they hold writes (hold_writes): kept open, with
  // their paths, until the writes are committed or discarded.
  std::vector<std::pair<std::string, std::shared_ptr<StoreFile>>> held;
  std::uint32_t next_serial = 1;
  std::optional<bool> present;
  GroupTimer timer{files};  // last: it stops before the files close
};

Service& service() {
  static Service s;
  static const bool forks_handled = [] {
    pthread_atfork([] { g_lock.lock(); }, [] { g_lock.unlock(); },
                   [] {
                     g_lock.unlock();
                     forget_parent_process();
                   });
    return true;
  }();
  (void)forks_handled;
  return s;
}

// A file given up while it holds writes stays open in the held list.
void keep_held(const OpenFile& f) {
  if (store_hold() && store_pending(*f.file)) service().held.emplace_back(f.canonical_path, f.file);
}

// In a child process made by fork: the files the parent has open are the
// parent's (their connections, locks and open writes), so the child neither
// uses nor closes them; its handles to them are no longer open. They are
// kept where a leak check still finds them, never destroyed.
void forget_parent_process() {
  static auto* const parent_files = new std::vector<std::unique_ptr<OpenFile>>;
  static auto* const parent_held = new std::vector<std::pair<std::string, std::shared_ptr<StoreFile>>>;
  Service& s = service();
  s.timer.forget_thread();
  for (auto& f : s.files) parent_files->push_back(std::move(f));
  s.files.clear();
  for (auto& h : s.held) parent_held->push_back(std::move(h));
  s.held.clear();
}

void close_all() {
  for (const auto& f : service().files)
    if (f) keep_held(*f);
  service().files.clear();
}

// Makes different spellings of one path compare equal. The weak form also accepts a path that does
// not exist yet, which Create needs; on an error the host path itself is compared.
std::string canonical(const std::string& host) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(host, ec);
  return ec ? host : p.string();
}

// Resolves a position block to its open file, or null. Signature, handle range, occupied slot and
// serial must all agree: if handle 1 was closed and given out again with serial 2, a leftover copy
// of the block with serial 1 is refused.
OpenFile* file_of(const std::uint8_t* pb) {
  if (pb[posblock::kSignature] != 'R' || pb[posblock::kSignature + 1] != 'M') return nullptr;
  std::uint32_t handle = get_u32(pb + posblock::kHandle);
  Service& s = service();
  if (handle == 0 || handle > s.files.size()) return nullptr;
  OpenFile* f = s.files[handle - 1].get();
  if (!f || f->serial != get_u32(pb + posblock::kSerial)) return nullptr;
  return f;
}

void put_position(std::uint8_t* pb, std::uint32_t position) {
  put_record_position(pb + posblock::kRecordPosition, position);
}

void clear_block(std::uint8_t* pb) { std::memset(pb, 0, kPositionBlockSize); }

// The file name in a key buffer: NUL-terminated within its 80 bytes.
bool name_of(const std::uint8_t* key_buffer, std::string* out) {
  const void* nul = std::memchr(key_buffer, 0, kKeyBufferSize);
  if (!nul || nul == key_buffer) return false;
  out->assign(reinterpret_cast<const char*>(key_buffer), static_cast<const std::uint8_t*>(nul) - key_buffer);
  return true;
}

// Key numbers are signed, so the negative test must come before the cast to an unsigned size. A
// file without keys has no valid number.
bool valid_key(const OpenFile& f, int key_number) {
  return key_number >= 0 && static_cast<std::size_t>(key_number) < store_def(*f.file).keys.size();
}

// Makes a record the current one and hands its key back in the key buffer.
void set_current(OpenFile& f, std::uint8_t* pb, std::uint8_t* key_buffer, int key_number, Row&& row) {
  const FileDef& def = store_def(*f.file);
  if (key_buffer && valid_key(f, key_number))
    extract_key(def.keys[static_cast<std::size_t>(key_number)],
                reinterpret_cast<const std::uint8_t*>(row.data.data()), key_buffer);
  put_position(pb, row.position);
  // The old current row's buffer is kept for the next get.
  std::swap(f.current, row);
  f.has_current = true;
  f.current_deleted = false;
}

std::int16_t op_open(std::uint8_t* pb, std::uint8_t* key_buffer) {
  std::string name;
  if (!name_of(key_buffer, &name)) return kStatusInvalidFileName;
  // A position block still naming an open file gives that file up first.
  if (OpenFile* given_up = file_of(pb)) {
    keep_held(*given_up);
    service().files[get_u32(pb + posblock::kHandle) - 1].reset();
  }
  const std::string host = dos::host_path(name);
  const std::string canon = canonical(host);
  Service& s = service();
  // A file already open shares its connection, so that every open sees
  // the writes grouped in its transaction.
  std::shared_ptr<StoreFile> store;
  for (const auto& o : s.files)
    if (o && o->canonical_path == canon) store = o->file;
  for (const auto& [path, held] : s.held)
    if (!store && path == canon) store = held;
  if (!store) {
    StoreFilePtr opened;
    if (std::int16_t st = store_open(host, &opened)) return st;
    store = std::move(opened);
  }
  auto f = std::make_unique<OpenFile>();
  f->file = std::move(store);
  f->serial = s.next_serial++;
  f->canonical_path = canon;
  std::size_t slot = 0;
  while (slot < s.files.size() && s.files[slot]) ++slot;
  if (slot == s.files.size()) s.files.emplace_back();
  clear_block(pb);
  pb[posblock::kSignature] = 'R';
  pb[posblock::kSignature + 1] = 'M';
  put_u32(pb + posblock::kHandle, static_cast<std::uint32_t>(slot + 1));
  put_u32(pb + posblock::kSerial, f->serial);
  s.files[slot] = std::move(f);
  return kStatusOk;
}

std::int16_t op_create(const void* data, std::uint16_t length, std::uint8_t* key_buffer,
                       std::int8_t key_number) {
  std::string name;
  if (!name_of(key_buffer, &name)) return kStatusInvalidFileName;
  if (!data) return kStatusDataBufferShort;
  const std::string host = dos::host_path(name);
  const std::string canon = canonical(host);
  // Creating over a file that is open here would replace it under its shared connection, so it
  // answers as locked.
  for (const auto& f : service().files)
    if (f && f->canonical_path == canon) return kStatusFileLocked;
  return store_create(host, static_cast<const std::uint8_t*>(data), length, key_number == -1);
}

// The record an Insert or Update stores: at least the fixed part; a file of
// fixed-length records keeps exactly its record length.
std::int16_t record_of(const OpenFile& f, const void* data, std::uint16_t length, std::string* out) {
  const FileDef& def = store_def(*f.file);
  if (!data || length < def.record_length) return kStatusDataBufferShort;
  // With a record length of 100 and 120 bytes passed, a fixed-length file stores 100 and a
  // variable one all 120; 99 bytes are refused by both.
  std::size_t n = def.variable ? length : def.record_length;
  out->assign(static_cast<const char*>(data), n);
  return kStatusOk;
}

std::int16_t op_write(OpenFile& f, std::uint16_t op, std::uint8_t* pb, void* data, std::uint16_t* length,
                      std::uint8_t* key_buffer, std::int8_t key_number) {
  std::string record;
  if (std::int16_t st = record_of(f, data, *length, &record)) return st;
  Row row;
  std::int16_t st;
  if (op == kOpInsert) {
    st = store_insert(*f.file, &record, &row);
    // The numbers autoincrement keys assigned go back into the caller's record.
    if (st == kStatusOk) std::memcpy(data, record.data(), record.size());
  } else {
    // Update names no record of its own: it rewrites the one this open last made current, so a
    // deleted or absent one leaves nothing to write to.
    if (!f.has_current || f.current_deleted) return kStatusInvalidPositioning;
    st = store_update(*f.file, f.current.position, record, &row);
  }
  if (st == kStatusOk) set_current(f, pb, key_buffer, key_number, std::move(row));
  return st;
}

std::int16_t find_row(OpenFile& f, std::uint16_t op, void* data, std::size_t room, std::uint8_t* key_buffer,
                      int key_number, Row& row);

// A status that says the file could not be read (not a missing record).
bool read_failed(std::int16_t st) {
  return st != kStatusOk && st != kStatusKeyNotFound && st != kStatusEndOfFile &&
         st != kStatusInvalidRecordPosition && st != kStatusInvalidPositioning &&
         st != kStatusDataBufferShort;
}

std::int16_t op_get(OpenFile& f, std::uint16_t op, std::uint8_t* pb, void* data, std::uint16_t* length,
                    std::uint8_t* key_buffer, std::int8_t key_number) {
  if (!valid_key(f, key_number)) return kStatusInvalidKeyNumber;
  const std::size_t room = data ? *length : 0;
  Row& row = f.spare;
  // A file read without write permission follows what its writer commits:
  // it is opened again when the disk changed, and once more after a read
  // that failed (a writer changed it meanwhile).
  std::int16_t st = store_refresh(*f.file, false);
  if (st == kStatusOk) st = find_row(f, op, data, room, key_buffer, key_number, row);
  if (read_failed(st) && store_read_only(*f.file) && store_refresh(*f.file, true) == kStatusOk)
    st = find_row(f, op, data, room, key_buffer, key_number, row);
  if (st != kStatusOk) return st;
  // A buffer shorter than the record gets what fits, with status 22.
  const std::size_t n = row.data.size() < room ? row.data.size() : room;
  if (n) std::memcpy(data, row.data.data(), n);
  *length = static_cast<std::uint16_t>(n);
  st = row.data.size() > room ? kStatusDataBufferShort : kStatusOk;
  set_current(f, pb, key_buffer, key_number, std::move(row));
  return st;
}

std::int16_t find_row(OpenFile& f, std::uint16_t op, void* data, std::size_t room, std::uint8_t* key_buffer,
                      int key_number, Row& row) {
  const FileDef& def = store_def(*f.file);
  const KeyDef& key = def.keys[static_cast<std::size_t>(key_number)];
  std::int16_t st;
  if (op == kOpGetDirect) {
    if (room < kRecordPositionSize) return kStatusDataBufferShort;
    st = store_direct(*f.file, get_record_position(static_cast<const std::uint8_t*>(data)), &row);
  } else if (op == kOpGetNext || op == kOpGetPrevious) {
    if (!f.has_current) return kStatusInvalidPositioning;
    if (!f.walk) f.walk = store_cursor_open(*f.file);
    st = store_walk(*f.file, *f.walk, key_number, op == kOpGetNext, f.current, &row);
  } else {
    Seek how = Seek::First;
    switch (op) {
      case kOpGetEqual: how = Seek::Equal; break;
      case kOpGetGreater: how = Seek::Greater; break;
      case kOpGetGreaterOrEqual: how = Seek::GreaterOrEqual; break;
      case kOpGetLess: how = Seek::Less; break;
      case kOpGetLessOrEqual: how = Seek::LessOrEqual; break;
      case kOpGetLast: how = Seek::Last; break;
      default: break;
    }
    std::string k;
    if (how != Seek::First && how != Seek::Last) {
      if (!key_buffer) return kStatusKeyNotFound;
      k = encode_buffer_key(def, key, key_buffer);
    }
    st = store_seek(*f.file, key_number, how, k, 0, &row);
    if (st == kStatusEndOfFile && how == Seek::Equal) st = kStatusKeyNotFound;
  }
  return st;
}

std::int16_t dispatch(std::uint16_t op, std::uint8_t* pb, void* data, std::uint16_t* length,
                      std::uint8_t* key_buffer, std::int8_t key_number) {
  switch (op) {
    case kOpOpen:
      if (!pb) return kStatusFileNotOpen;
      return key_buffer ? op_open(pb, key_buffer) : kStatusInvalidFileName;
    case kOpCreate:
      return key_buffer ? op_create(data, *length, key_buffer, key_number) : kStatusInvalidFileName;
    case kOpReset: close_all(); return kStatusOk;
    case kOpStop:
      close_all();
      service().present = false;
      return kStatusOk;
    default: break;
  }
  OpenFile* f = pb ? file_of(pb) : nullptr;
  switch (op) {
    case kOpClose:
      if (!f) return kStatusFileNotOpen;
      // A failed commit is kept for commit_writes; the file is closed.
      // Held writes stay held.
      if (store_hold())
        keep_held(*f);
      else
        store_commit(*f->file);
      service().files[get_u32(pb + posblock::kHandle) - 1].reset();
      clear_block(pb);
      return kStatusOk;
    case kOpInsert:
    case kOpUpdate:
      if (!f) return kStatusFileNotOpen;
      if (store_read_only(*f->file)) return kStatusAccessDenied;
      return op_write(*f, op, pb, data, length, key_buffer, key_number);
    case kOpDelete: {
      if (!f) return kStatusFileNotOpen;
      if (store_read_only(*f->file)) return kStatusAccessDenied;
      if (!f->has_current || f->current_deleted) return kStatusInvalidPositioning;
      std::int16_t st = store_delete(*f->file, f->current.position);
      if (st == kStatusOk) f->current_deleted = true;
      return st;
    }
    case kOpGetEqual:
    case kOpGetNext:
    case kOpGetPrevious:
    case kOpGetGreater:
    case kOpGetGreaterOrEqual:
    case kOpGetLess:
    case kOpGetLessOrEqual:
    case kOpGetFirst:
    case kOpGetLast:
    case kOpGetDirect:
      if (!f) return kStatusFileNotOpen;
      return op_get(*f, op, pb, data, length, key_buffer, key_number);
    default: return kStatusInvalidOperation;
  }
}

}  // namespace

void set_write_grouping(bool on) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A failure of these commits stays for commit_writes to report.
  if (!on)
    for (const auto& f : service().files)
      if (f) store_commit(*f->file);
  std::optional<std::string> v = dos::get_env("TESS_RECMGR_GROUP");
  if (v && *v == "0") on = false;
  store_set_grouping(on);
}

bool write_grouping() {
  std::lock_guard<std::mutex> hold(g_lock);
  return store_grouping();
}

namespace {
void discard_writes_locked();
}  // namespace

std::int16_t commit_writes() {
  std::lock_guard<std::mutex> hold(g_lock);
  Service& s = service();
  if (store_hold()) {
    // A held write that was lost takes the others with it: all or nothing.
    if (const std::int16_t st = store_take_failure()) {
      discard_writes_locked();
      return st;
    }
  }
  if (store_hold()) {
    // Held writes of several files commit as one (store_commit_held).
    std::vector<StoreFile*> files;
    for (const auto& f : s.files)
      if (f && std::find(files.begin(), files.end(), f->file.get()) == files.end())
        files.push_back(f->file.get());
    for (const auto& h : s.held)
      if (std::find(files.begin(), files.end(), h.second.get()) == files.end())
        files.push_back(h.second.get());
    const std::int16_t st = store_commit_held(files);
    s.held.clear();
    return st;
  }
  for (const auto& f : s.files)
    if (f) store_commit(*f->file);
  for (const auto& h : s.held) store_commit(*h.second);
  s.held.clear();
  return store_take_failure();
}

void hold_writes(bool on) {
  std::lock_guard<std::mutex> hold(g_lock);
  // What was pending before is committed first; a failure of it stays for
  // commit_writes to report.
  if (on != store_hold()) {
    for (const auto& f : service().files)
      if (f) store_commit(*f->file);
    for (const auto& h : service().held) store_commit(*h.second);
    service().held.clear();
  }
  store_set_hold(on);
}

bool writes_held() {
  std::lock_guard<std::mutex> hold(g_lock);
  return store_hold();
}

namespace {

void discard_writes_locked() {
  Service& s = service();
  for (const auto& f : s.files)
    if (f) store_rollback(*f->file);
  for (const auto& h : s.held) store_rollback(*h.second);
  s.held.clear();
  store_take_failure();
}

}  // namespace

void discard_writes() {
  std::lock_guard<std::mutex> hold(g_lock);
  discard_writes_locked();
}

bool take_notice(std::string* out) {
  std::lock_guard<std::mutex> hold(g_lock);
  return store_take_notice(out);
}

namespace {

bool present_locked() {
  Service& s = service();
  if (!s.present) {
    std::optional<std::string> v = dos::get_env("TESS_RECMGR_ABSENT");
    s.present = !(v && !v->empty() && *v != "0");
  }
  return *s.present;
}

}  // namespace

bool present() {
  std::lock_guard<std::mutex> hold(g_lock);
  return present_locked();
}

void set_present(bool on) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!on) close_all();
  service().present = on;
}

void reset_presence() {
  std::lock_guard<std::mutex> hold(g_lock);
  close_all();
  service().present.reset();
}

std::int16_t call(std::uint16_t operation, std::uint8_t* position_block, void* data_buffer,
                  std::uint16_t* data_length, std::uint8_t* key_buffer, std::int8_t key_number,
                  std::int16_t* status) {
  std::uint16_t no_length = 0;
  if (!data_length) data_length = &no_length;
  std::int16_t st;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!present_locked()) {
      st = kStatusInactive;
    } else {
      st = dispatch(operation, position_block, data_buffer, data_length, key_buffer, key_number);
      if (store_grouping() && (operation == kOpInsert || operation == kOpUpdate || operation == kOpDelete))
        service().timer.start();
    }
  }
  if (status) *status = st;
  return st;
}

}  // namespace recmgr
