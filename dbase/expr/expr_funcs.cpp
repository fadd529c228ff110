/*
 * Finds, checks and computes the function calls of expressions, leaving each result on the value
 * stack. The parser gets an index from ex_findfunc at the opening parenthesis and hands it to
 * ex_applycall at the closing one, when the arguments lie on top of the stack. That resolves and
 * checks them, then ex_callfunc offers the index to four group functions in turn until one accepts
 * it. The result overwrites the first argument's slot, so a function has to finish reading that
 * argument before it writes. Texts live in a shared string area, where a result may take over the
 * space of the argument it replaces.
 */
#include "dbase/expr/expr_funcs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dbase/expr/expr_convert.h"
#include "dbase/expr/expr_parse.h"
#include "dbase/expr/expr_stack.h"
#include "dbase/expr/expr_strings.h"
#include "dbase/table/decimal_parse.h"
#include "dbase/table/dos_services.h"
#include "dbase/table/field.h"
#include "dbase/table/file_access.h"
#include "dbase/table/name_search.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"
#include "platform/screen/video.h"

namespace dbase {

namespace {

// Function indexes, in the byte order of their names.
enum Func : int {
  // Each enumerator is also the row number in kFuncs, so a new function goes to the same sorted
  // position in both lists.
  F_ABS,
  F_ASC,
  F_AT,
  F_BOF,
  F_CDOW,
  F_CHR,
  F_CMDLEVEL,
  F_CMONTH,
  F_COL,
  F_CTOD,
  F_DATE,
  F_DAY,
  F_DBF,
  F_DELETED,
  F_DISKSPACE,
  F_DOW,
  F_DTOC,
  F_DTOS,
  F_EOF,
  F_ERROR,
  F_EVAL,
  F_EXP,
  F_FEOF,
  F_FIELD,
  F_FILE,
  F_FKLABEL,
  F_FKMAX,
  F_FOUND,
  F_GETENV,
  F_IIF,
  F_INKEY,
  F_INT,
  F_ISALPHA,
  F_ISCOLOR,
  F_ISDIGIT,
  F_ISLOWER,
  F_ISRESIDENT,
  F_ISUPPER,
  F_KEYEXP,
  F_LASTKEY,
  F_LEFT,
  F_LEN,
  F_LOG,
  F_LOWER,
  F_LTRIM,
  F_LUPDATE,
  F_MAX,
  F_MEMORY,
  F_MESSAGE,
  F_MIN,
  F_MOD,
  F_MONTH,
  F_NDX,
  F_OS,
  F_PCOL,
  F_PROCLEVEL,
  F_PROCLINE,
  F_PROCNAME,
  F_PROW,
  F_RADIX,
  F_RAWKEY,
  F_READKEY,
  F_RECCOUNT,
  F_RECNO,
  F_RECSIZE,
  F_REPLICATE,
  F_RIGHT,
  F_ROUND,
  F_ROW,
  F_RTRIM,
  F_SCOPE,
  F_SPACE,
  F_SPAN,
  F_SQRT,
  F_STR,
  F_STUFF,
  F_SUBSTR,
  F_TIME,
  F_TRANSFORM,
  F_TRIM,
  F_TYPE,
  F_UPPER,
  F_VAL,
  F_VERSION,
  F_WCOL,
  F_WHEIGHT,
  F_WINDOW,
  F_WROW,
  F_WWIDTH,
  F_YEAR,
  F_COUNT
};
// This compares only the counts; that enumerators and rows stand in the same order has to be kept
// by hand.
static_assert(F_COUNT == kExFunctionCount);

constexpr ExTypeMask N = kDbNumeric, D = kDbDate, L = kDbLogical, C = kDbCharacter;
constexpr ExTypeMask A = kExArray, ANY = kExAnyType;

// Masks that a row leaves out are 0 and admit no type, which is how an argument too many is
// refused, as in DATE(1).
struct FuncInfo {
  const char* name;
  ExTypeMask masks[4];
  // Arguments that must be given (only STR and SUBSTR have optional ones).
  int required;
  // When false, the name is still recognised and its arguments are still checked, but ex_callfunc
  // raises kExNotComputed.
  bool computed;
};

// Rows must stay in byte order of the names: the binary search relies on it, and the slot it finds
// is used directly as the function index.
constexpr FuncInfo kFuncs[F_COUNT] = {
    {"ABS", {N}, 1, true},
    {"ASC", {C}, 1, true},
    {"AT", {N | D | L | C, C | A}, 2, true},
    {"BOF", {}, 0, false},
    {"CDOW", {D}, 1, true},
    {"CHR", {N}, 1, true},
    {"CMDLEVEL", {}, 0, false},
    {"CMONTH", {D}, 1, true},
    {"COL", {}, 0, false},
    {"CTOD", {C}, 1, true},
    {"DATE", {}, 0, true},
    {"DAY", {D}, 1, true},
    {"DBF", {}, 0, false},
    {"DELETED", {}, 0, true},
    {"DISKSPACE", {}, 0, false},
    {"DOW", {D}, 1, true},
    {"DTOC", {D}, 1, true},
    {"DTOS", {D}, 1, true},
    {"EOF", {}, 0, false},
    {"ERROR", {}, 0, false},
    {"EVAL", {C}, 1, true},
    {"EXP", {N}, 1, false},
    {"FEOF", {N}, 1, false},
    {"FIELD", {N}, 1, true},
    {"FILE", {C}, 1, false},
    {"FKLABEL", {N}, 1, false},
    {"FKMAX", {}, 0, false},
    {"FOUND", {}, 0, false},
    {"GETENV", {C}, 1, true},
    {"IIF", {L, ANY, ANY}, 3, true},
    {"INKEY", {}, 0, false},
    {"INT", {N}, 1, true},
    {"ISALPHA", {C}, 1, true},
    {"ISCOLOR", {}, 0, true},
    {"ISDIGIT", {C}, 1, true},
    {"ISLOWER", {C}, 1, true},
    {"ISRESIDENT", {}, 0, false},
    {"ISUPPER", {C}, 1, true},
    {"KEYEXP", {N}, 1, false},
    {"LASTKEY", {}, 0, false},
    {"LEFT", {C, N}, 2, true},
    {"LEN", {C | A}, 1, true},
    {"LOG", {N}, 1, false},
    {"LOWER", {C}, 1, true},
    {"LTRIM", {C}, 1, true},
    {"LUPDATE", {}, 0, false},
    {"MAX", {N, N}, 2, true},
    {"MEMORY", {}, 0, false},
    {"MESSAGE", {}, 0, false},
    {"MIN", {N, N}, 2, true},
    {"MOD", {N, N}, 2, true},
    {"MONTH", {D}, 1, true},
    {"NDX", {N}, 1, false},
    {"OS", {}, 0, false},
    {"PCOL", {}, 0, false},
    {"PROCLEVEL", {}, 0, false},
    {"PROCLINE", {}, 0, false},
    {"PROCNAME", {}, 0, false},
    {"PROW", {}, 0, false},
    {"RADIX", {N, N, N}, 3, false},
    {"RAWKEY", {}, 0, false},
    {"READKEY", {}, 0, false},
    {"RECCOUNT", {}, 0, true},
    {"RECNO", {}, 0, true},
    {"RECSIZE", {}, 0, true},
    {"REPLICATE", {C, N}, 2, true},
    {"RIGHT", {C, N}, 2, true},
    {"ROUND", {N, N}, 2, true},
    {"ROW", {}, 0, false},
    {"RTRIM", {C}, 1, true},
    {"SCOPE", {}, 0, false},
    {"SPACE", {N}, 1, true},
    {"SPAN", {C, C}, 2, true},
    {"SQRT", {N}, 1, false},
    {"STR", {N, N, N}, 1, true},
    {"STUFF", {C, N, N, C}, 4, true},
    {"SUBSTR", {C, N, N}, 2, true},
    {"TIME", {}, 0, true},
    {"TRANSFORM", {N | D | L | C, C}, 2, false},
    {"TRIM", {C}, 1, true},
    {"TYPE", {C}, 1, true},
    {"UPPER", {C}, 1, true},
    {"VAL", {C}, 1, true},
    {"VERSION", {}, 0, false},
    {"WCOL", {}, 0, false},
    {"WHEIGHT", {}, 0, false},
    {"WINDOW", {}, 0, false},
    {"WROW", {}, 0, false},
    {"WWIDTH", {}, 0, false},
    {"YEAR", {D}, 1, true},
};

// The search wants a plain array of name pointers, so the name column of kFuncs is gathered here
// once.
struct Names {
  const char* list[F_COUNT];
  Names() {
    for (int i = 0; i < F_COUNT; ++i) list[i] = kFuncs[i].name;
  }
};

// Built on the first call and kept until the program ends, so the pointer that ex_funcnames hands
// out stays valid.
const Names& names() {
  static const Names n;
  return n;
}

const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kUnknown = "Unknown";

// Makes the first argument's space free for the result when it is the most
// recent allocation (the result replaces that argument).
void reuse_argument(const ExValue* arg) {
  // The given-back bytes are still read afterwards, by set_text and replicate_of, so nothing else
  // may be allocated between this call and the copy of the result.
  if (arg->type == kDbCharacter && arg->text && ex_strislast(arg->text)) ex_strgiveback(arg->text);
}

// Results. The text may lie in the first argument's space: it is moved.
void set_text(ExValue* out, const char* text, std::size_t length) {
  // Lengths are stored in 16 bits, so a longer text has to be refused before the cast below would
  // cut its length.
  if (length > 0xFFFF) x_raise_code(kExNoSpace);
  // This has to come before the copy, which can then land in the freed space, and before *out is
  // overwritten, because the old text pointer is needed here.
  reuse_argument(out);
  *out = ex_text(ex_strcopy(text, length), static_cast<std::uint16_t>(length));
}
void set_text(ExValue* out, std::string_view s) { set_text(out, s.data(), s.size()); }
// A part of an argument's text, without copying: it lives in the area.
void set_part(ExValue* out, const ExValue* from, std::size_t start, std::size_t length) {
  *out = ex_text(from->text + start, static_cast<std::uint16_t>(length));
}

// Day of the week, 0 = Sunday, for any day number.
int weekday(DbDayNumber day) {
  // Day number 3 gives (3 + 4) % 7 = 0, a Sunday. The sum is made in 64 bits so that the largest
  // day numbers do not overflow.
  int r = static_cast<int>((static_cast<std::int64_t>(day) + 4) % 7);
  // The remainder of a negative number is negative in C++: day -5 gives -1, which becomes 6,
  // Saturday.
  return r < 0 ? r + 7 : r;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A count argument as a whole number of characters.
long count_of(const ExValue* v) { return ex_toint(v->number); }

void date_part(ExValue* out, const ExValue* d, int which) {
  // The result of ex_datesplit is not looked at, so the parts start at 0 to be defined even if it
  // does not set them.
  int y = 0, m = 0, dd = 0;
  ex_datesplit(d->day, &y, &m, &dd);
  *out = ex_number(which == 0 ? dd : (which == 1 ? m : y));
}

// An empty text gives false without calling the test. The cast passes characters above 127 as 128
// to 255 instead of negative numbers.
void first_char_class(ExValue* out, const ExValue* c, int (*test)(int)) {
  *out = ex_logical(c->length > 0 && test(static_cast<unsigned char>(c->text[0])));
}

int ascii_alpha(int c) { return dos::ascii_is_letter(c); }
int ascii_digit(int c) { return c >= '0' && c <= '9'; }
int ascii_lower(int c) { return dos::ascii_is_lower(c); }
int ascii_upper(int c) { return dos::ascii_is_upper(c); }

// The case is changed in a private copy, because other values may share the argument's bytes
// through set_part.
void change_case(ExValue* out, const ExValue* c, bool upper) {
  std::string s(c->text, c->length);
  auto* p = reinterpret_cast<std::uint8_t*>(s.data());
  if (upper)
    upcase_bytes(p, s.size());
  else
    lowcase_bytes(p, s.size());
  set_text(out, s);
}

void eval_text(ExValue* arg) {
  const char* text = ex_cstr(arg);
  const int depth = ex_stackdepth();
  // With a null end pointer the whole text must be one expression. The result is copied out
  // because ex_compile returns a pointer into the stack, which is cut next.
  ExValue result = *ex_compile(0, nullptr, text);
  ex_stackcut(depth);
  *arg = result;
}

char type_letter(std::int16_t type) {
  switch (type) {
    case kDbNumeric: return 'N';
    case kDbDate: return 'D';
    case kDbLogical: return 'L';
    case kDbCharacter: return 'C';
    case kDbMemo: return 'M';
    default: return 'U';
  }
}

// The text is really evaluated, on the same stack and string area as the outer expression, and
// only the letter of its type is kept.
void type_of(ExValue* arg) {
  const char* text = ex_cstr(arg);
  const int depth = ex_stackdepth();
  // A failed parse can leave both values and texts behind: the depth undoes the first, this mark
  // the second.
  char* mark = ex_strmark();
  char letter;
  XRegion region;
  try {
    letter = type_letter(ex_compile(0, nullptr, text)->type);
  } catch (const XException&) {
    // The only handler of the library that does not raise again: whatever
    // the nested parse left behind is dropped.
    letter = 'U';
    ex_strrelease(mark);
  }
  // Needed on both paths: after success the nested result is still on the stack, after a failure
  // perhaps some operands. The argument lies below this depth and survives.
  ex_stackcut(depth);
  set_text(arg, &letter, 1);
}

// STR(3.14159, 6, 2) gives "  3.14"; without the optional arguments the width is 10 and there are
// no decimals.
void str_of(ExValue* args, int argc) {
  const int width = argc > 1 ? ex_toint(args[1].number) : 10;
  const int decimals = argc > 2 ? ex_toint(args[2].number) : 0;
  ExText t = ex_valtostr(&args[0], width, decimals);
  set_text(&args[0], t.text, t.length);
}

// SUBSTR("ABCDE", 4, 5) has 5 - 4 + 1 = 2 characters left, so the count drops to 2 and the result
// is "DE". A start beyond the end gives an empty text, while a start below 1 is an error.
void substr_of(ExValue* args, int argc) {
  const long len = args[0].length;
  long start = count_of(&args[1]);
  if (start < 1) x_raise_code(kExSubstrStart);
  if (start > len + 1) start = len + 1;
  const long rest = len - start + 1;
  long count = argc > 2 ? count_of(&args[2]) : rest;
  if (count < 0) count = 0;
  if (count > rest) count = rest;
  set_part(&args[0], &args[0], static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

// STUFF("ABCDEF", 3, 2, "xyz") joins "AB", "xyz" and "EF". A count of 0 only inserts, and a start
// past the end appends. Unlike SUBSTR, a start below 1 is taken as 1.
void stuff_of(ExValue* args) {
  const long len = args[0].length;
  long start = count_of(&args[1]);
  if (start < 1) start = 1;
  if (start > len + 1) start = len + 1;
  long count = count_of(&args[2]);
  if (count < 0) count = 0;
  if (count > len - start + 1) count = len - start + 1;
  // The result is assembled outside the string area, since set_text may write it over the first
  // argument while its tail is still needed.
  std::string s(args[0].text, static_cast<std::size_t>(start - 1));
  s.append(args[3].text, args[3].length);
  s.append(args[0].text + start - 1 + count, static_cast<std::size_t>(len - (start - 1 + count)));
  set_text(&args[0], s);
}

void replicate_of(ExValue* args) {
  const long n = count_of(&args[1]);
  const long len = args[0].length;
  // Tested before the sign of the count, so an empty text repeated -1 times is empty and not an
  // error.
  if (n == 0 || len == 0) return set_text(&args[0], "", 0);
  if (n < 0 || n * len > 0xFFFF) x_raise_code(kExNoSpace);
  const char* source = args[0].text;
  reuse_argument(&args[0]);
  char* p = ex_stralloc(n * len + 1);
  // The new space may be the argument's own, just given back, hence memmove. The later copies
  // never overlap the first one: "ab" three times is written at offsets 0, 2 and 4, with the
  // terminator at 6.
  std::memmove(p, source, static_cast<std::size_t>(len));
  for (long i = 1; i < n; ++i) std::memcpy(p + i * len, p, static_cast<std::size_t>(len));
  p[n * len] = '\0';
  args[0] = ex_text(p, static_cast<std::uint16_t>(n * len));
}

void round_of(ExValue* args) {
  // Negative places round to the left of the point: ROUND(1234, -2) has scale 0.01, so 12.34 + 0.5
  // is cut to 12 and gives 1200.
  const double scale = std::pow(10.0, args[1].number);
  const double n = args[0].number;
  // Halves round away from zero on both sides: ROUND(-2.5, 0) is -3.
  const double r = std::trunc(std::fabs(n) * scale + 0.5) / scale;
  args[0] = ex_number(n < 0 ? -r : r);
}

}  // namespace

const char* const* ex_funcnames() { return names().list; }

// "SUBS" finds SUBSTR, but "SUB" is too short to abbreviate. An ambiguous beginning takes the
// first name in order: "PROC" is PROCLEVEL.
int ex_findfunc(const ExValue* name) {
  if (name->type != kExName) x_raise_code(kExNotName);
  const char* text = ex_cstr(name);
  int slot = 0;
  if (search_sorted_names(ex_funcnames(), F_COUNT, text, &slot)) return slot;
  const std::size_t n = std::strlen(text);
  // The slot equals F_COUNT when the name sorts after the whole table, so it is tested before it
  // is used as an index.
  if (slot < F_COUNT && n >= 4 && std::strncmp(kFuncs[slot].name, text, n) == 0) return slot;
  x_raise_code(kExNoFunction);
}

void ex_applycall(int index, int argc) {
  const int base = ex_stackdepth() - argc;
  if (base < 0) x_raise_code(kExNoOperand);
  if (index < 0 || index >= F_COUNT) x_raise_code(kExNotComputed);
  const FuncInfo& f = kFuncs[index];
  // The last argument is handled first, so when several have a wrong type, the error comes from
  // the last of them.
  for (int i = argc - 1; i >= 0; --i) {
    // Resolving comes before the check, so that a field name is judged by the type of its field's
    // value.
    ExValue* arg = ex_resolve(ex_stackslot(base + i));
    // Beyond four arguments no mask admits anything.
    ex_checktype(arg, i < 4 ? f.masks[i] : 0);
  }
  if (argc < f.required) x_raise_code(kExNoOperand);
  // Without arguments a slot is pushed for the result; it lands at index base, just where a first
  // argument would be.
  ExValue* args = argc > 0 ? ex_stackslot(base) : ex_push();
  ex_callfunc(args, argc, index);
  // Drops the arguments after the first, so each call leaves exactly one value in place of its
  // arguments.
  ex_stackcut(base + 1);
}

namespace {

// The functions of texts and of their characters; false for any other.
bool call_text_function(Func f, ExValue* args, int argc) {
  // Argument and result share this slot. For a function of another group nothing is touched, so
  // the caller can try the next group.
  ExValue* a = &args[0];
  switch (f) {
    case F_ASC: *a = ex_number(a->length ? static_cast<unsigned char>(a->text[0]) : 0); return true;
    case F_AT: {
      // The table also admits numbers, dates and logicals here, but the search below works on
      // texts only.
      ex_checktype(a, C);
      const auto* hay = reinterpret_cast<const std::uint8_t*>(args[1].text);
      // Positions count from 1: AT("CD", "ABCDE") is 3, and 0 means not found.
      const auto* found =
          find_bytes(hay, args[1].length, reinterpret_cast<const std::uint8_t*>(a->text), a->length);
      *a = ex_number(found ? static_cast<double>(found - hay + 1) : 0.0);
      return true;
    }
    case F_CHR: {
      // Only the low 8 bits count: CHR(321) is the character 65, "A".
      const char c = static_cast<char>(static_cast<std::uint32_t>(ex_toint(a->number)) & 0xFF);
      set_text(a, &c, 1);
      return true;
    }
    case F_ISALPHA: first_char_class(a, a, ascii_alpha); return true;
    case F_ISDIGIT: first_char_class(a, a, ascii_digit); return true;
    case F_ISLOWER: first_char_class(a, a, ascii_lower); return true;
    case F_ISUPPER: first_char_class(a, a, ascii_upper); return true;
    case F_LEFT: {
      const long n = count_of(&args[1]);
      set_part(a, a, 0, n < 1 ? 0 : (n >= a->length ? a->length : static_cast<std::size_t>(n)));
      return true;
    }
    case F_RIGHT: {
      const long n = count_of(&args[1]);
      // RIGHT("ABCDE", 2) starts at 5 - 2 = 3 and gives "DE"; a count above the length gives the
      // whole text.
      const std::size_t k = n < 1 ? 0 : (n >= a->length ? a->length : static_cast<std::size_t>(n));
      set_part(a, a, a->length - k, k);
      return true;
    }
    case F_LEN: *a = ex_number(a->length); return true;
    case F_LOWER: change_case(a, a, false); return true;
    case F_UPPER: change_case(a, a, true); return true;
    case F_LTRIM: {
      std::size_t i = 0;
      while (i < a->length && is_blank(a->text[i])) ++i;
      set_part(a, a, i, a->length - i);
      return true;
    }
    case F_RTRIM:
    case F_TRIM: {
      std::size_t n = a->length;
      while (n > 0 && is_blank(a->text[n - 1])) --n;
      set_part(a, a, 0, n);
      return true;
    }
    case F_REPLICATE: replicate_of(args); return true;
    case F_SPACE: {
      const long n = count_of(a);
      if (n < 0 || n > 0xFFFF) x_raise_code(kExNoSpace);
      char* p = ex_stralloc(n + 1);
      std::memset(p, ' ', static_cast<std::size_t>(n));
      p[n] = '\0';
      *a = ex_text(p, static_cast<std::uint16_t>(n));
      return true;
    }
    case F_SPAN: {
      // Counts the leading characters that occur in the second text: SPAN("AABC", "AB") is 3.
      std::size_t n = 0;
      while (n < a->length && args[1].length && std::memchr(args[1].text, a->text[n], args[1].length)) ++n;
      *a = ex_number(static_cast<double>(n));
      return true;
    }
    case F_STUFF: stuff_of(args); return true;
    case F_SUBSTR: substr_of(args, argc); return true;
    default: return false;
  }
}

// The functions of numbers and the conversions between numbers and texts; false for any other.
bool call_number_function(Func f, ExValue* args, int argc) {
  ExValue* a = &args[0];
  switch (f) {
    case F_ABS: *a = ex_number(std::fabs(a->number)); return true;
    case F_INT: *a = ex_number(std::trunc(a->number)); return true;
    case F_MAX: *a = ex_number(args[1].number > a->number ? args[1].number : a->number); return true;
    case F_MIN: *a = ex_number(args[1].number < a->number ? args[1].number : a->number); return true;
    // The sign follows the first argument: MOD(-7, 3) is -1.
    case F_MOD: *a = ex_number(std::fmod(a->number, args[1].number)); return true;
    case F_ROUND: round_of(args); return true;
    case F_STR: str_of(args, argc); return true;
    case F_VAL: {
      // A length of 0 means that no number was found, which counts as 0.
      DecimalNumber d = parse_decimal(std::string_view(a->text, a->length));
      *a = ex_number(d.length ? d.value : 0.0);
      return true;
    }
    default: return false;
  }
}

// The functions of dates and of the clock; false for any other.
bool call_date_function(Func f, ExValue* args) {
  ExValue* a = &args[0];
  switch (f) {
    // Only day number 0 is "Unknown" here; CMONTH also answers so for days outside the range of
    // ex_datesplit.
    case F_CDOW: set_text(a, a->day == 0 ? kUnknown : kDays[weekday(a->day)]); return true;
    case F_CMONTH: {
      int y, m, d;
      set_text(a, ex_datesplit(a->day, &y, &m, &d) ? kMonths[m - 1] : kUnknown);
      return true;
    }
    case F_CTOD: *a = ex_date(ex_ctod(ex_cstr(a))); return true;
    case F_DATE: *a = ex_date(x_today()); return true;
    case F_DAY: date_part(a, a, 0); return true;
    case F_MONTH: date_part(a, a, 1); return true;
    case F_YEAR: date_part(a, a, 2); return true;
    // Sunday is 1 and Saturday 7, which leaves 0 for a blank date.
    case F_DOW: *a = ex_number(a->day == 0 ? 0 : weekday(a->day) + 1); return true;
    case F_DTOC: {
      ExText t = ex_valtostr(a, -1, -1);
      set_text(a, t.text, t.length);
      return true;
    }
    case F_DTOS: {
      int y = 0, m = 0, d = 0;
      ex_datesplit(a->day, &y, &m, &d);
      // Year first with fixed widths, as in "19990305" for 5 March 1999, makes the texts sort in
      // date order.
      char buf[32];
      int n = std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      set_text(a, buf, static_cast<std::size_t>(n));
      return true;
    }
    case F_TIME: {
      int h, m, s, hs;
      get_dos_time(&h, &m, &s, &hs);
      char buf[32];
      int n = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
      set_text(a, buf, static_cast<std::size_t>(n));
      return true;
    }
    default: return false;
  }
}

// The functions of the open table, the environment and the screen, and those that evaluate or choose; false for any other.
bool call_table_function(Func f, ExValue* args, DbTable* table) {
  ExValue* a = &args[0];
  switch (f) {
    case F_DELETED: *a = ex_logical(table && db_deleted(table)); return true;
    case F_EVAL: eval_text(a); return true;
    case F_FIELD: {
      const long n = count_of(a);
      // Fields count from 1 in expressions and from 0 in db_field. Without a table, or outside its
      // fields, the name is empty.
      if (!table || n < 1 || n > db_fields(table)) {
        set_text(a, "", 0);
        return true;
      }
      const DbField field = db_field(table, static_cast<int>(n - 1));
      set_text(a, field.name, std::strlen(field.name));
      return true;
    }
    case F_GETENV: {
      std::string name(a->text, a->length);
      upcase_bytes(reinterpret_cast<std::uint8_t*>(name.data()), name.size());
      auto value = dos::get_env(name);
      set_text(a, value ? std::string_view(*value) : std::string_view());
      return true;
    }
    // Both choices were already evaluated as arguments, so an error in the one not chosen is
    // raised all the same.
    case F_IIF: *a = a->flag ? args[1] : args[2]; return true;
    case F_ISCOLOR: *a = ex_logical(video::get_mode() != video::kModeMonoText); return true;
    case F_RECCOUNT: *a = ex_number(table ? db_reccount(table) : 0); return true;
    case F_RECNO: *a = ex_number(table ? static_cast<double>(table->current) : 0); return true;
    case F_RECSIZE: *a = ex_number(table ? db_reclen(table) : 0); return true;
    case F_TYPE: type_of(a); return true;
    default: return false;
  }
}

}  // namespace

// Neither the argument count nor the types are checked here; a direct caller has to do what
// ex_applycall does, including a slot for the result.
void ex_callfunc(ExValue* args, int argc, int index) {
  if (index < 0 || index >= F_COUNT || !kFuncs[index].computed) x_raise_code(kExNotComputed);
  const Func f = static_cast<Func>(index);
  if (call_text_function(f, args, argc) || call_number_function(f, args, argc) ||
      call_date_function(f, args) || call_table_function(f, args, ex_table()))
    return;
  // Reached only if a row is marked computed but no group has a case for it.
  x_raise_code(kExNotComputed);
}

}  // namespace dbase
