/*
 * Opens an export file in two steps, existence first and then the open itself, so that the log and
 * the result tell a missing file from an unreadable one.
 */
#include "portimport/readers/input_files.h"

#include "platform/dos/dos_file.h"
#include "portimport/framework/import_framework.h"

namespace portimport {

bool ImportFileExists(const std::string& path) {
  return dos::access(path, dos::AccessTest::Exists) == dos::kOk;
}

int OpenImportInput(const std::string& path, dos::TextReader* in) {
  if (!ImportFileExists(path)) {
    ImportLogPrintf("Import file %s not found\n", path.c_str());
    return 1;
  }
  if (dos::text_open(path, in) != dos::kOk) {
    ImportLogPrintf("Cannot open file %s.\n", path.c_str());
    return 2;
  }
  return 0;
}

}  // namespace portimport
