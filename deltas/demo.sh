# deltas: a sample research database made from the sample schema, a small
# delta file written byte by byte, and one headless run of deltas -undelta.
step "deltas: sample schema and a small delta file"
run "$bin/make_sample_schema" .
# A bond record of class 3100 (104 bytes): the key at 0, the name at 10.
bond() {
  printf '%s' "$1"; head -c $((10 - ${#1})) /dev/zero
  printf '%s' "$2"; head -c $((94 - ${#2})) /dev/zero
}
{
  printf 'd\x1c\x0c\xff\xff\x00\x00'          # SET_CLASS_INDEX 3100, first index, mode 0
  printf 'e'; bond B2 "State Turnpike 6s"        # NEW_RECORD
  printf 'e'; bond B1 "City of Springfield 5s"
  printf 'e'; bond B3 "County Water 4.5s"
  printf 'd\x1c\x0c\xff\xff\x00\x00'          # back to the first record
  printf 'g\xbe\x0a\x00\x0b\x00Springfield'    # UPDATE_RECORD B1: 11 bytes at offset 10
  printf 'g'                                   # B2 kept as it is (skipped)
  printf 'f'                                   # B3 deleted
} > sample.dlt
od -A d -t x1 sample.dlt | head -4
echo "... $(wc -c < sample.dlt) bytes"

step "deltas: deltas -undelta sample.dlt (headless)"
TESS_SCREEN=headless TESS_SCREEN_PNG=deltas-end.png expect 0 "$bin/deltas" -undelta sample.dlt </dev/null
check "deltas made no class file bondrm.btr" test -s bondrm.btr
check "deltas.log has no DELTA COMPLETE line" grep -q 'DELTA COMPLETE' deltas.log
ls -l bondrm.btr | awk '{print "class file:", $9, $5, "bytes"}'
echo "deltas.log, without the memory-pool dumps:"
tr -d '\r' < deltas.log | grep -v -e '^     ' -e 'dump_chunks' -e '^[0-9A-F]\{8\} ' \
  -e '^close_chunk' -e '^free_chunk' | sed 's/^/  /'

step "deltas: a delta file that is not there; error path: exit code 255 (-1)"
TESS_SCREEN=headless expect 255 "$bin/deltas" -quiet -undelta missing.dlt </dev/null
tr -d '\r' < deltas.log | grep -e 'missing' | sed 's/^/  /'
