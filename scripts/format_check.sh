#!/usr/bin/env bash
# Fails, naming each file, when clang-format (.clang-format at the root)
# would change a C++ file of the project.
#     format_check.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- '*.cpp' '*.h'; }
else
  list() { find . \( -name '.git' -o -name 'build*' -o -name demo-work \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print0; }
fi
differ=$( (list | xargs -0 -r -P 8 -n 40 clang-format --dry-run -Werror 2>&1 || true) |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differ" ]; then
  echo "format check: clang-format would change these files (run clang-format -i on them):"
  echo "$differ" | sed 's/^/  /'
  exit 1
fi
echo "format check: $(list | tr -cd '\0' | wc -c) files as clang-format leaves them"
