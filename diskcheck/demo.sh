# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
step "diskcheck: first run in a new directory calibrates and writes VANTOSK.CHK"
mkdir -p disk
"$bin/diskcheck" disk/ 1000; echo "exit code $?"
echo "VANTOSK.CHK: $(tr -d '\r' < disk/VANTOSK.CHK)"
step "diskcheck: the second run reads VANTOSK.CHK; data that do not fit"
"$bin/diskcheck" disk/ 9000000000000; echo "exit code $?"
