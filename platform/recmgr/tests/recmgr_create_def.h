// The two definitions of the create kill test: the file's before, and the
// one a Create puts in its place.
#pragma once

#include "platform/recmgr/recmgr_filedef.h"
#include "platform/recmgr/tests/recmgr_test_util.h"

namespace recmgr_test {

inline FileLayout replaced_def() {
  FileLayout s;
  s.record_length = 24;
  s.keys = {{{1, 4, kExt, recmgr::kTypeInteger}}};
  return s;
}

inline FileLayout replacing_def() {
  FileLayout s;
  s.record_length = 40;
  s.keys = {{{1, 4, kExt, recmgr::kTypeInteger}}, {{5, 8, kExt | kDup | kAcs, recmgr::kTypeString}}};
  return s;
}

}  // namespace recmgr_test
