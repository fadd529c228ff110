/*
 * Runs a whole import through ImportMain and aborts with the start of the import file when the
 * outcome breaks a rule. run_import compares the exit code with what is on disk and, on success,
 * passes the text to whole_records and has_number_that_is_not. Callers empty the work directory
 * first, since an import file left there by an earlier input would count as this run's output.
 */
#include "fuzz/import_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "portimport/framework/security_info.h"
#include "portimport/framework/verify_hook.h"

using namespace portimport;

namespace fuzz {
namespace {

void fail(const char* target, const char* what, int code) {
  const std::string imp = read_file(kDefaultImportFile);
  // Two arguments select the shared fail, which aborts; if the import file is missing, its text is
  // just empty.
  fuzz::fail(target, std::string(what) + " (exit code " + std::to_string(code) + "); the import file:\n" +
                         imp.substr(0, 4000));
}

// True when every record that opens with a ".START n" line closes with its
// ".END" line before the next one opens (texts inside the records are
// quoted and may hold anything).
bool whole_records(const std::string& imp) {
  bool open = false;
  std::size_t start = 0;
  while (start < imp.size()) {
    std::size_t end = imp.find('\n', start);
    if (end == std::string::npos) end = imp.size();
    std::string line = imp.substr(start, end - start);
    // Without this, ".END\r" would not equal ".END" and a closed record would seem open.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(".START ", 0) == 0) {
      if (open) return false;
      open = true;
    } else if (line == ".END") {
      if (!open) return false;
      open = false;
    }
    start = end + 1;
  }
  // An empty file passes; one that ends inside a record does not.
  return !open;
}

// True when a word outside the quoted texts is a number printf could not
// print as one ("inf", "-nan" ...).
bool has_number_that_is_not(const std::string& imp) {
  std::string word;
  bool quoted = false;
  auto bad = [&] {
    std::string w = word;
    // One sign is dropped, so "-nan" is tested as "nan"; "info" matches nothing.
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
    return w == "inf" || w == "nan" || w == "infinity";
  };
  for (char c : imp) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c != '"' && c != ' ' && c != '\r' && c != '\n') {
      word.push_back(c);
      continue;
    }
    // Quoted characters never enter the word, so "inf" inside quotes passes.
    if (bad()) return true;
    word.clear();
  }
  return bad();
}

}  // namespace

int run_import(const char* target, ImportReaderPass pass) {
  SetSecurityVerifier([](const std::string&, char) {
    SecurityInfoRecord r;
    for (int i = 0; SecInfoRead(i, &r) == 0; ++i) {
      // Place 13 gets type 1 and class 13; the remainders keep types in 0..11 and classes in
      // 0..15.
      r.type = static_cast<std::int16_t>(i % 12);
      r.cls = static_cast<std::int16_t>(i % 16);
      SecInfoWrite(i, r);
    }
    return 0;
  });
  std::string prog = "import", dir = "in";
  std::vector<char*> argv = {prog.data(), dir.data()};
  const int code = ImportMain(static_cast<int>(argv.size()), argv.data(), pass);
  // Uninstalled so that the verifier does not outlast this run.
  SetSecurityVerifier(nullptr);

  const bool written = file_exists(kDefaultImportFile);
  switch (code) {
    case kImportOk: {
      if (!written) fail(target, "success without an import file", code);
      const std::string imp = read_file(kDefaultImportFile);
      if (!whole_records(imp)) fail(target, "an import record cut short", code);
      if (has_number_that_is_not(imp)) fail(target, "a number the product cannot read", code);
      break;
    }
    case kImportInputMissing:
    case kImportCancelled:
    case kImportCannotCreate:
    case kImportNoSecurities:
      if (written) fail(target, "an import file left after a failure", code);
      break;
    default: fail(target, "an undocumented exit code", code);
  }
  return code;
}

}  // namespace fuzz
