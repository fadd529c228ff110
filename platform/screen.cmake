# Video, keyboard, BIOS clock and mouse services (platform_screen), with the
# terminal (ncursesw) and headless (key scripts, PNG pictures) backends.

find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

# The 8 x 14 ROM font is made at build time from the system's console font.
set(TESS_CONSOLE_FONT /usr/share/consolefonts/Uni2-VGA14.psf.gz
    CACHE FILEPATH "PSF console font (8 x 14, with a Unicode table) for the ROM font")
add_executable(rom_font_gen ${CMAKE_CURRENT_SOURCE_DIR}/rom_font_gen.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cp437.cpp)
target_include_directories(rom_font_gen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(rom_font_gen PRIVATE ZLIB::ZLIB)
set(rom_font_source ${CMAKE_CURRENT_BINARY_DIR}/rom_font_8x14.cpp)
add_custom_command(
  OUTPUT ${rom_font_source}
  COMMAND rom_font_gen ${TESS_CONSOLE_FONT} ${rom_font_source}
  DEPENDS rom_font_gen ${TESS_CONSOLE_FONT}
  COMMENT "Making the 8 x 14 ROM font from ${TESS_CONSOLE_FONT}")

tess_library(platform_screen SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/bios_clock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cp437.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/key_script.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_backend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_input.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_render.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen_terminal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_display.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_keys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/video.cpp
  ${rom_font_source}
  LIBS platform_dos PkgConfig::NCURSESW PNG::PNG)

# A small program that shows cells and echoes keys and clicks: the terminal
# backend's test drives it through tmux.
tess_program(screen_demo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_demo.cpp LIBS platform_screen)

tess_tests(platform_screen_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/bios_clock_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cp437_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/graphics_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/key_script_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/rom_font_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_input_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_picture_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_settings_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen_terminal_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/terminal_keys_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/video_test.cpp
  LIBS platform_screen)
# The terminal test runs the demo program.
add_dependencies(platform_screen_tests screen_demo)
target_compile_definitions(platform_screen_tests PRIVATE SCREEN_DEMO_PATH="$<TARGET_FILE:screen_demo>")
