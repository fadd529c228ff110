#!/usr/bin/env bash
# Runs the programs on sample data made in a scratch folder, and shows what
# each step produced. Each program's own steps are in its folder's demo.sh.
#
# A step that should work and does not stops the demo with a message and a
# non-zero exit code. Steps that show an error path say so and check that
# the program ends with the exit code it documents.
set -uo pipefail
build=${1:-build}
root=$(pwd)
bin=$(cd "$build/bin" && pwd)
work=$root/demo-work
rm -rf "$work"
mkdir -p "$work"

# The demo's own output, also for helpers whose caller redirects stdout.
exec 3>&1

# step TITLE...: the heading of the next step.
step() { echo; echo "== $*"; }

# demo_fail TEXT...: stop the demo here.
demo_fail() {
  echo "demo: FAILED: $*" >&2
  exit 1
}

# run CMD...: a command that must succeed; the demo stops when it does not.
run() {
  "$@" && return 0
  demo_fail "'$*' ended with exit code $?"
}

# expect CODE CMD...: a command that must end with exit code CODE (0 for a
# step that should work, the documented code for an error path); shows the
# code and stops the demo on any other.
expect() {
  local want=$1 code=0
  shift
  "$@" || code=$?
  [ "$code" -eq "$want" ] || demo_fail "'$*' ended with exit code $code, expected $want"
  echo "exit code $code" >&3
}

# check TEXT CMD...: a result the step promises (CMD succeeds); stops the
# demo when it does not hold.
check() {
  local what=$1
  shift
  "$@" || demo_fail "$what"
}

for part in diskcheck frontier dialogs portimport dbase dblib deltas memberimport; do
  if [ -f "$root/$part/demo.sh" ]; then
    mkdir -p "$work/$part"
    # Only demo_fail ends the subshell with a non-zero code.
    if ! (cd "$work/$part" || exit 1; bin=$bin src=$root/$part . "$root/$part/demo.sh"; exit 0); then
      echo "demo: stopped in the $part steps ($part/demo.sh, scratch folder $work/$part)" >&2
      exit 1
    fi
  fi
done
echo
echo "demo: every step ended as expected; the files are in $work"
