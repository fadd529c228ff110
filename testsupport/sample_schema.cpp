/*
 * Describes a set of database classes in memory and encodes them into three raw files of
 * fixed-size records. A chained builder collects each class with its attributes and indexes, and
 * sample_classes returns them in the order they are pushed. The byte functions turn that list into
 * strings, and write_sample_schema saves them, stopping at the first error. Attribute and index
 * records each carry their class number, so they keep their owner whether they stand class by
 * class or take turns.
 */
#include "testsupport/sample_schema.h"

#include <algorithm>
#include <initializer_list>

#include "dblib/schema/schema_layout.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"

namespace sampleschema {

using namespace dblib;
using namespace dblib::schema;

namespace {

// Builds one class: its record and its raw attribute and index records.
class ClassBuilder {
 public:
  // The class number has to be in place before anything else is added, because add() and index()
  // copy it into each record they make. The record length is taken as given and not checked
  // against the attributes, so the two must be kept in step by hand.
  ClassBuilder(int cls, const char* file, int type, int record_length) {
    c_.record.cls = static_cast<std::int16_t>(cls);
    c_.record.file_name = file;
    c_.record.type = static_cast<std::int16_t>(type);
    c_.record.record_length = static_cast<std::uint16_t>(record_length);
  }
  // A text is a one-dimensional array of n characters. In class 3070, chars(4, 12, 40) covers
  // bytes 12 to 51, and the next attribute starts at 52.
  ClassBuilder& chars(int id, int offset, int n) { return add(id, kAttrChar, offset, n, 1, n, 0); }
  // A single value has no dimensions, and its length is the size of the value in bytes.
  ClassBuilder& i16(int id, int offset) { return add(id, kAttrInteger, offset, 2, 0, 0, 0); }
  ClassBuilder& i32(int id, int offset) { return add(id, kAttrLong, offset, 4, 0, 0, 0); }
  ClassBuilder& f32(int id, int offset) { return add(id, kAttrFloat, offset, 4, 0, 0, 0); }
  ClassBuilder& f64(int id, int offset) { return add(id, kAttrDouble, offset, 8, 0, 0, 0); }
  // The length is that of the whole array in bytes, while n goes into the first dimension:
  // i16s(16, 152, 6) takes 12 bytes, 152 to 163.
  ClassBuilder& i16s(int id, int offset, int n) { return add(id, kAttrInteger, offset, 2 * n, 1, n, 0); }
  ClassBuilder& f32s(int id, int offset, int n) { return add(id, kAttrFloat, offset, 4 * n, 1, n, 0); }
  ClassBuilder& i16_grid(int id, int offset, int rows, int cols) {
    // Both dimensions count towards the length: 3 rows of 4 columns at offset 72 take 2 * 3 * 4 =
    // 24 bytes, so class 3110 places its next attribute at 96.
    return add(id, kAttrInteger, offset, 2 * rows * cols, 2, rows, cols);
  }
  ClassBuilder& structure(int id, int offset, int nested, int length) {
    add(id, kAttrStructure, offset, length, 0, 0, 0);
    // add() takes no nested class, so the number is set afterwards on the record it has just
    // appended. The length passed in should equal the record length of that class, as 8 does for
    // 3199.
    c_.attributes.back().nested_class = static_cast<std::int16_t>(nested);
    return *this;
  }
  ClassBuilder& structures(int id, int offset, int nested, int length, int n) {
    // Here length is the size of one element. Five structures of 8 bytes at offset 58 take 40
    // bytes and end at 97, which leaves 98 and 99 unused before the attribute at 100.
    add(id, kAttrStructure, offset, length * n, 1, n, 0);
    c_.attributes.back().nested_class = static_cast<std::int16_t>(nested);
    return *this;
  }
  // An index of one segment per path.
  ClassBuilder& index(int id, int key_number, bool unique, std::initializer_list<AttributePath> paths) {
    RawIndexRecord r;
    r.cls = c_.record.cls;
    r.id = static_cast<std::int16_t>(id);
    // Key numbers run from 0 within each class and are independent of the id: classes 5100, 5150,
    // 5200 and 1400 use their own class number as the id of key 0.
    r.key_number = static_cast<std::uint8_t>(key_number);
    r.unique = unique ? 1 : 0;
    // Every slot is first set to the empty path, so the slots beyond the last segment hold a
    // defined value when the record is encoded.
    for (AttributePath& p : r.paths) p = make_path({});
    // segment_count serves as the write position and ends as the number of segments. Nothing here
    // limits it, so a caller must not pass more paths than r.paths has slots; the longest keys
    // below have six.
    for (const AttributePath& p : paths) r.paths[r.segment_count++] = p;
    c_.indexes.push_back(r);
    return *this;
  }
  // The default subtype of the class's file group.
  ClassBuilder& subtype(int n) {
    c_.record.default_subtype = static_cast<std::int16_t>(n);
    return *this;
  }
  SampleClass done() { return c_; }

