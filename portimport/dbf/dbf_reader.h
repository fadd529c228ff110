// The dBASE portfolio reader: the older version's tables KDZSEC.DBF
// (securities), KDZPORT.DBF (portfolios) and KDZTRANS.DBF (transactions) in
// the directory "workport.por" of the import directory, which memberimport
// extracted there from an older session.
#pragma once

#include <string>

#include "dbase/table/exceptions.h"
#include "portimport/framework/import_framework.h"

namespace portimport {

// The reader pass: 0, 1, 5 or 7. Errors of the dBASE library (a damaged
// table, a missing date field) leave it as exceptions.
int ImportDbfFiles(const std::string& directory);
// The three tables in workport.por; QSEC2SI, its work name and the scratch
// file.
ImportFiles DbfImportFiles(const std::string& directory);

// The reader's own clean-up for a run that ends early: the security-info
// file it built and the scratch file "_ffstor.age" are removed. Also runs
// at the end of every pass.
void DbfImportCleanup();

// The end of a run that an exception of the dBASE library broke off: the
// exception's lines go to the log, the reader's clean-up runs and the run
// finishes with result 1 (so the partly written import file goes too).
void DbfImportAbandon(const dbase::XException* failure);

// A character field read as an integer: leading blanks, an optional sign,
// the digits up to the first other character; 0 without digits.
long DbfNumber(const std::string& text);

// Type and class of a security from its type letter (either case).
struct DbfTypeClass {
  int type;
  int cls;
};
DbfTypeClass DbfTypeOfLetter(char letter);

}  // namespace portimport
