// The load of the raw schema files into the open schema file.
#pragma once

namespace dblib {

// The progress text of the load (MsgBox types 1, 2 and 3), with the class,
// attribute and index of the record at hand, -1 where none is in play.
inline constexpr const char* kRawLoadFormat =
    "** Initializing Schema **\nClass: %5d Attribute: %5d Index: %5d";

// Fills the open schema file from `_Class.raw`, `_Attribu.raw` and
// `_Index.raw` in the current directory. A record cut short at the end of
// its file is skipped. 1 when every record was stored; 0 when one could not
// be (each reported with ProcessError 112), or a raw file cannot be read.
int LoadRawSchema();

}  // namespace dblib
