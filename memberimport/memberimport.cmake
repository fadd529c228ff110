# memberimport itself: start-up, hooks and log, the budget objects, the
# budget conversion of an older session, and the Quicken and MYM budget
# imports; then the program.
set(memberimport_core_libs memberimport_dialogs memberimport_session dblib_research dblib_ext
  dblib_objects dblib_schema dblib_mem dialogs platform_screen platform_dos platform_heap)
set(memberimport_core_defs "")
# The fuller object write of the library extensions, where it is built.
if(TARGET dblib_ext2)
  list(APPEND memberimport_core_libs dblib_ext2)
  list(APPEND memberimport_core_defs MEMBERIMPORT_HAVE_WRITE_EX)
endif()
# The session conversion driver (mode "w"), where it is built.
if(TARGET memberimport_convert AND TARGET dblib_ext2)
  list(APPEND memberimport_core_libs memberimport_convert)
  list(APPEND memberimport_core_defs MEMBERIMPORT_HAVE_SESSION_CONVERT)
endif()

tess_library(memberimport_core SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/budget_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mi_host.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/budget_objects.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/budget_convert.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qif_budget.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mym_budget.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp
  LIBS ${memberimport_core_libs})
target_compile_definitions(memberimport_core PUBLIC ${memberimport_core_defs})

tess_program(memberimport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mi_main.cpp LIBS memberimport_core)

# Lists a member's budget (tests and the demo).
tess_program(mi_budget_dump SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/budget_dump.cpp LIBS memberimport_core)

tess_tests(memberimport_core_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/budget_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/budget_objects_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/budget_convert_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/qif_budget_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mym_budget_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hostile_input_test.cpp
  LIBS memberimport_core dblib_sample_schema)

# The program run as the product runs it (needs the two programs built).
tess_tests(memberimport_program_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/program_test.cpp
  LIBS memberimport_session dblib_sample_schema)
add_dependencies(memberimport_program_tests memberimport mi_budget_dump)
