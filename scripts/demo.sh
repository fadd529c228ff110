#!/usr/bin/env bash
# Runs the programs on sample data made in a scratch folder, and shows what
# each step produced. Each program's own steps are in its folder's demo.sh.
set -uo pipefail
build=${1:-build}
root=$(pwd)
bin=$(cd "$build/bin" && pwd)
work=$root/demo-work
rm -rf "$work"
mkdir -p "$work"

step() { echo; echo "== $*"; }

for part in diskcheck frontier dialogs portimport dbase dblib deltas memberimport; do
  if [ -f "$root/$part/demo.sh" ]; then
    mkdir -p "$work/$part"
    (cd "$work/$part" && bin=$bin src=$root/$part . "$root/$part/demo.sh")
  fi
done
