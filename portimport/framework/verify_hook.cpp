/*
 * Keeps one verifier for the whole program in a function-local static, built on first use and
 * empty until one is set.
 */
#include "portimport/framework/verify_hook.h"

namespace portimport {

namespace {
SecurityVerifier& Installed() {
  static SecurityVerifier v;
  return v;
}
}  // namespace

void SetSecurityVerifier(SecurityVerifier verifier) { Installed() = std::move(verifier); }

int VerifySecurities(const std::string& directory, char kind) {
  if (!Installed()) return -1;
  return Installed()(directory, kind);
}

}  // namespace portimport
