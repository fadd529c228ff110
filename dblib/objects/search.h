// Searches by index: DMSearch and its entry family. A search reads the
// found record of a class file (record manager or flat ".dat") into an
// object's instance and hands back the object number, -1 when nothing was
// found.
//
// The key values of a search come as a typed list, one value per segment
// of the index in order (segments of types other than 0 to 4 take none):
//   characters, more than one element: a text (at most element count
//     characters, padded with zeros); one element: an integer whose low
//     byte is the key byte;
//   16-bit integers: an integer, or for more than one element a pointer to
//     element count integers;
//   32-bit integers: an integer;  single and double floats: a double.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "dblib/base/search_types.h"
#include "dblib/objects/object_table.h"
#include "dblib/schema/schema_entries.h"

namespace dblib {

// The name the library reports a failed search type by.
const char* search_type_name(int type);

struct KeyArg {
  enum class Kind : std::uint8_t { Text, Integer, Real, Integers };
  Kind kind = Kind::Integer;
  std::string_view text;
  std::int32_t integer = 0;
  double real = 0;
  const std::int16_t* integers = nullptr;

  KeyArg(const char* t) : kind(Kind::Text), text(t ? t : "") {}
  KeyArg(std::string_view t) : kind(Kind::Text), text(t) {}
  KeyArg(int v) : kind(Kind::Integer), integer(v) {}
  KeyArg(long v) : kind(Kind::Integer), integer(static_cast<std::int32_t>(v)) {}
  KeyArg(double v) : kind(Kind::Real), real(v) {}
  KeyArg(const std::int16_t* v) : kind(Kind::Integers), integers(v) {}
};

struct SearchArgs {
  std::vector<KeyArg> keys;                  // types 5, 8 to 11
  std::int32_t position = -1;                // type 23
  const std::uint8_t* key_buffer = nullptr;  // type 990
};

// Builds the key of the index from the values (key: 80 bytes, cleared
// first); the bytes it covers.
int assemble_search_key(const IndexEntry& entry, const std::vector<KeyArg>& keys, std::uint8_t* key);

// memberimport's build checks that a research database is present before
// it searches one of its classes: the check plugs in here (an empty seam
// lets every search go on). It answers false to make the search give -1.
struct SearchSeams {
  std::function<bool(std::int16_t cls, std::int16_t subtype)> before_search;
};
SearchSeams& search_seams();

// The search. subtype -1: the class's default subtype; into -1: a new
// object; from: the object types 6 and 7 continue from (an error when it
// is -1). Failures are reported with ProcessError 157 (no such index) and
// 102 (any record-manager status but 0, 4 and 9).
ObjectNumber DMSearch(std::int16_t subtype, std::int16_t cls, std::int16_t index_id, int type,
                      ObjectNumber from, ObjectNumber into, const SearchArgs& args);

ObjectNumber DMSearchInto(std::int16_t cls, std::int16_t index_id, int type, ObjectNumber from,
                          ObjectNumber into, const SearchArgs& args);
ObjectNumber DMSearchNew(std::int16_t cls, std::int16_t index_id, int type, ObjectNumber from,
                         const SearchArgs& args);
ObjectNumber DMFind(std::int16_t cls, std::int16_t index_id, std::initializer_list<KeyArg> keys);
ObjectNumber DMFindObj(ObjectNumber into, std::int16_t cls, std::int16_t index_id,
                       std::initializer_list<KeyArg> keys);
ObjectNumber DMFirst(std::int16_t cls, std::int16_t index_id);
ObjectNumber DMFirstObj(ObjectNumber into, std::int16_t cls, std::int16_t index_id);
ObjectNumber DMFirstSub(std::int16_t subtype, std::int16_t cls, std::int16_t index_id);
ObjectNumber DMFirstSubObj(std::int16_t subtype, ObjectNumber into, std::int16_t cls, std::int16_t index_id);
ObjectNumber DMNext(ObjectNumber from, std::int16_t cls, std::int16_t index_id);
ObjectNumber DMNextObj(ObjectNumber into, ObjectNumber from, std::int16_t cls, std::int16_t index_id);
ObjectNumber DMNextSub(std::int16_t subtype, ObjectNumber from, std::int16_t cls, std::int16_t index_id);
ObjectNumber DMNextSubObj(std::int16_t subtype, ObjectNumber into, ObjectNumber from, std::int16_t cls,
                          std::int16_t index_id);
// Type 990 on the class's first index.
ObjectNumber DMFindByKey(std::int16_t cls, const std::uint8_t* key);
ObjectNumber DMFindByKeySub(std::int16_t subtype, std::int16_t cls, const std::uint8_t* key);

}  // namespace dblib
