# Helpers shared by every subsystem's CMakeLists.txt.

# tess_library(NAME SOURCES... [LIBS lib...])
# A static library whose headers are included as "folder/header.h" from the
# project's root.
function(tess_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# tess_program(NAME SOURCES... [LIBS lib...]): a deliverable in build/bin/NAME.
function(tess_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# tess_tests(NAME SOURCES... [LIBS lib...]): one GoogleTest executable whose
# tests CTest lists one by one. Tests run in a scratch folder of their own
# under the build tree and find fixtures through TESS_SOURCE_DIR.
function(tess_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(work ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${work})
  # The discovered tests take one environment entry only (a second one would
  # be split off as a property of its own), so the build tree also comes as
  # a compile definition: testsupport::build_dir() reads either.
  target_compile_definitions(${name} PRIVATE
    TESS_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}" TESS_BUILD_DIR_DEFAULT="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${work}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TESS_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               TIMEOUT 120)
endfunction()

# tess_bench(NAME SOURCES... [LIBS lib...]): a Google Benchmark executable,
# built only with TESS_BENCH, run by `make bench`.
function(tess_bench name)
  if(NOT TESS_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
