// What the portfolio-importer targets share: a whole import run on the
// import directory "in" with a verifier that answers for the user (every
// security gets a type and class by its place in the list), and the checks
// of what the product later reads: a documented exit code, an import file
// that exists exactly after success and holds whole records with numbers
// only, and no security-info file left half-verified after a cancel.
#pragma once

#include "portimport/framework/import_framework.h"

namespace fuzz {

// Runs the reader pass as the program would; the exit code, checked.
int run_import(const char* target, portimport::ImportReaderPass pass);

}  // namespace fuzz
