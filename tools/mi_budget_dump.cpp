// Lists a member's budget as memberimport left it: one line per class-1400
// record in index order, "type|major|minor|amount" for a category and
// "200|totals|v0 v1 v2 v3 v4 v5 v6" for the totals record. Runs in the
// directory of the schema (as memberimport does).
//
//   mi_budget_dump DBDIR DBNAME
//
// It only reads: a member database without a budget file lists nothing and
// gets none.
//
// Exit codes: 0 listed; 1 the database cannot be started; 2 usage, or a
// directory or name too long to point the database at.
#include <cstdio>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/member/library_seams.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/startup.h"
#include "memberimport/core/budget_objects.h"

using namespace memberimport;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mi_budget_dump DBDIR DBNAME\n");
    return 2;
  }
  static std::uint8_t temp[2048];
  dblib::install_library_seams(dblib::Profile::MemberImport);
  dblib::library_settings().swap_file_name = "budgdump.tmp";
  dblib::library_settings().dmTempBuffer = temp;
  if (dblib::DMStartup() != 1) return 1;
  if (dblib::DMSetType(0, 1, argv[2], argv[1], 0) == 0) {
    std::fprintf(stderr, "mi_budget_dump: database directory or name too long\n");
    return 2;
  }
  if (!dblib::ClassFileExistsOf(kBudgetClass, -1)) return 0;
  for (dblib::ObjectNumber o = dblib::DMFirst(kBudgetClass, kBudgetIndex); o >= 0;) {
    dblib::ObjectHold rec(o);
    if (!rec) break;
    const BudgetCategory c = ReadBudgetRecord(rec.get());
    rec.reset();
    if (c.type == kBudgetTotalsType) {
      std::printf("200|totals|");
      for (int k = 0; k < budgetrec::kValueCount; ++k) std::printf("%s%.2f", k ? " " : "", c.values[k]);
      std::printf("\n");
    } else {
      std::printf("%d|%s|%s|%.2f\n", c.type, c.major.c_str(), c.minor == kBlankName ? "" : c.minor.c_str(),
                  static_cast<double>(c.amount()));
    }
    dblib::ObjectNumber next = dblib::DMNext(o, kBudgetClass, kBudgetIndex);
    dblib::DMRelease(o);
    o = next;
  }
  dblib::DMShutdown();
  return 0;
}
