/*
 * Keeps the one ScreenHost record and fills in its segment and graphics flag. DetectScreen goes
 * through the pointer installed in that record, and ScreenIsGraphics later reads the segment that
 * detection stored.
 */
#include "dialogs/screen_host.h"

#include "platform/screen/graphics.h"
#include "platform/screen/video.h"

namespace dialogs {

namespace {
ScreenHost host;
}

ScreenHost& screen_host() { return host; }

void reset_screen_host() { host = ScreenHost{}; }

std::int16_t DetectScreen() {
  if (!host.DetectScreen) return 1;
  return host.DetectScreen();
}

std::int16_t DetectScreenPc() {
  // Cleared first because the monochrome and colour text paths below leave it alone.
  host.graphics_mode = 0;
  const gfx::VideoConfig cfg = gfx::get_video_config();
  if (cfg.adapter == gfx::kAdapterMda || cfg.adapter == gfx::kAdapterHercules) {
    host.screen_seg = video::kSegMono;
    return 0;
  }
  if (cfg.mode == video::kModeColourText80) {
    host.screen_seg = video::kSegColour;
  } else {
    host.graphics_mode = 1;
    host.screen_seg = video::kSegGraphicsCells;
  }
  if (cfg.monitor == gfx::kMonitorMono || cfg.monitor == gfx::kMonitorAnalogMono) return 0;
  return 1;
}

bool ScreenIsGraphics() { return host.screen_seg < video::kSegMono; }

}  // namespace dialogs
