#include "dbase/expr/expr_parse.h"

#include <cstring>
#include <string_view>

#include "dbase/expr/expr_funcs.h"
#include "dbase/expr/expr_ops.h"
#include "dbase/expr/expr_stack.h"
#include "dbase/expr/expr_strings.h"
#include "dbase/table/decimal_parse.h"
#include "dbase/table/field.h"
#include "dbase/table/name_search.h"
#include "dbase/table/owned.h"
#include "platform/dos/ascii.h"

namespace dbase {

namespace {

// Context of the base entry and of everything pushed at the outer level.
constexpr std::uint8_t kContextOuter = 0xFF;
constexpr std::uint8_t kContextOuterFE = 0xFE;
constexpr std::uint8_t kCodeBase = 0xFF;
// Precedence of the grouping and call entries.
constexpr std::uint8_t kGroupPrecedence = 5;
// A unary "+" or "-" binds tighter than any binary operator.
constexpr std::uint8_t kUnaryRaise = 20;

constexpr int kNameMax = 255;

struct OpEntry {
  std::uint8_t code = kCodeBase;
  std::uint8_t flags = 0;  // kOpBinary / kOpPrefix | precedence
  std::uint8_t count = 0;  // operands produced under this entry so far
  std::uint8_t context = kContextOuter;

  int precedence() const { return flags & kOpPrecedenceMask; }
};

// The state of one parse. ex_compile keeps its own and points g_parser at
// it, restoring the outer one on every exit, so that EVAL and TYPE can
// parse nested expressions.
struct Parser {
  OpEntry ops[kExMaxOperators + 1];  // ops[0] is the base entry
  int top = 0;
  bool have_operand = false;
  const char* pos = nullptr;
  bool stop_allowed = false;
  const char* const* optable = nullptr;
  std::uint16_t mode = 0;
  const char* comma_end = nullptr;

