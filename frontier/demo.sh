# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
step "frontier: a sample input of seven asset classes (364 bytes)"
run "$bin/frontier_tool" sample sample.in
echo "wrote sample.in: $(wc -c < sample.in) bytes"

step "frontier: compute the efficient frontier"
expect 0 "$bin/frontier" sample.in sample.out
check "frontier wrote no 3602-byte sample.out" test "$(wc -c < sample.out)" -eq 3602
echo "wrote sample.out: $(wc -c < sample.out) bytes"
run "$bin/frontier_tool" dump sample.out

step "frontier: bounds that do not fit (lower bounds sum above one); error path: exit code 7 and an empty output"
raised_lower_bounds() {
  # The sample with every lower bound raised to 0.2 (7 x 0.2 = 1.4): the
  # first 56 bytes are the lower bounds, seven doubles 0x3FC999999999999A.
  for _ in 1 2 3 4 5 6 7; do printf '\x9a\x99\x99\x99\x99\x99\xc9\x3f'; done
  tail -c +57 sample.in
}
raised_lower_bounds > bad.in
expect 7 "$bin/frontier" bad.in bad.out
check "bad.out is not empty after the failure" test -f bad.out -a ! -s bad.out
echo "bad.out holds $(wc -c < bad.out) bytes"