 private:
  // All attribute kinds end up here. The length is for the whole attribute, not for one element,
  // and unused dimensions are passed as 0.
  ClassBuilder& add(int id, int type, int offset, int length, int dims, int dim1, int dim2) {
    c_.attributes.push_back(raw_attr(c_.record.cls, id, type, offset, length, dims, dim1, dim2));
    return *this;
  }
  SampleClass c_;
};

AttributePath path(std::initializer_list<std::int16_t> ids) { return make_path(ids); }

// A path of one attribute with subscripts.
AttributePath subscripted(std::int16_t id, std::initializer_list<std::int16_t> subs) {
  // The subscripts belong to the path's first and only step. Class 3110 passes {1, -1} for its
  // two-dimensional grid, which sets subscripts[0][0] to 1 and subscripts[0][1] to -1; further
  // entries stay as make_path left them.
  AttributePath p = make_path({id});
  std::size_t k = 0;
  for (std::int16_t s : subs) p.subscripts[0][k++] = s;
  return p;
}

// Items of each class in turn: all first items, all second items, ...
template <typename Item, typename Get>
std::vector<Item> in_turn(const std::vector<SampleClass>& all, Get get) {
  std::vector<Item> out;
  // The longest list sets the number of rounds, and a class that has run out is skipped. Lists of
  // 3, 1 and 2 items come out as A1 B1 C1 A2 C2 A3.
  std::size_t longest = 0;
  for (const SampleClass& c : all) longest = std::max(longest, get(c).size());
  for (std::size_t i = 0; i < longest; ++i)
    for (const SampleClass& c : all)
      if (i < get(c).size()) out.push_back(get(c)[i]);
  return out;
}

std::string join_path(std::string_view dir, const char* name) {
  // With no directory the bare name is used, so the file lands in the current directory.
  return dir.empty() ? std::string(name) : dos::join(dir, name);
}

}  // namespace

// The list is built anew on each call. Offsets are absolute, so widening one attribute means
// moving those behind it and raising the record length where the last one no longer fits.
std::vector<SampleClass> sample_classes() {
  std::vector<SampleClass> all;

  // Mutual funds: the description shows the number at 0 and the texts at 4
  // and 12; the return statistics are single floats at 106 to 138 and the
  // monthly series at 346.
  all.push_back(ClassBuilder(3070, "fund.btr", kResearchType, 400)
                    .i16(1, 0)
                    .i16(2, 2)
                    .chars(3, 4, 8)
                    .chars(4, 12, 40)
                    .chars(5, 52, 20)
                    .f32(6, 106)
                    .f32(7, 110)
                    .f32(8, 118)
                    .f32(9, 122)
                    .f32(10, 126)
                    .f32(11, 130)
                    .f32(12, 134)
                    .f32(13, 138)
                    .f32(14, 142)
                    .f32s(15, 346, 12)
                    .index(1, 0, true, {path({1})})
                    .index(2, 1, false, {path({4})})
                    .index(3, 2, false, {path({3})})
                    .done());
  // Stocks: texts at 0 and 8, the flag byte at 73, single floats and 16-bit
  // integers where the ratio statistics read and write them, the series at 282.
  all.push_back(ClassBuilder(3080, "stock.btr", kResearchType, 330)
                    .chars(1, 0, 8)
                    .chars(2, 8, 40)
                    .chars(3, 48, 24)
                    .chars(4, 72, 1)
                    .chars(5, 73, 1)
                    .i16(6, 74)
                    .f32(7, 106)
                    .f32(8, 110)
                    .f32(9, 118)
                    .f32(10, 122)
                    .f32(11, 126)
                    .f32(12, 130)
                    .f32(13, 138)
                    .f32(14, 142)
                    .f32(15, 146)
                    .i16s(16, 152, 6)
                    .f32(17, 172)
                    .f32(18, 176)
                    .i16s(19, 180, 6)
                    .f32(20, 192)
                    .f32(21, 196)
                    .f32(22, 200)
                    .f32(23, 208)
                    .f32(24, 212)
                    .f32(25, 216)
                    .f32(26, 236)
                    .f32(27, 250)
                    .f32(28, 254)
                    .f32(29, 266)
                    .f32(30, 270)
                    .f32(31, 274)
                    .f32(32, 278)
                    .f32s(33, 282, 10)
                    .index(1, 0, true, {path({1})})
                    .index(2, 1, false, {path({2})})
                    .done());
  // Bonds: number at 0, name at 2.
  all.push_back(ClassBuilder(3090, "bond.btr", kResearchType, 64)
                    .i16(1, 0)
                    .chars(2, 2, 40)
                    .chars(3, 42, 4)
                    .f32(4, 46)
                    .i32(5, 50)
                    .f64(6, 54)
                    .index(1, 0, true, {path({1})})
                    .index(2, 1, false, {path({2})})
                    .done());
  // Newsletters: number at 0, title at 2, a grid of scores (3 x 4).
  all.push_back(ClassBuilder(3110, "news.btr", kResearchType, 100)
                    .i16(1, 0)
                    .chars(2, 2, 40)
                    .chars(3, 42, 30)
                    .i16_grid(4, 72, 3, 4)
                    .f32(5, 96)
                    .index(1, 0, true, {path({1})})
                    .index(2, 1, false, {path({2})})
                    .index(3, 2, false, {subscripted(4, {1, -1})})
                    .done());
  // The fields leave no gap: the four floats start at 32, take 16 bytes and end at the record
  // length of 48.
  all.push_back(ClassBuilder(3112, "misc.btr", kResearchType, 48)
                    .i16(1, 0)
                    .chars(2, 2, 30)
                    .f32s(3, 32, 4)
                    .index(1, 0, true, {path({1})})
                    .done());
  // Fund managers: two numbers at 0 and 2, the name at 4.
  all.push_back(ClassBuilder(3115, "manager.btr", kResearchType, 40)
                    .i16(1, 0)
                    .i16(2, 2)
                    .chars(3, 4, 30)
                    .i32(4, 34)
                    .index(1, 0, true, {path({1}), path({2})})
                    .index(2, 1, false, {path({3})})
                    .done());
  // Rates: texts at 0 and 10.
  all.push_back(ClassBuilder(3130, "rate.btr", kResearchType, 48)
                    .chars(1, 0, 10)
                    .chars(2, 10, 30)
                    .f64(3, 40)
                    .index(1, 0, true, {path({1})})
                    .done());
  // Record-manager research classes. 3100: texts at 0 and 10, a structure
  // and an array of structures, the record-number attribute.
  all.push_back(ClassBuilder(3100, "bondrm.btr", kResearchType, 104)
                    .chars(1, 0, 10)
                    .chars(2, 10, 40)
                    .structure(3, 50, 3199, 8)
                    .structures(4, 58, 3199, 8, 5)
                    .i32(10001, 100)
                    .index(1, 0, true, {path({1})})
                    .index(2, 1, false, {path({3, 1})})
                    .index(3, 2, true, {path({10001})})
                    .done());
  // 3105 (CD rates): the bank at 0, the type letter as a 16-bit value at 10.
  all.push_back(ClassBuilder(3105, "cdrate.btr", kResearchType, 56)
                    .chars(1, 0, 10)
                    .i16(2, 10)
                    .f32(3, 12)
                    .f32(4, 16)
                    .i32(5, 20)
                    .chars(6, 24, 30)
                    .index(1, 0, true, {path({1}), path({2})})
                    .index(2, 1, false, {path({2})})
                    .done());
  // The structure of 3100's price points: a date and a price.
  all.push_back(ClassBuilder(3199, "", 0, 8).i32(1, 0).f32(2, 4).done());

  // Configuration records: key text, kind, name, part, then the payload.
  // The member's setup records (5150) live in the member's database.
  for (int cls : {5100, 5150}) {
    // Both classes share one layout, in which the payload at 44 takes 620 bytes and fills the
    // record to 664. Only the class number with its index id, the file name and the file group
    // differ.
    const bool member = cls == 5150;
    all.push_back(
        ClassBuilder(cls, member ? "setup.btr" : "config.btr", member ? kMemberDbType : kConfigType, 664)
            .subtype(member ? kMemberDbSubtype : 0)
            .chars(1, 0, 10)
            .i16(2, 10)
            .chars(3, 12, 30)
            .i16(4, 42)
            .chars(5, 44, 620)
            .index(cls, 0, true, {path({1}), path({2}), path({3}), path({4})})
            .done());
  }
  // The unique key spans all the fields before the payload, so records may agree in five of the
  // six and still be distinct. The payload at 42 takes 130 bytes and ends at 172.
  all.push_back(ClassBuilder(5200, "short.btr", kConfigType, 172)
                    .chars(1, 0, 10)
                    .i16(2, 10)
                    .chars(3, 12, 20)
                    .i32(4, 32)
                    .i32(5, 36)
                    .i16(6, 40)
                    .chars(7, 42, 130)
                    .index(5200, 0, true, {path({1}), path({2}), path({3}), path({4}), path({5}), path({6})})
                    .done());
  // Budget records, in the member's database: type, key text, a word,
  // major and minor names, a word, seven values.
  all.push_back(ClassBuilder(1400, "budget.btr", kMemberDbType, 104)
                    .subtype(kMemberDbSubtype)
                    .i16(1, 0)
                    .chars(2, 2, 10)
                    .i16(3, 12)
                    .chars(4, 14, 30)
                    .chars(5, 44, 30)
                    .i16(6, 74)
                    .f32s(7, 76, 7)
                    .index(1400, 0, true, {path({1}), path({2}), path({3}), path({4}), path({5}), path({6})})
                    .done());
  return all;
}

// The result points into the caller's vector, so it lasts only until that vector is changed or
// destroyed. Calling this on a temporary list leaves nothing to point to.
const SampleClass* find_sample_class(const std::vector<SampleClass>& all, int cls) {
  for (const SampleClass& c : all)
    if (c.record.cls == cls) return &c;
  return nullptr;
}

std::string class_raw_bytes(const std::vector<SampleClass>& all) {
  std::string out;
  for (const SampleClass& c : all) {
    // The buffer starts as zeros, so bytes the encoder does not write are the same on every run.
    // It is appended with its full length, zero bytes included, which keeps all records the same
    // size.
    std::string rec(kClassRecordSize, '\0');
    encode_class(reinterpret_cast<std::uint8_t*>(rec.data()), c.record);
    out += rec;
  }
  return out;
}

namespace {

// The records of one raw file, class by class or in turn, encoded.
template <typename Item, typename Get, typename Encode>
std::string raw_bytes(const std::vector<SampleClass>& all, bool interleave, Get get, Encode encode,
                      std::size_t size) {
  // Both branches gather the same records and differ only in their order. Within one class the
  // records keep the order in which the builder added them.
  std::vector<Item> items;
  if (interleave)
    items = in_turn<Item>(all, get);
  else
    for (const SampleClass& c : all) items.insert(items.end(), get(c).begin(), get(c).end());
  std::string out;
  for (const Item& item : items) {
    std::string rec(size, '\0');
    encode(reinterpret_cast<std::uint8_t*>(rec.data()), item);
    out += rec;
  }
  return out;
}

}  // namespace

std::string attribute_raw_bytes(const std::vector<SampleClass>& all, bool interleave) {
  // The explicit return type makes the lambda return a reference. Without it each call would
  // return a copy, and raw_bytes would take begin() and end() from two different vectors.
  auto get = [](const SampleClass& c) -> const std::vector<RawAttributeRecord>& { return c.attributes; };
  return raw_bytes<RawAttributeRecord>(all, interleave, get, encode_raw_attribute, kRawAttributeSize);
}

std::string index_raw_bytes(const std::vector<SampleClass>& all, bool interleave) {
  // This returns a reference for the same reason as the attribute getter.
  auto get = [](const SampleClass& c) -> const std::vector<RawIndexRecord>& { return c.indexes; };
  return raw_bytes<RawIndexRecord>(all, interleave, get, encode_raw_index, kRawIndexSize);
}

int write_sample_schema(std::string_view dir, bool interleave) {
  // One list feeds all three files, so their class numbers agree. If a later write fails, the
  // files already written stay on disk.
  const std::vector<SampleClass> all = sample_classes();
  if (int rc = dos::write_file(join_path(dir, "_Class.raw"), class_raw_bytes(all))) return rc;
  if (int rc = dos::write_file(join_path(dir, "_Attribu.raw"), attribute_raw_bytes(all, interleave)))
    return rc;
  return dos::write_file(join_path(dir, "_Index.raw"), index_raw_bytes(all, interleave));
}

}  // namespace sampleschema
