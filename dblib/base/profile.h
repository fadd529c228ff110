// The run-time profile of the database library.
//
// The library is built once and serves two programs whose behaviour differs
// in small, documented ways (lock-cache rules, swap-file units, trace and
// dump texts, memory sources). The host selects its profile at start-up,
// before it makes its first pool; every routine that differs asks here.
#pragma once

#include <cstdint>

namespace dblib {

enum class Profile : std::uint8_t {
  Deltas,        // the research-database update program (the default)
  MemberImport,  // the member-data importer
};

void set_profile(Profile p);
Profile profile();

inline bool memberimport_profile() { return profile() == Profile::MemberImport; }

}  // namespace dblib
