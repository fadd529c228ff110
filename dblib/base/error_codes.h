// Error numbers the database library reports through the host's ProcessError.
// After the report the operation answers with its own failure value (none,
// -1 or 0); the hook only logs.
#pragma once

namespace dblib {

enum ErrorCode : int {
  kErrInternal = 0,            // pools without a chunk, no free file slot, swap file trouble
  kErrClassFileMissing = 100,  // a class data file is missing (it is then created)
  kErrClassFileStillMissing = 101,
  kErrSearch = 102,           // the database search failed
  kErrWrite = 105,            // DMWrite
  kErrDelete = 107,           // DMDelete
  kErrObjectEntryFree = 108,  // object data of a free object-table entry
  kErrObjectMissing = 109,    // object data without an instance
  kErrObjectData = 110,       // other object data access
  kErrClassFileCreate = 111,
  kErrSchemaFileCreate = 112,
  kErrAttributeSubscript = 136,  // attribute-path subscript out of range
  // memberimport: setting an attribute by path
  kErrPathLevelMarker = 143,      // a path level does not begin with 0 (or -1)
  kErrPathSubscript = 144,        // a subscript is negative or not below its dimension
  kErrPathSubscriptMarker = 145,  // a subscript does not begin with 1 (or -1)
  kErrPathType = 146,             // the source type cannot be stored into the attribute
  kErrPathStructure = 147,        // the path ends on a structure or object attribute
  kErrIndexNotDefined = 157,
  kErrChunkCreate = 160,  // create_chunk
  kErrResize = 165,       // resize_sub_chunk
  kErrAlloc = 166,        // alloc_chunk_units
  kErrStrCache = 170,     // memberimport: keyed text too large for its pool
};

}  // namespace dblib
