#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, each for a number of seconds,
# several side by side:
#   fuzz/run.sh BUILD SECONDS [TARGET...]     (default: every target)
# Each target starts from its seeds (fuzz/corpus/NAME, read only) and the
# inputs earlier runs found (BUILD/fuzz-corpus/NAME), with its dictionary
# (fuzz/dict/NAME.dict) when there is one. A crash, leak, hang or failed
# check is kept as BUILD/fuzz-artifacts/NAME-crash-... and fails the run;
# the log of each target is BUILD/fuzz-logs/NAME.log.
# FUZZ_JOBS targets run at once (default 4); FUZZ_FLAGS adds libFuzzer flags.
set -uo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
jobs="${FUZZ_JOBS:-4}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/*_fuzz; do
    [ -x "$exe" ] && targets+=("$(basename "$exe" _fuzz)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 1
fi

# Each target process works in a directory of its own under TMPDIR (a
# memory file system spares the disk the record manager's syncs); one
# that crashed cannot remove its own, so all go with this run's.
tmp_base="${TMPDIR:-}"
if [ -z "$tmp_base" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp_base=/dev/shm; else tmp_base=/tmp; fi
fi
work="$(mktemp -d "$tmp_base/tess-fuzz-run.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"

run_one() {
  local name="$1" exe="$build/fuzz/$1_fuzz" log="$build/fuzz-logs/$1.log"
  local args=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1
              -artifact_prefix="$build/fuzz-artifacts/$name-")
  [ -f "$src/dict/$name.dict" ] && args+=(-dict="$src/dict/$name.dict")
  mkdir -p "$build/fuzz-corpus/$name"
  local dirs=("$build/fuzz-corpus/$name")
  [ -d "$src/corpus/$name" ] && dirs+=("$src/corpus/$name")
  # shellcheck disable=SC2086
  "$exe" "${args[@]}" ${FUZZ_FLAGS:-} "${dirs[@]}" >"$log" 2>&1
  local rc=$?
  local done_line
  done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  if [ $rc -eq 0 ]; then
    printf '%-18s ok    %s\n' "$name" "${done_line#*DONE }"
  else
    printf '%-18s FAIL  (exit %d) see %s\n' "$name" "$rc" "$log"
    grep -E 'ERROR|SUMMARY|Test unit written|^[a-z_]+: ' "$log" | head -8 | sed 's/^/    /'
  fi
  return $rc
}
export -f run_one
export build src seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
