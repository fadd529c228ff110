// memberimport's side of a fuzz input: the database library started in
// the importer's profile on the sample schema (with the budget class 1400),
// its log qvbudget.out open, a keyed text file of the texts the
// conversions ask for, and an emptied budget.
#pragma once

#include "fuzz/database_host.h"

namespace fuzz {

class MemberHost {
 public:
  MemberHost();
  ~MemberHost();
  MemberHost(const MemberHost&) = delete;
  MemberHost& operator=(const MemberHost&) = delete;

  bool started() const { return database_.started() && budget_reset_; }

 private:
  DatabaseHost database_;
  bool budget_reset_ = false;
};

// Aborts (a finding) when a stored budget record holds a value that is not
// a finite number: the product cannot read those.
void check_budget_values(const char* target);

}  // namespace fuzz
