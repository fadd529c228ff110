// Key bytes of the record manager's indexes: each key of a record becomes a
// byte string whose byte-by-byte order (the order in which SQLite compares
// blobs) is the key's order.
#pragma once

#include <cstdint>
#include <string>

#include "platform/recmgr/recmgr_filedef.h"

namespace recmgr {

// The sortable bytes of a key taken from a record (segments at their
// positions; the record holds at least the fixed part).
std::string encode_record_key(const FileDef& file, const KeyDef& key, const std::uint8_t* record);

// The sortable bytes of a key given in a key buffer (segments one after the
// other, key.length bytes).
std::string encode_buffer_key(const FileDef& file, const KeyDef& key, const std::uint8_t* key_bytes);

// The key as it stands in a record (segments one after the other), into
// out (key.length bytes).
void extract_key(const KeyDef& key, const std::uint8_t* record, std::uint8_t* out);

}  // namespace recmgr
