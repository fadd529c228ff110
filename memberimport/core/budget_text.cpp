#include "memberimport/core/budget_text.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "memberimport/core/mi_host.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/dos_text.h"

namespace memberimport {

std::int16_t LoadTextLines(const std::string& path, TextLines* lines) {
  dos::Handle h = -1;
  if (dos::open(path, dos::Access::Read, &h) != dos::kOk) return kImportInputMissing;
  std::string raw;
  char buf[4096];
  for (;;) {
    std::size_t got = 0;
    if (dos::read(h, buf, sizeof buf, &got) != dos::kOk) {
      dos::close(h);
      return kImportReadError;
    }
    // A successful read of no bytes is the end of the file.
    if (got == 0) break;
    raw.append(buf, got);
  }
  dos::close(h);
  // Text mode: CR LF reads as LF, a Ctrl-Z ends the text.
  lines->text.clear();
  lines->pos = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1a') break;
    // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    lines->text.push_back(c);
  }
  return kImportDone;
}

bool GetLine(TextLines& lines, std::string* line, std::size_t size) {
  line->clear();
  if (size < 2 || lines.pos >= lines.text.size()) return false;
  // A long line comes out in pieces over several calls: with size 4, "abcdef\n" gives "abc", "def"
  // and "\n".
  while (lines.pos < lines.text.size() && line->size() < size - 1) {
    const char c = lines.text[lines.pos++];
    line->push_back(c);
    if (c == '\n') break;
  }
  return true;
}

std::size_t TellLine(const TextLines& lines) { return lines.pos; }

void SeekLine(TextLines& lines, std::size_t pos) {
  // A position past the end is moved back to the end, where GetLine answers false.
  lines.pos = pos <= lines.text.size() ? pos : lines.text.size();
}

std::string WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return std::string(line);
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// A text shorter than the part compares unequal, so no length test is needed.
bool StartsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

std::string Cut(std::string_view text, std::size_t n) { return std::string(text.substr(0, n)); }

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // Digits on either side of the point count, so ".5" and "5." are numbers, while "-" or "." alone
  // gives 0.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, ++exp_digits;
    // The exponent is taken only when it has digits: "12e2" is 1200, but "12e+" is 12.
    if (exp_digits > 0) i = j;
  }
  // Only the checked prefix goes to strtod, so no "inf", "nan" or hex form
  // of another library can slip in.
  const std::string number(text.substr(start, i - start));
  const double v = std::strtod(number.c_str(), nullptr);
  // A value such as 1e39 fits a double but not a float, and gives 0.
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return 0.0;
  return v;
}

std::string WithoutChars(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text)
    if (drop.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

namespace {

// The rewrite that waits for the run's end (deferral on).
struct DeferredRewrite {
  bool on = false;
  std::string temp, target;  // empty: none waits
};
DeferredRewrite g_deferred;

// Gives the rewritten text the budget file's name, synced before and
// after; 0 or 17. Once the name is given the rewrite is done: a directory
// that cannot be synced after it is only logged.
std::int16_t rename_rewrite(const std::string& temp, const std::string& target) {
  if (dos::sync_file(temp) != dos::kOk || dos::rename(temp, target) != dos::kOk) {
    ImportLogf("Cannot rename %s to %s\n", temp.c_str(), target.c_str());
    dos::remove(temp);
    return kImportRenameFailed;
  }
  if (dos::sync_file(target) != dos::kOk) ImportLogf("Cannot sync %s\n", target.c_str());
  return kImportDone;
}

}  // namespace

void DeferBudgetRewrites(bool on) { g_deferred = DeferredRewrite{on, {}, {}}; }

std::string BudgetFileToRead(const std::string& dir, const std::string& name) {
  const std::string path = dir + name;
  return !g_deferred.temp.empty() && g_deferred.target == path ? g_deferred.temp : path;
}

std::int16_t EndDeferredRewrite(bool keep) {
  const DeferredRewrite d = g_deferred;
  g_deferred.temp.clear();
  g_deferred.target.clear();
  if (d.temp.empty()) return kImportDone;
  if (!keep) {
    dos::remove(d.temp);
    return kImportDone;
  }
  return rename_rewrite(d.temp, d.target);
}

std::int16_t BeginBudgetRewrite(const std::string& dir, const std::string& name, BudgetRewrite* rw,
                                TextLines* in) {
  rw->target = dir + name;
  rw->temp = dir + "xxxx1234.txt";
  rw->failed = false;
  dos::Handle probe = -1;
  if (dos::open(rw->target, dos::Access::Read, &probe) != dos::kOk) return kImportInputMissing;
  dos::close(probe);
  if (dos::create(rw->temp, &rw->out) != dos::kOk) {
    rw->out = -1;
    ImportLogf("Cannot create %s\n", rw->temp.c_str());
    return kImportTempCreate;
  }
  if (LoadTextLines(rw->target, in) != kImportDone) return FinishBudgetRewrite(*rw, kImportReadError);
  return kImportDone;
}

bool RewriteText(BudgetRewrite& rw, std::string_view text) {
  if (rw.failed) return false;
  if (text.empty()) return true;
  if (dos::text_write(rw.out, text) != dos::kOk) rw.failed = true;
  return !rw.failed;
}

std::int16_t FinishBudgetRewrite(BudgetRewrite& rw, std::int16_t result) {
  // The rewritten text reaches the disk before it takes the budget file's
  // name, and the rename replaces the old file in one step: the user has
  // the old file or the new one, never only the work file.
  if (rw.out >= 0 && result == kImportDone && dos::flush(rw.out) != dos::kOk) result = kImportWriteError;
  if (rw.out >= 0 && dos::close(rw.out) != dos::kOk && result == kImportDone) result = kImportWriteError;
  rw.out = -1;
  if (result == kImportWriteError) ImportLogf("Cannot write %s\n", rw.temp.c_str());
  if (result != kImportDone) {
    dos::remove(rw.temp);
    return result;
  }
  if (g_deferred.on) {
    g_deferred.temp = rw.temp;
    g_deferred.target = rw.target;
    return kImportDone;
  }
  return rename_rewrite(rw.temp, rw.target);
}

}  // namespace memberimport