  OpEntry& top_entry() { return ops[top]; }
};

Parser* g_parser = nullptr;

bool is_name_char(char c) { return dos::ascii_is_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool starts_number(char c) { return std::strchr("+-.0123456789", c) != nullptr && c != '\0'; }

void skip_blanks(Parser& p) {
  while (*p.pos == ' ' || *p.pos == '\t') ++p.pos;
}

bool logical_literal(const char* s, std::uint8_t* flag) {
  // s[2] is looked at only when s[1] is not the text's end.
  if (s[0] != '.' || s[1] == '\0' || s[2] != '.') return false;
  const char c = s[1];
  if (c == 'T' || c == 't') {
    *flag = 1;
    return true;
  }
  if (c == 'F' || c == 'f') {
    *flag = 0;
    return true;
  }
  return false;
}

// Applies the operator on top of the operator stack: it takes its operands
// from the value stack, and its result becomes one operand of the entry
// below it.
void reduce(Parser& p) {
  OpEntry e = p.top_entry();
  ex_applyop(e.code, e.count);
  --p.top;
  ++p.top_entry().count;
}

void push_entry(Parser& p, std::uint8_t code, std::uint8_t flags, std::uint8_t count, std::uint8_t context) {
  OpEntry& e = p.ops[++p.top];
  e.code = code;
  e.flags = flags;
  e.count = count;
  e.context = context;
}

void close_paren(Parser& p) {
  if (!p.have_operand && p.top_entry().code != kOpCall) x_raise_code(kExNoOperand);
  while (p.top_entry().precedence() > kGroupPrecedence) reduce(p);
  if (p.top == 0) x_raise_code(kExNoOpen);
  OpEntry e = p.top_entry();
  if (e.code == kOpCall) {
    ex_applycall(e.context, e.count);
    --p.top;
    ++p.top_entry().count;
    p.have_operand = true;
  } else {
    if (e.code != kOpClose - 1) x_raise_code(kExWrongClose);
    --p.top;
    p.top_entry().count = static_cast<std::uint8_t>(p.top_entry().count + e.count);
  }
  ++p.pos;
}

void other_operator(Parser& p, std::uint8_t op) {
  p.pos += std::strlen(p.optable[op]);
  if (p.top >= kExMaxOperators) x_raise_code(kExTooMany);
  const std::uint8_t flags = ex_opflags(op);
  const std::uint8_t context = p.top_entry().context;
  if (!p.have_operand) {
    if (!(flags & kOpPrefix)) x_raise_code(kExNotPrefix);
    int precedence = flags & kOpPrecedenceMask;
    if (op == kOpPlus || op == kOpMinus) precedence += kUnaryRaise;
    push_entry(p, op, static_cast<std::uint8_t>(kOpPrefix | precedence), 0, context);
  } else if (op == kOpOpen) {
    // After an operand, "(" calls the function that the operand names.
    ExValue* name = ex_stackslot(ex_stackdepth() - 1);
    const int index = ex_findfunc(name);
    --p.top_entry().count;
    char* text = name->text;
    ex_stackcut(ex_stackdepth() - 1);
    ex_strgiveback(text);
    push_entry(p, kOpCall, kGroupPrecedence, 0, static_cast<std::uint8_t>(index));
  } else {
    if (!(flags & kOpBinary)) x_raise_code(kExNotBinary);
    const int precedence = flags & kOpPrecedenceMask;
    // Equal precedence applies from the left: 2**3**2 is 64.
    while (p.top_entry().precedence() >= precedence) reduce(p);
    if (op == kOpComma) {
      if ((p.mode & kExModeCommaEnd) && p.top_entry().context == kContextOuterFE && !p.comma_end)
        p.comma_end = p.pos - 1;
    } else {
      --p.top_entry().count;
      push_entry(p, op, flags, 1, p.top_entry().context);
    }
  }
  p.have_operand = false;
}

void finish(Parser& p) {
  if (!p.have_operand && p.top != 0) x_raise_code(kExNoOperand);
  while (p.top != 0) {
    const std::uint8_t code = p.top_entry().code;
    if (code == kOpOpen || code == kOpCall) x_raise_code(kExOpenParen);
    if (code == kOpBracketOpen) x_raise_code(kExOpenBracket);
    reduce(p);
  }
}

}  // namespace

char* ex_readname(const char* pos, char* buffer, int* length) {
  int n = 0;
  while (n < kNameMax && is_name_char(pos[n])) {
    buffer[n] = dos::ascii_upper(pos[n]);
    ++n;
  }
  buffer[n] = '\0';
  *length = n;
  return n ? buffer : nullptr;
}

int ex_token() {
  Parser& p = *g_parser;
  if (p.have_operand) {
    if (p.stop_allowed) return 0;
    x_raise_code(kExTwoOperands);
  }
  ExValue* v = ex_push();
  ++p.top_entry().count;
  p.have_operand = true;

  const char* s = p.pos;
  char name[kNameMax + 1];
  int name_length = 0;
  std::uint8_t flag = 0;
  if (logical_literal(s, &flag)) {
    *v = ex_logical(flag != 0);
    p.pos += 3;
    return 1;
  }
  if (starts_number(*s)) {
    DecimalNumber d = parse_decimal(std::string_view(s));
    if (d.length > 0) {
      const char* end = s + d.length;
      // In 1.AND.X the dot begins ".AND.", not the number's fraction.
      if (end[-1] == '.' && std::strchr("AaOo", end[0]) && end[0] != '\0') --end;
      *v = ex_number(d.value);
      p.pos = end;
      return 1;
    }
  } else if (ex_readname(s, name, &name_length)) {
    v->type = kExName;
    v->text = ex_strcopy(name, static_cast<std::size_t>(name_length));
    v->length = static_cast<std::uint16_t>(name_length);
    p.pos += name_length;
    return 1;
  } else if (*s == '"' || *s == '\'' || *s == '[') {
    const char close = *s == '[' ? ']' : *s;
    const char* end = std::strchr(s + 1, close);
    if (!end) x_raise_code(kExOpenString);
    const std::size_t n = static_cast<std::size_t>(end - (s + 1));
    *v = ex_text(ex_strcopy(s + 1, n), static_cast<std::uint16_t>(n));
    p.pos = end + 1;
    return 1;
  }
  if (p.stop_allowed) {
    ex_stackcut(ex_stackdepth() - 1);
    --p.top_entry().count;
    p.have_operand = false;
    return 0;
  }
  x_raise_code(kExBadChar);
}

ExValue* ex_compile(std::uint16_t mode, const char** end, const char* text) {
  Parser p;
  p.stop_allowed = end != nullptr;
  p.pos = text;
  p.mode = mode;
  p.optable = ex_optexts((mode & kExModeNoEquals) != 0);
  skip_blanks(p);
  p.ops[0] = OpEntry{};
  p.ops[0].context = (mode & kExModeOuterFE) ? kContextOuterFE : kContextOuter;
  const int start_depth = ex_stackdepth();

  // A nested parse (the TYPE function) gives the outer one back.
  XRestore<Parser*> outer(g_parser);
  XRegion region;
  g_parser = &p;
  for (;;) {
    skip_blanks(p);
    if (*p.pos == '\0') break;
    const int op = keyword_index(p.optable, p.pos, kOpCount);
    const bool operand_here = op < 0 || (op == kOpComma && p.top_entry().context == kContextOuter) ||
                              // Where an operand is expected "[" opens a string.
                              (op == kOpBracketOpen && !p.have_operand);
    if (operand_here) {
      if (!ex_token()) break;
    } else if (op == kOpClose) {
      close_paren(p);
    } else {
      other_operator(p, static_cast<std::uint8_t>(op));
    }
  }
  finish(p);
  // An empty text gives no value at all.
  if (ex_stackdepth() <= start_depth) x_raise_code(kExNoOperand);
  ExValue* result = ex_stackslot(ex_stackdepth() - 1);
  ex_resolve(result);
  if (end) *end = p.comma_end ? p.comma_end : p.pos;
  return result;
}

ExValue* ex_eval(const char* text, const char** end, DbTable* table) {
  ex_settable(table);
  ex_stackreset();
  ex_strreset();
  return ex_compile(0, end, text);
}

void ex_fieldref(ExValue* value) {
  DbTable* table = ex_table();
  const int index = db_fieldnum(table, ex_cstr(value));
  const DbFieldValue* f = db_fieldval(table, index, 0);
  // The name was read just before its value: its space is reused.
  ex_strgiveback(value->text);
  ExValue v;
  v.type = f->type;
  v.day = f->day;
  v.flag = f->flag;
  v.memo_block = f->memo_block;
  v.number = f->number;
  if (f->type == kDbCharacter) {
    v.length = f->length;
    v.text = ex_strcopy(f->text ? f->text : "", f->text ? f->length : 0);
  }
  *value = v;
}

ExValue* ex_resolve(ExValue* value) {
  if (value->type == kExName) ex_fieldref(value);
  return value;
}

}  // namespace dbase
