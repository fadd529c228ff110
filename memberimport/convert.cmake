# Conversion of an older session: balance sheet, plan records and the plan
# conversion, the embedded portfolio tables, and the driver that runs them.
tess_library(memberimport_convert SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/work_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/setup_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/balance_sheet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plan_records.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plan_convert.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/portfolio_extract.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/session_convert.cpp
  LIBS memberimport_session dblib_ext2 dblib_ext dblib_dates dblib_mem platform_dos)

tess_tests(memberimport_convert_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/balance_sheet_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/plan_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/portfolio_extract_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/session_convert_test.cpp
  LIBS memberimport_convert dblib_sample_schema)
