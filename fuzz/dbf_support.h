// What the dBASE targets share: a table read whole, field by field and by
// scatter, and a small table of every field type for the order and
// expression targets.
#pragma once

#include <string>

#include "dbase/table/table.h"

namespace fuzz {

// Reads every field of up to `max_records` records of an open table, by
// value and by scatter, and moves about it with every positioning mode.
// Raises what the library raises; fails (fuzz::fail) when a field lies
// outside its record, a character value is not its field's bytes, or the
// scatter writes past its layout.
void read_whole_table(dbase::DbTable* t, unsigned max_records);

// Writes "names.dbf": NAME C 10, PRICE N 8.2, PDATE D 8, OK L 1, NOTE M 10,
// twelve records (one deleted), and its memo file "names.dbt".
void write_names_table();

}  // namespace fuzz
