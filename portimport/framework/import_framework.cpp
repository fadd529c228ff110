#include "portimport/framework/import_framework.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_text.h"

namespace portimport {

namespace {

// The import file is written under a work name beside it and given its
// name only when the run succeeded: the product never finds one cut short
// by a run that was killed, nor an earlier run's file while this one runs.
constexpr const char* kWorkSuffix = ".TMP";

struct ImportState {
  dos::Handle log = -1;
  dos::Handle imp = -1;  // the work file
  std::string imp_name = kDefaultImportFile;
  bool imp_created = false;  // this run created the work file (and removed an old import file)
  bool imp_write_failed = false;
  bool finished = false;
  int final_result = 0;
  ImportCleanup cleanup = nullptr;
  dos::Handle work_list = -1;
  bool work_listed = false;  // this run wrote the work list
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

// The file of the run that the import file or its work name would replace,
// or "".
std::string ReplacedFile(const std::string& imp_name, const std::vector<std::string>& files) {
  for (const std::string& f : files)
    if (dos::same_file(imp_name, f) || dos::same_file(imp_name + kWorkSuffix, f)) return f;
  return "";
}

// The work files a killed run left, as its work list names them, go first.
void RemoveLeftoverWorkFiles() {
  std::string list;
  if (dos::read_file(kWorkListFile, &list) != dos::kOk) return;
  // Only whole lines: a name cut short by the kill could be another file's.
  for (std::size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1)
    if (end > at) dos::remove(list.substr(at, end - at));
  dos::remove(kWorkListFile);
}

// An input that is there but cannot be read is not an empty portfolio: the
// run ends as for a missing one. 0 or 1.
int RefuseUnreadableInputs(const std::vector<std::string>& inputs) {
  for (const std::string& path : inputs) {
    const int there = dos::access(path, dos::AccessTest::Exists);
    if (there == dos::kErrFileNotFound || there == dos::kErrPathNotFound) continue;
    dos::Handle h = -1;
    if (dos::open(path, dos::Access::Read, &h) != dos::kOk) {
      ImportLogPrintf("Cannot open file %s.\n", path.c_str());
      return kImportInputMissing;
    }
    dos::close(h);
  }
  return kImportOk;
}

}  // namespace

int ImportStart(int argc, char** argv, std::string* directory, ImportFileList files) {
  g_state = ImportState{};
  RemoveLeftoverWorkFiles();
  if (dos::create(kImportLogFile, &g_state.log) != dos::kOk) g_state.log = -1;

  if (argc >= 3) g_state.imp_name = argv[2];
  if (argc >= 2 && files) {
    ImportFiles f = files(argv[1]);
    std::vector<std::string> all = f.inputs;
    all.insert(all.end(), f.own.begin(), f.own.end());
    all.push_back(kImportLogFile);
    all.push_back(kWorkListFile);
    const std::string replaced = ReplacedFile(g_state.imp_name, all);
    if (!replaced.empty()) {
      ImportLogPrintf("Cannot open file %s. It is %s, which the import needs.\n", g_state.imp_name.c_str(),
                      replaced.c_str());
      return kImportCannotCreate;
    }
  }
  if (!dos::is_dir(g_state.imp_name)) ImportNoteWorkFile(g_state.imp_name + kWorkSuffix);
  if (dos::is_dir(g_state.imp_name) ||
      dos::create(g_state.imp_name + kWorkSuffix, &g_state.imp) != dos::kOk) {
    g_state.imp = -1;
    ImportLogPrintf("Cannot open file %s.\n", g_state.imp_name.c_str());
    return kImportCannotCreate;
  }
  g_state.imp_created = true;
  // An earlier run's import file goes now: this run's takes its place.
  dos::remove(g_state.imp_name);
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
  bool write_failed = g_state.imp_write_failed;
  if (g_state.imp >= 0) {
    write_failed = dos::close(g_state.imp) != dos::kOk || write_failed;
    g_state.imp = -1;
  }
  // Only this run's work file is renamed or removed: a name that could not
  // be created may belong to someone else.
  if (g_state.imp_created) {
    const std::string work = g_state.imp_name + kWorkSuffix;
    if (result == kImportOk && !write_failed) {
      // A rename whose sync fails may have put the file in place: it goes
      // with the work file (the run already removed an earlier one).
      if (dos::rename_synced(work, g_state.imp_name) != dos::kOk) {
        write_failed = true;
        dos::remove(g_state.imp_name);
      }
    }
    if (result == kImportOk && write_failed) {
      ImportLogPrintf("Cannot write file %s.\n", g_state.imp_name.c_str());
      result = kImportCannotCreate;
    }
    if (result != kImportOk) dos::remove(work);
  }
  if (g_state.log >= 0) {
    dos::close(g_state.log);
    g_state.log = -1;
  }
  if (result == kImportCancelled) {
    dos::Handle h = -1;
    if (dos::create(kCancelMarkerFile, &h) == dos::kOk) dos::close(h);
  }
  // Every work file is renamed or removed by now.
  if (g_state.work_list >= 0) dos::close(g_state.work_list);
  g_state.work_list = -1;
  if (g_state.work_listed) dos::remove(kWorkListFile);
  g_state.final_result = result;
  return result;
}

int ImportMain(int argc, char** argv, ImportReaderPass pass, ImportFileList files) {
  std::string directory;
  int result = ImportStart(argc, argv, &directory, files);
  if (result == kImportOk && files) result = RefuseUnreadableInputs(files(directory).inputs);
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

void ImportNoteWorkFile(const std::string& path) {
  if (g_state.work_list < 0) {
    if (dos::create(kWorkListFile, &g_state.work_list) != dos::kOk) {
      g_state.work_list = -1;
      return;
    }
    g_state.work_listed = true;
  }
  // On the disk before the file it names is made.
  if (dos::write(g_state.work_list, (path + "\n").data(), path.size() + 1, nullptr) == dos::kOk)
    dos::flush(g_state.work_list);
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
