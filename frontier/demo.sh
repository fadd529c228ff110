# Sourced by scripts/demo.sh in a scratch folder; $bin holds the programs.
step "frontier: a sample input of seven asset classes (364 bytes)"
"$bin/frontier_tool" sample sample.in
echo "wrote sample.in: $(wc -c < sample.in) bytes"

step "frontier: compute the efficient frontier"
"$bin/frontier" sample.in sample.out; echo "exit code $?"
echo "wrote sample.out: $(wc -c < sample.out 2>/dev/null || echo 0) bytes"
"$bin/frontier_tool" dump sample.out

step "frontier: bounds that do not fit (lower bounds sum above one) end with 7 and an empty output"
raised_lower_bounds() {
  # The sample with every lower bound raised to 0.2 (7 x 0.2 = 1.4): the
  # first 56 bytes are the lower bounds, seven doubles 0x3FC999999999999A.
  for _ in 1 2 3 4 5 6 7; do printf '\x9a\x99\x99\x99\x99\x99\xc9\x3f'; done
  tail -c +57 sample.in
}
raised_lower_bounds > bad.in
"$bin/frontier" bad.in bad.out; echo "exit code $?; bad.out holds $(wc -c < bad.out) bytes"
