// Helpers of the table tests: write a table into a scratch folder and catch
// the code of a raise.
#pragma once

#include <functional>
#include <string>

#include "dbase/table/exceptions.h"
#include "testsupport/dbf_writer.h"
#include "testsupport/scratch_dir.h"

namespace testdbf {

inline dbase::XErrorCode code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const dbase::XException& e) {
    return e.code;
  }
  return 0;
}

inline std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const dbase::XException& e) {
    return e.message.value_or("<none>");
  }
  return "<no raise>";
}

// The code that f raises with `depth` guarded regions already active, so
// that whatever enters more regions than are left finds the stack full.
inline dbase::XErrorCode code_at_depth(int depth, const std::function<void()>& f) {
  if (depth == 0) return code_of(f);
  dbase::XRegion region;
  return code_at_depth(depth - 1, f);
}

inline std::string write_table(const testsupport::ScratchDir& dir, const std::string& name, const Table& t) {
  dir.write(name, table_bytes(t));
  return dir.file(name);
}

// Two fields, three records, the second deleted.
inline Table small_table() {
  Table t;
  t.fields = {{"NAME", 'C', 6}, {"QTY", 'N', 5, 1}};
  t.records = {{false, {"ALPHA", "  1.5"}}, {true, {"BETA", " 20.0"}}, {false, {"GAMMA", " -3.0"}}};
  return t;
}

}  // namespace testdbf
