#include "portimport/framework/import_framework.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_text.h"

namespace portimport {

namespace {

struct ImportState {
  dos::Handle log = -1;
  dos::Handle imp = -1;
  std::string imp_name = kDefaultImportFile;
  bool imp_created = false;  // this run created (or emptied) the import file
  bool imp_write_failed = false;
  bool finished = false;
  int final_result = 0;
  ImportCleanup cleanup = nullptr;
};

ImportState g_state;

std::string VFormat(const char* format, va_list ap) {
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap2);
    out.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(ap2);
  return out;
}

}  // namespace

int ImportStart(int argc, char** argv, std::string* directory) {
  g_state = ImportState{};
  if (dos::create(kImportLogFile, &g_state.log) != dos::kOk) g_state.log = -1;

  if (argc >= 3) g_state.imp_name = argv[2];
  if (dos::create(g_state.imp_name, &g_state.imp) != dos::kOk) {
    g_state.imp = -1;
    ImportLogPrintf("Cannot open file %s.\n", g_state.imp_name.c_str());
    return kImportCannotCreate;
  }
  g_state.imp_created = true;
  if (argc < 2) {
    ImportLogPrintf("Directory to import from was not specified.\n");
    return kImportNoDirectory;
  }
  *directory = argv[1];
  return kImportOk;
}

int ImportFinish(int result) {
  if (g_state.finished) return g_state.final_result;
  g_state.finished = true;
  if (result == kImportOk && g_state.imp_write_failed) {
    ImportLogPrintf("Cannot write file %s.\n", g_state.imp_name.c_str());
    result = kImportCannotCreate;
  }
  if (g_state.log >= 0) {
    dos::close(g_state.log);
    g_state.log = -1;
  }
  if (g_state.imp >= 0) {
    dos::close(g_state.imp);
    g_state.imp = -1;
  }
  // Only a file this run created is removed: a name that could not be
  // created may belong to someone else.
  if (result != kImportOk && g_state.imp_created) dos::remove(g_state.imp_name);
  if (result == kImportCancelled) {
    dos::Handle h = -1;
    if (dos::create(kCancelMarkerFile, &h) == dos::kOk) dos::close(h);
  }
  g_state.final_result = result;
  return result;
}

int ImportMain(int argc, char** argv, ImportReaderPass pass) {
  std::string directory;
  int result = ImportStart(argc, argv, &directory);
  if (result == kImportOk) result = pass(directory);
  return ImportFinish(result);
}

void ImportLogPrintf(const char* format, ...) {
  if (g_state.log < 0) return;
  va_list ap;
  va_start(ap, format);
  std::string text = VFormat(format, ap);
  va_end(ap);
  dos::text_write(g_state.log, text);
}

void ImpPrintf(const char* format, ...) {
  if (g_state.imp < 0) return;
  va_list ap;
  va_start(ap, format);
  std::string text = VFormat(format, ap);
  va_end(ap);
  if (dos::text_write(g_state.imp, text) != dos::kOk) g_state.imp_write_failed = true;
}

void SetImportCleanup(ImportCleanup cleanup) { g_state.cleanup = cleanup; }

int ImportCancelNow() {
  if (g_state.cleanup) {
    ImportCleanup c = g_state.cleanup;
    g_state.cleanup = nullptr;
    c();
  }
  return ImportFinish(kImportCancelled);
}

}  // namespace portimport
