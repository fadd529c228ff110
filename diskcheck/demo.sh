# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
step "diskcheck: first run in a new directory calibrates and writes VANTOSK.CHK"
mkdir -p disk
# Other programs writing to the same disk meanwhile disturb the readings; such
# a run says so, stores nothing and uses the default factors, and the next
# run measures again.
for try in 1 2 3 4 5; do
  expect 0 "$bin/diskcheck" disk/ 1000
  test -s disk/VANTOSK.CHK && break
done
if test -s disk/VANTOSK.CHK; then
  echo "VANTOSK.CHK: $(tr -d '\r' < disk/VANTOSK.CHK)"
else
  echo "no VANTOSK.CHK: other writes to this disk disturbed every calibration"
fi

step "diskcheck: data that do not fit (error path: exit code 1)"
expect 1 "$bin/diskcheck" disk/ 9000000000000
