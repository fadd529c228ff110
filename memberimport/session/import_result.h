// The importer's result codes: every step returns one; the first nonzero
// one ends the run and becomes the program's exit code.
#pragma once

#include <cstdint>

namespace memberimport {

enum ImportResult : std::int16_t {
  kImportDone = 0,
  kImportInputMissing = 1,    // session file, qvbudget.txt or qvbudget.qif cannot be opened
  kImportBadMode = 2,         // unknown mode or argument; workport.por; a file position
  kImportReadError = 3,       // read error or early end of an input file
  kImportWriteError = 4,      // write error on a rewritten budget file
  kImportCreateFailed = 5,    // a budget object cannot be created
  kImportWriteFailed = 6,     // a budget object cannot be written
  kImportNoMemory = 7,        // a start-up buffer or the balance-sheet work record
  kImportNoTexts = 8,         // qv3.str cannot be opened
  kImportNoTotals = 9,        // the budget totals object is missing
  kImportEmptyBudget = 10,    // the MYM budget file is empty
  kImportExtractFailed = 11,  // an embedded portfolio file cannot be written completely
  kImportNoSession = 12,      // no session file in the import directory
  kImportCancelled = 13,      // cancelled by the user
  kImportNoEmbedded = 14,     // the session file holds no embedded file
  kImportTempCreate = 15,     // the temporary file of a budget rewrite cannot be created
  kImportDeleteFailed = 16,   // the rewritten budget file cannot be deleted
  kImportRenameFailed = 17,   // the temporary file cannot be given the budget file's name
};

}  // namespace memberimport
