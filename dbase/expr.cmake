tess_library(dbase_expr SOURCES
  expr_strings.cpp expr_stack.cpp expr_convert.cpp expr_ops.cpp expr_funcs.cpp expr_parse.cpp
  order_keys.cpp order_btree.cpp order_moves.cpp order_maintain.cpp order_file.cpp
  LIBS dbase_core platform_screen)

tess_tests(dbase_expr_tests SOURCES
  tests/expr_eval_test.cpp tests/expr_parse_test.cpp tests/expr_table_test.cpp
  tests/expr_text_end_test.cpp
  LIBS dbase_expr)

tess_tests(dbase_order_tests SOURCES
  tests/order_test.cpp
  LIBS dbase_expr)
