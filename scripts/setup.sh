#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those
# that are missing. Both `make demo` and `make test` run this first.
set -euo pipefail

# package -> a file or command whose presence shows it is installed
declare -A probe=(
  [cmake]=/usr/bin/cmake
  [g++]=/usr/bin/g++
  [make]=/usr/bin/make
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [libbenchmark-dev]=/usr/include/benchmark/benchmark.h
  [libsqlite3-dev]=/usr/include/sqlite3.h
  [libncurses-dev]=/usr/include/ncursesw/ncurses.h
  [libpng-dev]=/usr/include/png.h
  [console-setup-linux]=/usr/share/consolefonts/Uni2-VGA14.psf.gz
  [tmux]=/usr/bin/tmux
  [python3]=/usr/bin/python3
  [locales]=/usr/share/i18n/locales/de_DE
  [clang]=/usr/bin/clang++
  [clang-format]=/usr/bin/clang-format
)

install_packages() {
  echo "setup: installing $*"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "setup: missing packages ($*) and not root; install them by hand" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
  echo "setup: installed $*"
}

# libFuzzer's runtime belongs to one clang version: the one `clang++` is.
# Its runtime folder holds libclang_rt.fuzzer-ARCH.a (clang 14 and older)
# or libclang_rt.fuzzer.a (a folder per target triple, newer clangs).
fuzzer_runtime_present() {
  local dir
  dir=$(clang++ -print-runtime-dir 2>/dev/null) || return 1
  [ -e "$dir/libclang_rt.fuzzer-$(uname -m).a" ] || [ -e "$dir/libclang_rt.fuzzer.a" ] ||
    [ -e "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ]
}

fuzzer_runtime_package() {
  echo "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
}

missing=()
for pkg in "${!probe[@]}"; do
  [ -e "${probe[$pkg]}" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  install_packages "${missing[@]}"
fi
# Only now is clang++ there to say which runtime it needs.
if ! fuzzer_runtime_present; then
  install_packages "$(fuzzer_runtime_package)"
fi
