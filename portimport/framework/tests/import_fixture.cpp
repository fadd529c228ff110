/*
 * Overwrites types and classes in the open security-info file from record 0 until a read fails; a
 * record beyond the end of a vector keeps that field.
 */
#include "portimport/framework/tests/import_fixture.h"

#include "portimport/framework/security_info.h"

namespace portimport {

void SetTypes(const std::vector<int>& types, const std::vector<int>& classes) {
  SecurityInfoRecord r;
  for (int i = 0; SecInfoRead(i, &r) == 0; ++i) {
    if (i < static_cast<int>(types.size())) r.type = static_cast<std::int16_t>(types[i]);
    if (i < static_cast<int>(classes.size())) r.cls = static_cast<std::int16_t>(classes[i]);
    SecInfoWrite(i, r);
  }
}

}  // namespace portimport
