tess_library(frontier_lib SOURCES
  frontier_files.cpp portfolio_value.cpp frontier_setup.cpp qp_solver.cpp simplex.cpp
  resample.cpp dense_matrix.cpp statistics.cpp frontier_main.cpp
  LIBS platform_dos)
tess_program(frontier SOURCES main.cpp LIBS frontier_lib)
tess_tests(frontier_tests SOURCES
  tests/frontier_setup_test.cpp tests/frontier_files_test.cpp tests/simplex_test.cpp
  tests/qp_solver_test.cpp tests/dense_matrix_test.cpp tests/resample_test.cpp
  tests/statistics_test.cpp tests/frontier_program_test.cpp
  LIBS frontier_lib)
tess_program(frontier_tool SOURCES tools/frontier_tool.cpp LIBS frontier_lib)
tess_bench(frontier_bench SOURCES bench/frontier_bench.cpp LIBS frontier_lib)
