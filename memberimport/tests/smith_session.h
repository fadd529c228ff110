// The records of the session the program tests import: the Smith family's
// budget (housing as given, item 14 and the expense total), a balance-sheet
// rate, an interest rate of the plan defaults and one plan of kind 9.
#pragma once

#include <string>

#include "memberimport/session/session_layout.h"
#include "memberimport/session/tests/session_file_builder.h"

namespace memberimport_test {

inline std::string SmithSessionRecords(float housing = 1200.0f) {
  SessionFileBuilder b;
  b.Text(15, 5, memberimport::kSessionNameSize, "Smith family")
      .Text(15, 6, memberimport::kSessionPasswordSize, "s3cret")
      .F32(9, 1, housing)
      .F32(9, 14, 120.0f)
      .F32(7, 90, 360.0f)
      .F32(7, 95, 7.5f)
      .F32(1, 7, 4.0f);
  std::string count(2, '\0');
  count[0] = 1;
  b.Record(3, 2, count);
  return b.bytes;
}

}  // namespace memberimport_test
