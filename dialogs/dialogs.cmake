# The text-window dialog library, its demo program and its tests. They stand
# on the screen, keyboard, clock and mouse services of platform_screen.

# The graphics-mode text on its own: deltas paints its text with it and
# needs nothing else of the library.
tess_library(dialogs_glyph SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ega_glyph.cpp LIBS platform_screen)

tess_library(dialogs SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_host.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_cells.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_save.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/frames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/keys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mouse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/progress_message.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/list_control.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/edit_field.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/button.cpp
  LIBS dialogs_glyph platform_screen platform_heap)

# The small dialog of the demo program and of the picture tests.
tess_library(dialogs_sample SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sample_dialog.cpp LIBS dialogs)

tess_tests(dialogs_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_host_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_cells_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_save_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/keys_mouse_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/window_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_run_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/list_control_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/edit_field_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/button_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/constructors_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sample_dialog_test.cpp
  LIBS dialogs_sample)

tess_program(dialogdemo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialogdemo.cpp LIBS dialogs_sample)

# The demo in a real terminal: a tmux pane driven with send-keys.
add_test(NAME dialogs_dialogdemo_in_tmux
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogdemo_tmux_test.sh $<TARGET_FILE:dialogdemo>)
set_tests_properties(dialogs_dialogdemo_in_tmux PROPERTIES TIMEOUT 60)
