// Dumps of a chunk's map into the log, and the labels of sub-chunk ids.
// Addresses print as byte offsets within their chunk (eight hexadecimal
// digits), so that dump lines are the same on every run.
#pragma once

#include <cstdint>
#include <string>

#include "dblib/pool/chunk.h"

namespace dblib {

void dump_chunks(Chunk* c);
// "* %12ld *" of the id ("* %10ld *" in memberimport's build).
std::string id_number_label(std::int32_t id);
// The schema label: the library's reserved ids by name, any other id as the
// three parts of a schema id.
std::string sub_chunk_label(std::int32_t id);
// The label check_chunks and the dumps use for an id of the chunk.
std::string label_for_chunk(const Chunk* c, std::int32_t id);
// "L", "S", "Z" for locked, swapped out, kept resident.
std::string sub_chunk_flags_text(std::uint8_t flags);
// An address inside a chunk as it appears in dumps and traces.
std::string chunk_address_text(const Chunk* c, const void* p);

// Indentation of dump lines (grows by 5 per nested level being dumped).
std::int16_t& dump_indent();

}  // namespace dblib
