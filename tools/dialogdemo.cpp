// dialogdemo: runs the sample dialog on the screen the settings choose (a
// terminal, or headless from the key script named by TESS_KEYS) and prints
// the outcome. Exit code 0 for OK, 1 for Cancel or when input ran out.
#include <cstdio>

#include "dialogs/ega_glyph.h"
#include "dialogs/mouse.h"
#include "dialogs/sample_dialog.h"
#include "dialogs/screen_host.h"
#include "platform/screen/screen_backend.h"

int main() {
  using namespace dialogs;
  screen::start();
  screen::set_input_exhausted(1);
  ScreenHost& host = screen_host();
  host.DetectScreen = DetectScreenPc;
  host.have_mouse = 0;
  DetectScreen();
  if (host.graphics_mode) {
    EgaFontInit();
    host.have_mouse = static_cast<std::int16_t>(MouseReset());
  }
  static SampleDialog d;
  SampleDialogOpen(&d);
  const int r = SampleDialogRun(&d);
  // Give the terminal back before printing; a headless run keeps its
  // screen for the picture taken at exit.
  if (screen::backend() == screen::Backend::Terminal) screen::stop();
  if (r == kSampleOk) {
    std::printf("OK: %s, note \"%s\"\n", SampleDialogChoice(&d), d.note);
    return 0;
  }
  std::printf("Cancel\n");
  return 1;
}
