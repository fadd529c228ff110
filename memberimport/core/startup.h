// memberimport's run: start-up, the one import its mode asks for, and the
// result that becomes the exit code.
//
// Command line (all five arguments are needed):
//   1  directory of the member database (at most 63 characters)
//   2  name of the member database (at most 31 characters)
//   3  import directory, a prefix of file names ending with the path
//      separator (at most 47 characters)
//   4  mode: "w" older-version session, "m" MYM budget, "q" Quicken budget
//   5  sub-option: "9" with "m" reformats a 12-column MYM export first; "w"
//      with "q" rewrites a Quicken transaction export first; any other text
//      means no pre-step
// Files of the current directory: "qv3.str" (keyed texts, needed),
// "_Schema.btr" or its raw files, the swap file "qv3imp.tmp" and the log
// "qvbudget.out" (made anew each run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace memberimport {

// Longest arguments the program takes (the member database's directory and
// name as the schema's type record holds them; the import directory as the
// longest file name built from it allows).
constexpr std::size_t kMemberPathMax = 63;
constexpr std::size_t kMemberNameMax = 31;
constexpr std::size_t kImportDirMax = 47;

// The exit code of a run that cannot get more input from its dialogs.
constexpr int kExitInputExhausted = 13;

// The member database's directory as the file group's path: the
// directory named, ending with its separator (a backslash is added to a
// name without one).
std::string MemberDirectoryPath(const std::string& db_dir);

// The arguments checked before the member's budget is emptied: 0; 2 for an
// import directory that is too long or an unknown mode; 1 when the budget
// file of mode "m" or "q" cannot be opened; 12 when mode "w" finds no
// session file. The reason goes into the log.
std::int16_t CheckImportArguments(const std::string& import_dir, const std::string& mode);

// The dispatch on the mode (the run's step 9): the result of the import.
// The member's data changes only when it is 0: the budget is emptied
// after the dialogs and pre-steps, and every write of the run is held
// until the import succeeded, then committed at once; any other result
// takes them back.
std::int16_t RunImportMode(const std::string& import_dir, const std::string& mode,
                           const std::string& sub_option);

// The whole run with the program's arguments (without the program name);
// the exit code.
int RunMemberImport(const std::vector<std::string>& args);

}  // namespace memberimport
