# The database library's schema: the sample raw schema files, the schema
# file built from them, a second start from the built file, and class dumps.
step "dblib: write the sample raw schema files"
"$bin/make_sample_schema" . || true
ls -l _Class.raw _Attribu.raw _Index.raw 2>/dev/null | awk '{print $5, $9}'

step "dblib: start the library (builds _Schema.btr) and dump class 3130"
"$bin/schema_demo" 3130 | grep -v -e '^ ' -e 'dump_chunks' -e '^[0-9A-F]\{8\} ' || true

step "dblib: start again from the built _Schema.btr and dump class 3100"
"$bin/schema_demo" 3100 | grep -v -e '^ ' -e 'dump_chunks' -e '^[0-9A-F]\{8\} ' || true
