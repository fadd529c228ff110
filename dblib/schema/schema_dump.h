// The dump of a class definition into the log: the class line, one line
// per attribute, the index count and each index with its segments.
#pragma once

#include <cstdint>

namespace dblib {

void DumpClass(std::int16_t cls);

// The type name an attribute line shows: "Character" .. "Structure" and,
// for type 7, "Object" ("CHR" .. "STR", "OBJ" in memberimport's build).
const char* attribute_type_name(int type);

}  // namespace dblib
