# deltas itself: start-up, options and shut-down, the delta-file processor
# and the field patch commands (library deltas_core, program deltas).
set(_dm ${CMAKE_CURRENT_SOURCE_DIR})

tess_library(deltas_core SOURCES
  ${_dm}/delta_file.cpp ${_dm}/flat_seam.cpp ${_dm}/field_patch.cpp ${_dm}/delta_process.cpp
  ${_dm}/options.cpp ${_dm}/startup.cpp ${_dm}/flat_install_update.cpp
  LIBS deltas_flat deltas_modes deltas_screen deltas_stats dblib_objects dblib_schema dblib_mem dblib_dates dialogs_glyph
       platform_screen platform_dos platform_heap)

tess_program(deltas SOURCES ${_dm}/deltas_main.cpp LIBS deltas_core)

tess_tests(deltas_main_tests SOURCES
  ${_dm}/tests/delta_file_test.cpp
  ${_dm}/tests/field_patch_test.cpp
  ${_dm}/tests/delta_process_test.cpp
  ${_dm}/tests/options_test.cpp
  ${_dm}/tests/program_test.cpp
  ${_dm}/tests/flat_process_test.cpp
  ${_dm}/tests/hostile_delta_test.cpp
  LIBS deltas_core dblib_sample_schema dblib_flat_writer)
add_dependencies(deltas_main_tests deltas make_sample_schema)
