// MYM budgets (memberimport mode "m"): the input is qvbudget.txt, parsed
// into the member's budget for several months, then reformatted from the
// twelve-column layout and parsed again. Every file ends with a documented
// result, stores only finite amounts, and a reformat either replaces the
// file whole or keeps it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/member_host.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/core/budget_text.h"
#include "memberimport/core/mym_budget.h"
#include "memberimport/session/import_result.h"

namespace {

using namespace memberimport;

void fail(const char* what, int result) {
  fuzz::fail("mym_budget", std::string(what) + " (result " + std::to_string(result) + ")");
}

void parse(const char* step, int month) {
  if (ResetBudget() != 0) fail("the budget reset", -1);
  TextLines t;
  if (LoadTextLines("in/qvbudget.txt", &t) != kImportDone) fail(step, -1);
  const std::int16_t r = ParseMymBudget(t, month);
  if (r != kImportDone && r != kImportEmptyBudget) fail(step, r);
  fuzz::check_budget_values("mym_budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::MemberHost host;
  if (!host.started()) fuzz::fail("mym_budget", "the database library did not start");
  fuzz::write_file("in/qvbudget.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  for (int month : {0, 6, 11}) parse("a parse", month);
  const std::int16_t w = ReformatMymBudget("in/");
  if (w != kImportDone && w != kImportReadError) fail("the reformat", w);
  if (fuzz::file_exists("in/xxxx1234.txt")) fail("the reformat's temporary file was left", w);
  parse("the parse of the reformatted file", 3);
  return 0;
}
