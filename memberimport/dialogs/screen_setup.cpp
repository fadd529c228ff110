/*
 * Installs the importer's screen detection as the dialog library's hook, then runs it and lets the
 * graphics_mode it leaves decide whether font and mouse are readied.
 */
#include "memberimport/dialogs/screen_setup.h"

#include "dialogs/ega_glyph.h"
#include "dialogs/mouse.h"
#include "dialogs/screen_host.h"

namespace memberimport {

std::int16_t DetectScreen() { return dialogs::DetectScreenPc(); }

void InitScreenAndMouse() {
  dialogs::ScreenHost& host = dialogs::screen_host();
  host.DetectScreen = DetectScreen;
  host.have_mouse = 0;
  DetectScreen();
  if (host.graphics_mode == 1) {
    dialogs::EgaFontInit();
    host.have_mouse = static_cast<std::int16_t>(dialogs::MouseReset());
  }
}

}  // namespace memberimport
