// Guards for the schema cache's paired calls: a class record held from
// DMGetClass to DMReleaseClass, an index entry from DMGetIndex to
// DMReleaseIndex, a TypeRecord from DMGetType to DMUnlockType.
//
// Like the library's own callers, each gives back once whatever the get
// answered (a get that found nothing may still have locked the record); a
// caller that gives back only what it got calls forget() on a miss.
#pragma once

#include <cstdint>
#include <utility>

#include "dblib/base/held.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_records.h"

namespace dblib {

namespace schema_guard {
struct ReleaseClass {
  void operator()(std::int16_t cls) const { DMReleaseClass(cls); }
};
struct ReleaseIndex {
  void operator()(const std::pair<std::int16_t, std::int16_t>& k) const { DMReleaseIndex(k.first, k.second); }
};
struct ReleaseAttribute {
  void operator()(const std::pair<std::int16_t, std::int16_t>& k) const {
    DMReleaseAttribute(k.first, k.second);
  }
};
struct UnlockType {
  void operator()(const std::pair<std::int16_t, std::int16_t>& k) const { DMUnlockType(k.first, k.second); }
};
}  // namespace schema_guard

// The class record of a class (at its number word), locked while the guard
// lives.
class ClassHold : public Held<std::int16_t, schema_guard::ReleaseClass> {
 public:
  ClassHold() = default;
  explicit ClassHold(std::int16_t cls) : Held(cls, DMGetClass(cls), true) {}
};

// The index entry (cls, index id): its class record locked while the guard
// lives.
class IndexHold : public Held<std::pair<std::int16_t, std::int16_t>, schema_guard::ReleaseIndex> {
 public:
  IndexHold() = default;
  IndexHold(std::int16_t cls, std::int16_t index_id)
      : Held({cls, index_id}, DMGetIndex(cls, index_id), true) {}
};

// The attribute entry (cls, attribute id): its class record locked while
// the guard lives.
class AttributeHold : public Held<std::pair<std::int16_t, std::int16_t>, schema_guard::ReleaseAttribute> {
 public:
  AttributeHold() = default;
  AttributeHold(std::int16_t cls, std::int16_t attribute_id)
      : Held({cls, attribute_id}, DMClassAttribute(cls, attribute_id), true) {}
};

// The TypeRecord (type, subtype), locked while the guard lives.
class TypeHold : public Held<std::pair<std::int16_t, std::int16_t>, schema_guard::UnlockType> {
 public:
  TypeHold() = default;
  TypeHold(std::int16_t type, std::int16_t subtype) : Held({type, subtype}, DMGetType(type, subtype), true) {}
};

}  // namespace dblib
