#!/usr/bin/env bash
# Runs the programs on sample data made in a scratch folder, and shows what
# each step produced.
set -uo pipefail
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
work=demo-work
rm -rf "$work"
mkdir -p "$work"
cd "$work"

step() { echo; echo "== $*"; }

step "diskcheck: first run in a new directory calibrates and writes VANTOSK.CHK"
mkdir -p disk
"$bin/diskcheck" disk/ 1000; echo "exit code $?"
echo "VANTOSK.CHK: $(cat disk/VANTOSK.CHK | tr -d '\r')"
step "diskcheck: data that do not fit"
"$bin/diskcheck" disk/ 9000000000000; echo "exit code $?"
