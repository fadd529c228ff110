#!/usr/bin/env bash
# Runs every GoogleTest program of a build once more, each whole in one
# process with its tests in a shuffled order, so that a test that depends
# on what another left behind (a global, a file, the current directory)
# fails. The seed is printed; SHUFFLE_SEED=N repeats an order.
#     shuffled_tests.sh BUILD [JOBS]
# Each program runs in BUILD/testwork/NAME, as CTest runs its tests; its
# output is kept in BUILD/shuffled-logs/NAME.log and shown when it fails.
set -uo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
jobs="${2:-4}"
seed="${SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}"
logs="$build/shuffled-logs"
mkdir -p "$logs"
echo "shuffled tests: seed $seed (SHUFFLE_SEED=$seed make test-shuffled repeats this order)"

programs=()
for exe in "$build"/tests/*_tests; do
  [ -x "$exe" ] && programs+=("$(basename "$exe")")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "shuffled tests: no test programs in $build/tests" >&2
  exit 1
fi

run_one() {
  local name="$1"
  mkdir -p "$build/testwork/$name"
  if (cd "$build/testwork/$name" && TESS_SOURCE_DIR="$src" timeout 1800 "$build/tests/$name" \
        --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) >"$logs/$name.log" 2>&1; then
    echo "ok     $name"
  else
    echo "FAILED $name (seed $seed)"
    sed 's/^/    /' "$logs/$name.log"
    return 1
  fi
}
export -f run_one
export build src seed logs

printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
status=$?
if [ $status -ne 0 ]; then
  echo "shuffled tests: a program failed with its tests in the order of seed $seed"
  exit 1
fi
echo "shuffled tests: ${#programs[@]} programs passed in the order of seed $seed"
