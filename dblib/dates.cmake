# Day numbers, date texts and date arithmetic.
tess_library(dblib_dates SOURCES day_number.cpp date_arith.cpp LIBS dblib_mem)
tess_tests(dblib_dates_tests SOURCES tests/day_number_test.cpp tests/date_arith_test.cpp
  LIBS dblib_dates)
