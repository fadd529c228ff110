// The string area of the expression engine: one tagged block in which the
// texts made during an evaluation (names, strings, copies, function
// results) are handed out in order. Every evaluation empties it; the most
// recent allocation can be given back.
#pragma once

#include <cstddef>

#include "dbase/expr/expr_value.h"

namespace dbase {

inline constexpr std::size_t kExStringAreaSize = 512;

// Frees any previous area and allocates a new one of `size` bytes.
void ex_strinit(std::size_t size);
// Creates the area of kExStringAreaSize bytes when missing and empties it.
void ex_strreset();
// `count` bytes after the last allocation; a request larger than what is
// left, or of negative length, raises kExNoSpace.
char* ex_stralloc(long count);
// Empties the area back to `address` when that is the most recent allocation.
void ex_strgiveback(const char* address);
// A character value's text NUL-terminated: the text itself when a NUL
// follows it, otherwise a copy in the area.
const char* ex_cstr(const ExValue* value);
// A copy of `length` bytes of `text` in the area, NUL-terminated.
char* ex_strcopy(const char* text, std::size_t length);

// Where the next allocation will start; the area can be emptied back to a
// mark taken earlier (the nested evaluation of TYPE does so when it fails).
char* ex_strmark();
void ex_strrelease(char* mark);
// True when `address` is the start of the most recent allocation.
bool ex_strislast(const char* address);

}  // namespace dbase
