// The importer's side of the database library and its diagnostic log:
// the log stream "qvbudget.out" and the bodies of the three hooks that the
// library calls (MsgBox shows nothing; ProcessError only logs; DebugMessage
// writes its text into the log with no line end of its own).
#pragma once

#include <string>
#include <string_view>

namespace memberimport {

// Opens the log stream: the file created anew (DOS text). When it cannot
// be made the log stays closed and the run goes on without it.
bool OpenImportLog(const std::string& path);
void CloseImportLog();
bool ImportLogOpen();
// Writes a text into the log as it stands ('\n' becomes CR LF); nothing
// while the log is closed.
void WriteImportLog(std::string_view text);
// printf into the log.
void ImportLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text ProcessError writes: "ProcessError(): a=%d, b=%s, c=%d" with the
// code, the name of the failing routine and the flag.
std::string ProcessErrorText(int code, const char* routine, int flag);

// Installs the three hooks into the library.
void InstallImportHooks();
// The errors the database library reported through ProcessError since the
// last call, a class file it found missing and then created aside: a write
// the library refused or a file it could not open is one, even where the
// routine that met it answers only "none found".
int TakeLibraryErrors();

}  // namespace memberimport
