# The schema of the database library: schema ids and the schema cache,
# class, attribute, index and type records, the schema file with its build
# from the raw files, start-up and shut-down, and the schema dumps.
tess_library(dblib_schema SOURCES
  schema_entries.cpp schema_id.cpp schema_cache.cpp schema_records.cpp
  attribute_locator.cpp schema_file.cpp raw_schema.cpp startup.cpp schema_dump.cpp
  LIBS dblib_mem dblib_bt)

# The sample research schema (test support, also used by later layers'
# tests and the demo).
tess_library(dblib_sample_schema SOURCES tests/support/sample_schema.cpp LIBS dblib_schema platform_dos)
tess_program(make_sample_schema SOURCES tests/support/make_sample_schema.cpp LIBS dblib_sample_schema)

tess_tests(dblib_schema_tests SOURCES
  tests/schema_id_test.cpp tests/schema_startup_test.cpp tests/schema_cache_test.cpp
  tests/schema_records_test.cpp tests/schema_dump_test.cpp tests/schema_sample_test.cpp
  tests/raw_schema_damage_test.cpp
  LIBS dblib_schema dblib_sample_schema)
tess_program(schema_demo SOURCES tests/support/schema_demo.cpp LIBS dblib_schema)
