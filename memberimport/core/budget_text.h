// Reading and rewriting the budget files of other programs (qvbudget.txt,
// qvbudget.qif): DOS text lines read as the C library's fgets reads them in
// text mode, numbers as its atof reads them, and the replacement of a
// budget file by its rewritten text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace memberimport {

// The text of a whole input file with a read position. Lines end with LF
// (a CR before the LF is dropped); a Ctrl-Z ends the text.
struct TextLines {
  std::string text;
  std::size_t pos = 0;
};

// Opens and reads a whole file: 0, 1 when it cannot be opened, 3 when it
// cannot be read.
std::int16_t LoadTextLines(const std::string& path, TextLines* lines);
// As fgets with a buffer of `size` bytes: at most size - 1 characters, up
// to and including the LF; false at the end of the text.
bool GetLine(TextLines& lines, std::string* line, std::size_t size);
std::size_t TellLine(const TextLines& lines);
void SeekLine(TextLines& lines, std::size_t pos);

// The line without its closing LF.
std::string WithoutLineEnd(std::string_view line);
bool Contains(std::string_view text, std::string_view part);
bool StartsWith(std::string_view text, std::string_view part);
// At most n characters of the text.
std::string Cut(std::string_view text, std::size_t n);

// The number at the start of the text as atof reads it (leading blanks, a
// sign, digits with a decimal point, an exponent); 0.0 when there is none
// and for a value no float can hold.
double LeadingNumber(std::string_view text);
// The characters of the text without every character of `drop`.
std::string WithoutChars(std::string_view text, std::string_view drop);

// The rewrite of a budget file through the temporary file
// "%sxxxx1234.txt" of the import directory.
struct BudgetRewrite {
  std::string target;  // the budget file
  std::string temp;    // the temporary file
  dos::Handle out = -1;
  bool failed = false;  // a write failed
};
// Starts the rewrite of the budget file `name` of the import directory:
// its text read into *in and the temporary file created anew. 0; 1 when
// the budget file cannot be opened, 15 when the temporary file cannot be
// created, 3 when the budget file cannot be read (the temporary file is
// then gone again).
std::int16_t BeginBudgetRewrite(const std::string& dir, const std::string& name, BudgetRewrite* rw,
                                TextLines* in);
// Writes DOS text ('\n' becomes CR LF); false after a failed write (and
// for every write after it).
bool RewriteText(BudgetRewrite& rw, std::string_view text);
// Ends the rewrite with the result of the copying (0, 3 or 4): on 3 or 4
// the temporary file is deleted and the budget file kept; on 0 the
// temporary file is synced (4 when it cannot be) and renamed over the
// budget file, which it replaces in one step (17 when it cannot: the
// temporary file is deleted and the budget file kept). The budget file is
// never deleted first. Returns the final result.
std::int16_t FinishBudgetRewrite(BudgetRewrite& rw, std::int16_t result);

// A run that changes the member's data only when it succeeds also keeps
// the user's budget file until then: with deferral on, a complete rewrite
// waits under its temporary name (the import reads it there, through
// BudgetFileToRead) until EndDeferredRewrite gives it the budget file's
// name after the member's data was committed, or removes it.
void DeferBudgetRewrites(bool on);
// The file the import of `name` reads: a rewrite of it that waits, else
// the budget file itself.
std::string BudgetFileToRead(const std::string& dir, const std::string& name);
// The end of a run: keep, the waiting rewrite is synced and renamed over
// the budget file (17 when it cannot be: it is removed and the budget file
// kept); else it is removed. 0 when nothing waits.
std::int16_t EndDeferredRewrite(bool keep);

}  // namespace memberimport
