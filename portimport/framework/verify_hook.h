// The step in which the user checks the security list. The readers call
// VerifySecurities; the programs install the dialogs, tests a scripted
// verifier that edits the open security-info file as a user would.
#pragma once

#include <functional>
#include <string>

namespace portimport {

// Returns 0 when the user confirmed a complete list, -1 when cancelled.
// kind: 'T' dBASE, 'M' MYM, 'Q' Quicken.
using SecurityVerifier = std::function<int(const std::string& directory, char kind)>;

void SetSecurityVerifier(SecurityVerifier verifier);

// Runs the installed verifier; without one the list cannot be confirmed and
// the result is -1.
int VerifySecurities(const std::string& directory, char kind);

}  // namespace portimport
