// The EGA/VGA 640 x 350 16-colour graphics screen and the graphics library
// that DOS programs draw it with: set and query the video mode and the video
// configuration, colour, write mode, current position, lines, rectangles,
// fill mask, image size, get image and put image. The framebuffer holds one
// colour index (0-15) per pixel. The graphics controller is not emulated by
// its ports: paint_glyph does what painting one character through it does
// to the pixels.
//
// Everything is clipped to the screen: pixels outside 0..639 x 0..349 are
// neither written nor read (reads give 0).
#pragma once

#include <cstdint>

namespace gfx {

constexpr int kWidth = 640;
constexpr int kHeight = 350;

// Video configuration as the graphics library reports it.
constexpr int kAdapterMda = 0x01;
constexpr int kAdapterCga = 0x02;
constexpr int kAdapterEga = 0x04;
constexpr int kAdapterVga = 0x10;
constexpr int kAdapterHercules = 0x20;
constexpr int kMonitorMono = 0x01;
constexpr int kMonitorColour = 0x02;
constexpr int kMonitorEnhancedColour = 0x04;
constexpr int kMonitorAnalogMono = 0x08;
constexpr int kMonitorAnalogColour = 0x10;

struct VideoConfig {
  int x_pixels = 0, y_pixels = 0;  // 0 in text modes
  int text_columns = 80, text_rows = 25;
  int colours = 16;
  int mode = 3;  // the BIOS mode now set
  int adapter = kAdapterVga;
  int monitor = kMonitorAnalogColour;
};
VideoConfig get_video_config();

// Sets a BIOS mode (video.h); kDefaultMode goes back to the mode the program
// started in. Returns nonzero on success, 0 when the adapter lacks the mode.
constexpr int kDefaultMode = -1;
int set_video_mode(int mode);

// Colour index (0-15) of lines, rectangles and glyph-free drawing.
void set_color(int colour);
int get_color();

// How drawn pixels combine with the framebuffer; also the actions of
// put_image.
enum class WriteMode { Pset, Preset, And, Or, Xor };
void set_write_mode(WriteMode mode);
WriteMode get_write_mode();

// Current position, used and moved by line_to.
void move_to(int x, int y);
void line_to(int x, int y);  // both ends drawn; the position becomes (x, y)
void current_position(int* x, int* y);

// Fill mask of filled rectangles: 8 rows of 8 bits, bit 7 leftmost; pixel
// (x, y) is drawn when bit (7 - x % 8) of row y % 8 is set and left alone
// otherwise. nullptr (the initial state) fills solid.
void set_fill_mask(const std::uint8_t* mask8);
// Copies the mask into mask8 and returns true, or returns false when solid.
bool get_fill_mask(std::uint8_t* mask8);

enum class Fill { Border, Interior };
// Corners in either order, both included. Border: the outline in the colour
// and write mode; Interior: every pixel of the rectangle through the fill
// mask.
void rectangle(Fill fill, int x1, int y1, int x2, int y2);

// Images: a 4-byte header (width, height as little-endian words) and then,
// per row, 4 planes of (width + 7) / 8 bytes. image_size gives the bytes
// that an image of the rectangle (corners included, either order) needs.
std::int32_t image_size(int x1, int y1, int x2, int y2);
// Pixels outside the screen are stored as 0.
void get_image(int x1, int y1, int x2, int y2, std::uint8_t* image);
// Puts the image with its top-left at (x, y), combining as `action` says.
void put_image(int x, int y, const std::uint8_t* image, WriteMode action);

// Display memory past the second page (segment AF00h, offset 0): a spare
// area of kSpareAreaBytes that programs use as an image buffer.
constexpr int kSpareAreaBytes = 4096;
std::uint8_t* spare_area();

// One 8 x 14 character painted as the graphics controller does in write
// mode 0 with set/reset: the pixels of the 14 rows whose bits are set in
// `rows` (bit 7 leftmost) take the colour, the others keep theirs. Pixel
// column px is rounded down to a multiple of 8 (the controller addresses
// bytes); rows outside the screen are skipped.
void paint_glyph(int px, int py, const std::uint8_t* rows, int colour);

// One pixel's colour index; 0 outside the screen.
int get_pixel(int x, int y);
void set_pixel(int x, int y, int colour);  // through the write mode
// The whole framebuffer, kWidth * kHeight colour indexes, row after row.
const std::uint8_t* framebuffer();

// The 16 colours of the default palette as 0xRRGGBB.
std::uint32_t palette_rgb(int colour);

}  // namespace gfx
