/*
 * Sets up memberimport's surroundings for one input, takes them down again, and checks the budget
 * a parse has stored. The constructor writes its log and keyed text file into the current
 * directory, so the work directory must be emptied before a host is made, not after. The check
 * walks the stored records through the budget index and needs a host that is still alive.
 */
#include "fuzz/member_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dblib/member/keyed_text.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dblib/pool/currents.h"
#include "fuzz/fuzz_support.h"
#include "memberimport/core/budget_convert.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/core/mi_host.h"
#include "platform/dos/le_bytes.h"

namespace fuzz {
namespace {

// A keyed text file of the plan kinds' default names.
std::string plan_names_file() {
  struct Text {
    std::int16_t k1, k2, k3;
    const char* text;
  };
  const Text texts[] = {{155, 4, 8, "College Plan"},
                        {155, 4, 9, "Major Purchase"},
                        {155, 4, 12, "Retirement Savings Goal Plan"}};
  const std::size_t count = sizeof texts / sizeof texts[0];
  std::string out(4 + 16 * count, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(out.data());
  le::put_u32(p, static_cast<std::uint32_t>(16 * count));
  std::string body;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* e = p + 4 + 16 * i;
    le::put_i16(e, texts[i].k1);
    le::put_i16(e + 2, texts[i].k2);
    le::put_i16(e + 4, texts[i].k3);
    le::put_i16(e + 6, 1);
    // Offsets count from the start of the file: the index ends at 4 + 16 * 3 = 52, so the three
    // texts begin at 52, 64 and 78.
    le::put_i32(e + 8, static_cast<std::int32_t>(out.size() + body.size()));
    le::put_u16(e + 12, static_cast<std::uint16_t>(std::string(texts[i].text).size()));
    body += texts[i].text;
  }
  return out + body;
}

}  // namespace

MemberHost::MemberHost() : database_(dblib::Profile::MemberImport) {
  dblib::ResetResearchCheck();
  memberimport::ResetOldBudgetState();
  memberimport::OpenImportLog("qvbudget.out");
  write_file("qv3.str", plan_names_file());
  dblib::StrCacheControl(dblib::kStrCacheOpen, "qv3.str");
  // The reset runs only on a started library; otherwise the flag stays false and started() reports
  // the failure.
  budget_reset_ = database_.started() && memberimport::ResetBudget() == 0;
}

// This body runs before database_ is destroyed, so the pools and the text cache are given back
// while the library is still up.
MemberHost::~MemberHost() {
  // The program keeps these pools to its end; each input gives them back.
  dblib::CloseCurrents();
  dblib::StrCacheControl(dblib::kStrCacheClose);
  memberimport::CloseImportLog();
}

void check_budget_values(const char* target) {
  using namespace memberimport;
  int seen = 0;
  // The cap ends the walk even if a damaged index runs in a circle.
  for (dblib::ObjectNumber o = dblib::DMFirst(kBudgetClass, kBudgetIndex); o >= 0 && seen < 10000; ++seen) {
    dblib::ObjectHold rec(o);
    if (!rec) {
      dblib::DMRelease(o);
      break;
    }
    const BudgetCategory c = ReadBudgetRecord(rec.get());
    rec.reset();
    for (float v : c.values) {
      if (!std::isfinite(v)) {
        fail(target, "budget record " + std::to_string(c.type) + "|" + c.major + "|" + c.minor + " holds " +
                         std::to_string(v));
      }
    }
    // The next record is found from o, so o is released only afterwards.
    const dblib::ObjectNumber next = dblib::DMNext(o, kBudgetClass, kBudgetIndex);
    dblib::DMRelease(o);
    o = next;
  }
}

}  // namespace fuzz
