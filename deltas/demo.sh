# deltas: a sample research database made from the sample schema, a small
# delta file written byte by byte, and one headless run of deltas -undelta.
step "deltas: sample schema and a small delta file"
"$bin/make_sample_schema" . || true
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
od -A d -t x1 sample.dlt | head -4 || true
echo "... $(wc -c < sample.dlt) bytes"

step "deltas: deltas -undelta sample.dlt (headless)"
TESS_SCREEN=headless TESS_SCREEN_PNG=deltas-end.png "$bin/deltas" -undelta sample.dlt </dev/null
echo "exit code: $?"
ls -l bondrm.btr 2>/dev/null | awk '{print "class file:", $9, $5, "bytes"}' || true
echo "deltas.log, without the memory-pool dumps:"
tr -d '\r' < deltas.log 2>/dev/null | grep -v -e '^     ' -e 'dump_chunks' -e '^[0-9A-F]\{8\} ' \
  -e '^close_chunk' -e '^free_chunk' | sed 's/^/  /' || true

step "deltas: a delta file that is not there"
TESS_SCREEN=headless "$bin/deltas" -quiet -undelta missing.dlt </dev/null
echo "exit code: $? (255 is -1)"
tr -d '\r' < deltas.log 2>/dev/null | grep -e 'missing' | sed 's/^/  /' || true
