# The older version's session files: the image with its layout table, and
# the loader. Diagnostics go through the database library's host hooks.
tess_library(memberimport_session SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/session_layout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/session_records.cpp
  LIBS dblib_mem platform_dos)

tess_tests(memberimport_session_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/session_records_test.cpp
  LIBS memberimport_session)

# Session choice and password dialogs, and the program's screen set-up.
tess_library(memberimport_dialogs SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_setup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/session_dialogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/session_choice.cpp
  LIBS memberimport_session dialogs platform_dos)

tess_tests(memberimport_dialogs_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/session_dialogs_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/session_choice_test.cpp
  LIBS memberimport_dialogs)
