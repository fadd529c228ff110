// Setting one attribute of an object's record in memory, addressed by a
// path of attribute ids and subscripts through nested structures, with each
// value converted from the caller's type to the attribute's.
//
// The path is a list of 16-bit words, as the routine's original argument
// list carried them:
//   0, id        a path level: an attribute of the current class
//   1, s         a subscript of the level's attribute (0-based), at most one
//                per dimension, in dimension order
//   -1           ends the path; it may stand in place of a subscript marker
//                or of a subscript to end the path early, and after a
//                complete path it is optional. The end of the list ends the
//                path too.
// A structure or object attribute whose path goes on makes its nested class
// the current class of the next level. Subscripts select, row by row, the
// first element addressed; the elements addressed are those of the
// dimensions that got no subscript (one when all got one).
//
// Only the record in memory changes; writing it to its file is the
// caller's business.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "dblib/objects/object_table.h"

namespace dblib {

namespace setpath {
constexpr std::int16_t kLevel = 0;      // then the attribute id
constexpr std::int16_t kSubscript = 1;  // then the subscript
constexpr std::int16_t kEnd = -1;
}  // namespace setpath

// Source types: the type the caller's values have.
enum SourceType : std::int16_t {
  kSourceChar = 2,
  kSourceInt16 = 3,
  kSourceInt32 = 4,
  kSourceFloat = 5,  // a single float, passed as a double
  kSourceDouble = 6,
  kSourceText = 7,  // a NUL-ended text
};

// The values to store, one per element addressed (texts: one per text
// addressed), either given inline or through a pointer to the caller's
// memory (the original "value form").
struct AttributeValues {
  std::int16_t type = kSourceInt32;  // a SourceType; any other word is refused (146)
  bool through_pointer = false;

  // Inline values. Sources 3 and 4: integers (a 16-bit source uses the low
  // 16 bits). Sources 5 and 6: doubles. Source 7: texts. Source 2: the
  // characters byte after byte; into a character attribute an inline
  // character source stores one character.
  std::vector<std::int32_t> integers;
  std::vector<double> reals;
  std::vector<const char*> texts;
  std::string chars;

  // Through a pointer, each element of its source size: source 2 bytes
  // (into a character attribute: consecutive texts of the attribute's text
  // length), 3 16-bit integers, 4 32-bit integers, 5 and 6 doubles (kept as
  // the original passes them: a float source is 8 bytes here too), 7 text
  // pointers.
  const void* pointer = nullptr;

  static AttributeValues inline_integers(std::int16_t type, std::initializer_list<std::int32_t> v);
  static AttributeValues inline_reals(std::int16_t type, std::initializer_list<double> v);
  static AttributeValues inline_texts(std::initializer_list<const char*> v);
  static AttributeValues inline_chars(std::string chars);
  static AttributeValues from_pointer(std::int16_t type, const void* values);
};

// Stores the values into the attribute the path names. Object -1 does
// nothing. Errors are reported through ProcessError (code, "DMSetAttribute",
// 0, the offending word) and nothing is written for any of them:
//   143 a path level does not begin with 0 (or -1), names an attribute the
//       class does not have, or words follow a complete path
//   144 a subscript is negative or not below its dimension (or the
//       attribute has a dimension that is not positive)
//   145 a subscript does not begin with 1 (or -1)
//   146 the source type cannot be stored into the attribute's type; a text
//       pointer attribute refuses every source, since its 4 bytes cannot
//       hold an address of this machine
//   147 the path ends on a structure or object attribute
//   110 the elements addressed would not lie inside the object's record
// 1 when the values were stored, else 0 (callers need not look).
int DMSetAttribute(ObjectNumber object, std::span<const std::int16_t> path, const AttributeValues& values);
int DMSetAttribute(ObjectNumber object, std::initializer_list<std::int16_t> path,
                   const AttributeValues& values);

}  // namespace dblib
