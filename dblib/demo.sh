# The database library's schema: the sample raw schema files, the schema
# file built from them, a second start from the built file, and class dumps
# (shown without the memory-pool dumps).
pool_dump_lines=(-e '^ ' -e 'dump_chunks' -e '^[0-9A-F]\{8\} ')

step "dblib: write the sample raw schema files"
run "$bin/make_sample_schema" .
ls -l _Class.raw _Attribu.raw _Index.raw | awk '{print $5, $9}'

step "dblib: start the library (builds _Schema.btr) and dump class 3130"
run "$bin/schema_demo" 3130 > schema-3130.txt
check "schema_demo built no _Schema.btr" test -s _Schema.btr
grep -v "${pool_dump_lines[@]}" schema-3130.txt

step "dblib: start again from the built _Schema.btr and dump class 3100"
run "$bin/schema_demo" 3100 > schema-3100.txt
grep -v "${pool_dump_lines[@]}" schema-3100.txt
