#include "dblib/schema/raw_schema.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/schema/attribute_locator.h"
#include "dblib/schema/schema_file.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

namespace {

// Reads one raw file record by record.
struct RawFile {
  dos::Handle h = -1;
  bool failed = false;
  explicit RawFile(const char* name) { failed = dos::open(name, dos::Access::Read, &h) != dos::kOk; }
  ~RawFile() {
    if (h >= 0) dos::close(h);
  }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  // True with a whole record; false at the end (a short last record is
  // skipped) or on a read error.
  bool next(std::vector<std::uint8_t>& rec) {
    if (failed) return false;
    std::size_t got = 0;
    if (dos::read(h, rec.data(), rec.size(), &got) != dos::kOk) {
      failed = true;
      return false;
    }
    return got == rec.size();
  }
};

int store_failed(const char* what, int cls, int id) {
  ProcessError(kErrSchemaFileCreate, "LoadRawSchema", 1,
               std::string(what) + " " + std::to_string(cls) + " " + std::to_string(id));
  return 0;
}

// Attributes and indexes: the class of the records at hand is held (loaded
// and locked) while they last, and rewritten, released and dropped when the
// class changes and after the last record.
class HeldClass {
 public:
  ~HeldClass() { let_go(); }
  bool take(std::int16_t cls) {
    if (held_ && cls == cls_) return true;
    let_go();
    rec_ = DMLoadClass(cls);
    if (!rec_) return false;
    held_ = true;
    cls_ = cls;
    return true;
  }
  bool let_go() {
    if (!held_) return true;
    bool ok = DMWriteClass(rec_) == 1;
    DMReleaseClass(cls_);
    DMDropClass(cls_);
    held_ = false;
    return ok;
  }

 private:
  bool held_ = false;
  std::int16_t cls_ = 0;
  std::uint8_t* rec_ = nullptr;
};

int load_classes() {
  int ok = 1;
  RawFile f(kRawClassFile);
  std::vector<std::uint8_t> rec(kClassRecordSize);
  while (f.next(rec)) {
    std::int16_t cls = le::get_i16(rec.data() + kClsClassOff);
    MsgBox(2, kRawLoadFormat, cls, -1, -1);
    if (!DMInsertClass(rec.data())) ok = store_failed("class", cls, -1);
    DMDropClass(cls);
  }
  return f.failed ? store_failed("read", -1, -1) : ok;
}

// The attribute or index records of one raw file, each packed into the
// class it names.
struct EntryFile {
  const char* name;
  std::size_t record_size;
  std::size_t class_off;
  std::size_t id_off;
  bool is_index;
  int (*pack)(const std::uint8_t* raw);
};

int load_entries(const EntryFile& kind) {
  int ok = 1;
  RawFile f(kind.name);
  std::vector<std::uint8_t> rec(kind.record_size);
  HeldClass held;
  while (f.next(rec)) {
    std::int16_t cls = le::get_i16(rec.data() + kind.class_off);
    std::int16_t id = le::get_i16(rec.data() + kind.id_off);
    MsgBox(2, kRawLoadFormat, cls, kind.is_index ? -1 : id, kind.is_index ? id : -1);
    if (!held.take(cls)) {
      ok = store_failed("class", cls, id);
      continue;
    }
    if (!kind.pack(rec.data())) ok = store_failed(kind.is_index ? "index" : "attribute", cls, id);
  }
  if (!held.let_go()) ok = store_failed("class", -1, -1);
  return f.failed ? store_failed("read", -1, -1) : ok;
}

}  // namespace

int LoadRawSchema() {
  MsgBox(1, kRawLoadFormat, -1, -1, -1);
  int ok = load_classes();
  ok &= load_entries(
      {kRawAttributeFile, kRawAttributeSize, kRawAttClassOff, kRawAttIdOff, false, PackAttribute});
  ok &= load_entries({kRawIndexFile, kRawIndexSize, kRawIdxClassOff, kRawIdxIdOff, true, PackIndex});
  MsgBox(3, kRawLoadFormat, -1, -1, -1);
  return ok;
}

}  // namespace dblib
