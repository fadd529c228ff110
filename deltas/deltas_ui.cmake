# deltas' screen output (graphics and text-mode text, the framed message
# boxes) and the derived statistics of the research records.

tess_library(deltas_screen SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/msg_format.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/message_box.cpp
  LIBS dialogs_glyph dblib_mem platform_screen)

tess_library(deltas_stats SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/derived_stats.cpp)

tess_tests(deltas_ui_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/derived_stats_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/message_box_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/msg_format_test.cpp
  LIBS deltas_screen deltas_stats)
