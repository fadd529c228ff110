# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
step "diskcheck: first run in a new directory calibrates and writes VANTOSK.CHK"
mkdir -p disk
expect 0 "$bin/diskcheck" disk/ 1000
check "diskcheck wrote no disk/VANTOSK.CHK" test -s disk/VANTOSK.CHK
echo "VANTOSK.CHK: $(tr -d '\r' < disk/VANTOSK.CHK)"

step "diskcheck: the second run reads VANTOSK.CHK; data that do not fit (error path: exit code 1)"
expect 1 "$bin/diskcheck" disk/ 9000000000000
