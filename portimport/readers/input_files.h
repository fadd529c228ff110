// Opening the other programs' export files that the readers take in.
#pragma once

#include <string>

#include "platform/dos/dos_text.h"

namespace portimport {

bool ImportFileExists(const std::string& path);

// Opens an input file for reading as DOS text, logging why it cannot be:
// 0; 1 when it does not exist ("Import file %s not found"); 2 when it
// exists but cannot be opened ("Cannot open file %s.").
int OpenImportInput(const std::string& path, dos::TextReader* in);

}  // namespace portimport
