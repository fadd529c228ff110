#include "dblib/base/profile.h"

namespace dblib {

namespace {
Profile g_profile = Profile::Deltas;
}

void set_profile(Profile p) { g_profile = p; }
Profile profile() { return g_profile; }

}  // namespace dblib
