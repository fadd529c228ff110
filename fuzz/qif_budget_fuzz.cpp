// Quicken QIF budgets (memberimport mode "q"): the input is qvbudget.qif,
// parsed into the member's budget, then rewritten as a transaction export
// and parsed again. Every file ends with a documented result, stores only
// finite amounts, and a rewrite either replaces the file whole or is
// refused (a file without transactions) and keeps it byte-equal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/member_host.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/core/budget_text.h"
#include "memberimport/core/qif_budget.h"
#include "memberimport/session/import_result.h"

namespace {

using namespace memberimport;

void fail(const char* what, int result) {
  fuzz::fail("qif_budget", std::string(what) + " (result " + std::to_string(result) + ")");
}

void parse(const char* step) {
  TextLines t;
  if (LoadTextLines("in/qvbudget.qif", &t) != kImportDone) fail(step, -1);
  const std::int16_t r = ParseQifBudget(t);
  if (r != kImportDone && r != kImportReadError) fail(step, r);
  fuzz::check_budget_values("qif_budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::MemberHost host;
  if (!host.started()) fuzz::fail("qif_budget", "the database library did not start");
  fuzz::write_file("in/qvbudget.qif", std::string_view(reinterpret_cast<const char*>(data), size));
  parse("the first parse");
  const std::string before = fuzz::read_file("in/qvbudget.qif");
  const std::int16_t w = RewriteQifTransactions("in/");
  if (w != kImportDone && w != kImportReadError) fail("the rewrite", w);
  // A file with no transactions to rewrite is refused and kept as it was.
  if (w == kImportReadError && fuzz::read_file("in/qvbudget.qif") != before)
    fail("the refused rewrite changed the file", w);
  if (fuzz::file_exists("in/xxxx1234.txt")) fail("the rewrite's temporary file was left", w);
  if (ResetBudget() != 0) fail("the budget reset", -1);
  parse("the parse of the rewritten file");
  return 0;
}
