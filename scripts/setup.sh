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
  [libclang-rt-14-dev]=/usr/lib/clang/14/lib/linux/libclang_rt.fuzzer-x86_64.a
)

missing=()
for pkg in "${!probe[@]}"; do
  [ -e "${probe[$pkg]}" ] || missing+=("$pkg")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "setup: missing packages (${missing[*]}) and not root; install them by hand" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: installed ${missing[*]}"
