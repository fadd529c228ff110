// The frame of one portfolio import run shared by the importers: the
// command line, the log "import.log", the import file, and the result that
// becomes the exit code.
#pragma once

#include <string>
#include <vector>

namespace portimport {

// Results of a run; each is also the program's exit code.
enum PortfolioImportResult : int {
  kImportOk = 0,            // import file written
  kImportInputMissing = 1,  // an input file is missing, or the security-info
                            // file cannot be opened or created
  kImportNoDirectory = 3,   // no import directory on the command line
  kImportCancelled = 5,     // securities not confirmed, or the security list
                            // could not be read when it had to be built
  kImportCannotCreate = 6,  // the import file cannot be created or written
  kImportNoSecurities = 7,  // the securities table holds no usable security
};

// Default names, all in the current directory.
inline constexpr const char* kDefaultImportFile = "{pmcl}.imp";
inline constexpr const char* kCancelMarkerFile = "{pmcl}.esc";
inline constexpr const char* kImportLogFile = "import.log";
// The names of the work files of the run in progress, one a line: a run
// that is killed leaves them, and the next run removes them at its start,
// whatever its import file or import directory.
inline constexpr const char* kWorkListFile = "import.wrk";

// A reader pass: gets the import directory, writes records through
// ImpPrintf and returns a result.
using ImportReaderPass = int (*)(const std::string& directory);

// The files of a reader pass in an import directory.
struct ImportFiles {
  std::vector<std::string> inputs;  // the other program's files it reads
  std::vector<std::string> own;     // the files it keeps or works in
};
using ImportFileList = ImportFiles (*)(const std::string& directory);

// The whole run: ImportStart, the reader pass, ImportFinish. Returns the exit
// code. With the pass's files, an input that exists but cannot be opened
// ends the run with 1 ("Cannot open file %s.") before the pass runs.
int ImportMain(int argc, char** argv, ImportReaderPass pass, ImportFileList files = nullptr);

// Opens the log and creates the import file; 0, 3 or 6. On 0 *directory is
// the import directory. An import file (or its work name) that names one of
// the pass's files or the log is refused with 6 before anything is removed.
int ImportStart(int argc, char** argv, std::string* directory, ImportFileList files = nullptr);

// Closes both streams; removes the import file this run created when the
// result is not 0, and leaves an empty "{pmcl}.esc" after result 5. Returns
// the final result (a result of 0 becomes 6 when the import file could not
// be written whole). Runs once per run; later calls only return the result.
int ImportFinish(int result);

// Notes a work file of the run in the work list before it is created; a
// run that ends removes the list after its own clean-up.
void ImportNoteWorkFile(const std::string& path);

// Formats into the log when it is open; otherwise does nothing.
void ImportLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into the import file ("\n" becomes CR LF).
void ImpPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Work to do before the program ends with a cancel from outside the normal
// flow (the dialogs' input ran out): the reader's own clean-up, then
// ImportFinish(5). Registered by the readers; run by ImportCancelNow.
using ImportCleanup = void (*)();
void SetImportCleanup(ImportCleanup cleanup);
// Runs the reader's clean-up and ImportFinish(5); returns 5.
int ImportCancelNow();

}  // namespace portimport
