// The schema file `_Schema.btr`: its create definition and its build
// from the raw schema files.
#pragma once

#include <cstdint>

namespace dblib {

inline constexpr const char* kSchemaFileName = "_Schema.btr";
// The build writes here and renames the file into place once it is whole.
inline constexpr const char* kSchemaBuildName = "_Schema.new";
inline constexpr const char* kRawClassFile = "_Class.raw";
inline constexpr const char* kRawAttributeFile = "_Attribu.raw";
inline constexpr const char* kRawIndexFile = "_Index.raw";

// Fills the 64-byte create definition of `_Schema.btr` (the layer
// appends the collating sequence).
void fill_schema_create_def(std::uint8_t* def);

// Creates `_Schema.btr` from the raw files in the current directory and
// opens it: the slot, or -1 (reported with ProcessError 112) when a raw file
// is missing, the file cannot be created, the load fails or the finished
// file cannot be put in place and opened. A failed build leaves no
// `_Schema.btr` behind.
int CreateSchemaFile();

}  // namespace dblib
