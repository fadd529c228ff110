#include "dblib/member/attribute_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/pool/chunk.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

AttributeValues AttributeValues::inline_integers(std::int16_t type, std::initializer_list<std::int32_t> v) {
  AttributeValues a;
  a.type = type;
  a.integers = v;
  return a;
}

AttributeValues AttributeValues::inline_reals(std::int16_t type, std::initializer_list<double> v) {
  AttributeValues a;
  a.type = type;
  a.reals = v;
  return a;
}

AttributeValues AttributeValues::inline_texts(std::initializer_list<const char*> v) {
  AttributeValues a;
  a.type = kSourceText;
  a.texts = v;
  return a;
}

AttributeValues AttributeValues::inline_chars(std::string chars) {
  AttributeValues a;
  a.type = kSourceChar;
  a.chars = std::move(chars);
  return a;
}

AttributeValues AttributeValues::from_pointer(std::int16_t type, const void* values) {
  AttributeValues a;
  a.type = type;
  a.through_pointer = true;
  a.pointer = values;
  return a;
}

namespace {

constexpr const char* kRoutine = "DMSetAttribute";

void report(int code, std::int32_t word) { ProcessError(code, kRoutine, 0, std::to_string(word)); }

// The attribute of that id among the class's used entries.
bool find_attribute(std::int16_t cls, std::int16_t id, AttributeEntry* out) {
  // The record is given back even when the get found nothing.
  ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  bool found = false;
  if (rec) {
    const int n = std::clamp<int>(class_attribute_count(rec), 0, static_cast<int>(kMaxAttributes));
    for (int i = 0; i < n && !found; ++i) {
      AttributeEntry e =
          decode_attribute(rec + kClsAttributesOff + static_cast<std::size_t>(i) * kAttributeEntrySize);
      if (e.id == id) {
        *out = e;
        found = true;
      }
    }
  }
  return found;
}

// What the path addresses: an attribute's type, the byte offset of the
// first element addressed, the number of elements and, for characters,
// the length of one text.
struct Target {
  std::uint8_t type = 0;
  std::uint32_t offset = 0;
  std::int32_t count = 1;
  std::int32_t text_length = 1;
};

// Walks the path; false after reporting what is wrong with it.
bool walk_path(std::int16_t cls, std::span<const std::int16_t> words, Target* out) {
  std::size_t at = 0;
  auto next = [&](std::int16_t* w) {
    if (at >= words.size()) return false;
    *w = words[at++];
    return true;
  };
  bool ended = false;
  bool have = false;
  Target t;
  while (!ended) {
    std::int16_t marker = setpath::kEnd;
    if (!next(&marker) || marker == setpath::kEnd) break;
    if (marker != setpath::kLevel) {
      report(kErrPathLevelMarker, marker);
      return false;
    }
    std::int16_t id = 0;
    AttributeEntry e;
    if (!next(&id) || !find_attribute(cls, id, &e)) {
      report(kErrPathLevelMarker, id);
      return false;
    }
    const LocatorParts l = split_locator(e.locator);
    const int dims = l.dims;
    const std::int32_t dim[2] = {e.dim1, e.dim2};
    if (dims > 2) {
      report(kErrPathSubscript, dims);
      return false;
    }
    std::int32_t elements = 1;
    for (int k = 0; k < dims; ++k) {
      if (dim[k] <= 0) {
        report(kErrPathSubscript, dim[k]);
        return false;
      }
      elements *= dim[k];
    }
    const std::uint32_t element_length = l.length / static_cast<std::uint32_t>(elements);
    int given = 0;
    std::int32_t first = 0;
    for (int k = 0; k < dims; ++k) {
      std::int16_t m = setpath::kEnd;
      if (!next(&m) || m == setpath::kEnd) {
        ended = true;
        break;
      }
      if (m != setpath::kSubscript) {
        report(kErrPathSubscriptMarker, m);
        return false;
      }
      std::int16_t s = setpath::kEnd;
      if (!next(&s) || s == setpath::kEnd) {
        ended = true;
        break;
      }
      if (s < 0 || s >= dim[k]) {
        report(kErrPathSubscript, s);
        return false;
      }
      // Row-major: a subscript of dimension k steps over the elements of
      // the dimensions behind it.
      std::int32_t stride = 1;
      for (int j = k + 1; j < dims; ++j) stride *= dim[j];
      first += s * stride;
      ++given;
    }
    std::int32_t count = 1;
    for (int k = given; k < dims; ++k) count *= dim[k];
    t.type = l.type;
    t.offset += l.offset + static_cast<std::uint32_t>(first) * element_length;
    t.count = count;
    // The last dimension of a character attribute is the length of one text.
    t.text_length = dims == 0 ? 1 : dim[dims - 1];
    have = true;
    const bool nested = l.type == kAttrStructure || l.type == kAttrObject;
    if (!nested || ended) break;
    cls = e.nested_class;
    have = false;
  }
  if (!have) {
    // The path ended before it named an attribute, or after a structure.
    if (t.type == kAttrStructure || t.type == kAttrObject)
      report(kErrPathStructure, t.type);
    else
      report(kErrPathLevelMarker, setpath::kEnd);
    return false;
  }
  // One path end may follow a complete path; nothing else may.
  if (at < words.size() && words[at] == setpath::kEnd) ++at;
  if (at < words.size()) {
    report(kErrPathLevelMarker, words[at]);
    return false;
  }
  *out = t;
  return true;
}

// Which sources an attribute type takes: 0 yes, else the error code.
int conversion_error(std::uint8_t attr, std::int16_t source) {
  if (source < kSourceChar || source > kSourceText) return kErrPathType;
  switch (attr) {
    case kAttrChar: return 0;
    case kAttrInteger:
    case kAttrLong:
    case kAttrFloat:
    case kAttrDouble: return source == kSourceText ? kErrPathType : 0;
    case kAttrText:
      // A text pointer attribute holds a 4-byte far address, which cannot
      // hold an address of this machine: nothing can be stored there.
      return kErrPathType;
    default: return kErrPathStructure;
  }
}

int attribute_type_size(std::uint8_t attr) {
  switch (attr) {
    case kAttrInteger: return 2;
    case kAttrLong: return 4;
    case kAttrFloat: return 4;
    case kAttrDouble: return 8;
    default: return 1;
  }
}

// Truncation toward zero; values no integer holds saturate (NaN gives 0),
// so that the conversion is defined for every double.
std::int64_t truncate(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// A double rounded to a single float (beyond the float range: infinity).
float to_float(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// One source value, read as the source type gives it.
struct Source {
  bool integer = true;      // sources 2, 3, 4
  bool from_float = false;  // source 5: rounded to a float unless it goes into a double
  std::int64_t i = 0;       // zero-extended for 2, sign-extended for 3 and 4
  double d = 0;             // sources 5 and 6, as passed
};

// Number of source values at hand (through a pointer: as many as needed).
std::size_t values_available(const AttributeValues& v, std::size_t needed) {
  if (v.through_pointer) return v.pointer ? needed : 0;
  switch (v.type) {
    case kSourceChar: return v.chars.size();
    case kSourceInt16:
    case kSourceInt32: return v.integers.size();
    case kSourceFloat:
    case kSourceDouble: return v.reals.size();
    default: return v.texts.size();
  }
}

Source source_value(const AttributeValues& v, std::size_t i) {
  Source s;
  const auto* p = static_cast<const std::uint8_t*>(v.pointer);
  switch (v.type) {
    case kSourceChar: s.i = v.through_pointer ? p[i] : static_cast<std::uint8_t>(v.chars[i]); break;
    case kSourceInt16: {
      std::int16_t x;
      if (v.through_pointer)
        std::memcpy(&x, p + 2 * i, 2);
      else
        x = static_cast<std::int16_t>(v.integers[i]);
      s.i = x;
      break;
    }
    case kSourceInt32: {
      std::int32_t x;
      if (v.through_pointer)
        std::memcpy(&x, p + 4 * i, 4);
      else
        x = v.integers[i];
      s.i = x;
      break;
    }
    default: {
      double x;
      if (v.through_pointer)
        std::memcpy(&x, p + 8 * i, 8);
      else
        x = v.reals[i];
      s.integer = false;
      s.from_float = v.type == kSourceFloat;
      s.d = x;
      break;
    }
  }
  return s;
}

// A float source goes into an integer rounded to a float, then truncated.
std::int64_t as_integer(const Source& s) {
  if (s.integer) return s.i;
  return truncate(s.from_float ? static_cast<double>(to_float(s.d)) : s.d);
}

void store_number(std::uint8_t* dest, std::uint8_t attr, const Source& s) {
  switch (attr) {
    case kAttrChar: *dest = static_cast<std::uint8_t>(as_integer(s)); break;
    case kAttrInteger: le::put_i16(dest, static_cast<std::int16_t>(as_integer(s))); break;
    case kAttrLong: le::put_i32(dest, static_cast<std::int32_t>(as_integer(s))); break;
    case kAttrFloat: {
      const float f = s.integer ? static_cast<float>(s.i) : to_float(s.d);
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      le::put_u32(dest, bits);
      break;
    }
    case kAttrDouble: {
      // A float source (passed as a double) is copied unchanged.
      const double d = s.integer ? static_cast<double>(s.i) : s.d;
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      le::put_u32(dest, static_cast<std::uint32_t>(bits));
      le::put_u32(dest + 4, static_cast<std::uint32_t>(bits >> 32));
      break;
    }
    default: break;
  }
}

// Copies at most n characters of the text and fills the rest with NULs.
void store_text(std::uint8_t* dest, const char* text, std::size_t n) {
  std::size_t k = 0;
  if (text)
    while (k < n && text[k]) {
      dest[k] = static_cast<std::uint8_t>(text[k]);
      ++k;
    }
  std::memset(dest + k, 0, n - k);
}

}  // namespace

int DMSetAttribute(ObjectNumber object, std::span<const std::int16_t> path, const AttributeValues& values) {
  if (object < 0) return 0;
  const std::int16_t cls = DMObjectClass(object);
  ObjectHold data(object);
  std::uint8_t* record = data.get();
  if (!record) return 0;
  int stored = 0;
  Target t;
  if (walk_path(cls, path, &t)) {
    if (int code = conversion_error(t.type, values.type)) {
      report(code, code == kErrPathType ? values.type : t.type);
    } else {
      const bool texts = t.type == kAttrChar && (values.type == kSourceText ||
                                                 (values.type == kSourceChar && values.through_pointer));
      const bool one_char = t.type == kAttrChar && values.type == kSourceChar && !values.through_pointer;
      // Fewer characters addressed than one text holds (a subscripted
      // character): the text is that short.
      const std::int32_t text_length = std::min(t.text_length, t.count);
      const std::int32_t text_count = text_length > 0 ? t.count / text_length : 0;
      const std::int32_t elements = texts ? text_count : one_char ? 1 : t.count;
      const std::uint32_t bytes = texts ? static_cast<std::uint32_t>(text_count * text_length)
                                        : static_cast<std::uint32_t>(elements * attribute_type_size(t.type));
      // The record ends at the class's record length, or earlier when the
      // instance holds less.
      std::uint32_t room = 0;
      if (ClassHold held(cls); held) room = class_record_length(held.get());
      Chunk* cache = schema_state().cache_pool;
      const std::uint32_t instance = cache ? chunk_data_size(cache, object) : 0;
      room = std::min(room, instance >= 4 ? instance - 4 : 0);
      if (t.offset + bytes > room) {
        ProcessError(kErrObjectData, kRoutine, 0,
                     std::to_string(t.offset + bytes) + " " + std::to_string(room));
      } else {
        const std::size_t n = values_available(values, static_cast<std::size_t>(elements));
        std::uint8_t* dest = record + t.offset;
        for (std::size_t i = 0; i < std::min(n, static_cast<std::size_t>(elements)); ++i) {
          if (texts) {
            const char* text;
            if (values.type == kSourceChar)
              text = static_cast<const char*>(values.pointer) + i * static_cast<std::size_t>(text_length);
            else if (values.through_pointer)
              text = static_cast<const char* const*>(values.pointer)[i];
            else
              text = values.texts[i];
            // Texts given through a pointer to characters need not end
            // within their length: copy at most that many.
            store_text(dest, text, static_cast<std::size_t>(text_length));
            dest += text_length;
          } else {
            store_number(dest, t.type, source_value(values, i));
            dest += attribute_type_size(t.type);
          }
        }
        stored = 1;
      }
    }
  }
  return stored;
}

int DMSetAttribute(ObjectNumber object, std::initializer_list<std::int16_t> path,
                   const AttributeValues& values) {
  return DMSetAttribute(object, std::span<const std::int16_t>(path.begin(), path.size()), values);
}

}  // namespace dblib
