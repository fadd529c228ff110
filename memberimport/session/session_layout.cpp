/*
 * Maps each (group, id) pair of an older session to a fixed place in one flat byte image, and
 * reads or writes values there. The run table is expanded during compilation into a
 * two-dimensional table of offsets and sizes, and static assertions tie that table to the
 * constants in the header. At run time each typed accessor goes through one bounds check, which
 * turns pair, width and index into a byte offset or -1. The table is constant, so the only state
 * that changes is the image.
 */
#include "memberimport/session/session_layout.h"

#include "platform/dos/le_bytes.h"

namespace memberimport {

namespace {

// One run of ids of a group that share a field size.
struct IdRun {
  // Both ends are inclusive: {1, 4, 8, 4} gives group 1 five fields of 4 bytes, ids 4 to 8.
  int group, first, last, size;
};

// The layout table as the older version wrote its sessions. Group 14 and
// the groups above 15 have no fields.
constexpr IdRun kRuns[] = {
    {1, 1, 1, 2},      {1, 2, 2, 80},     {1, 4, 8, 4},      {1, 10, 12, 2},    {2, 1, 7, 2},
    {2, 8, 14, 4},     {2, 15, 15, 8},    {2, 16, 18, 4},    {2, 19, 19, 32},   {2, 20, 21, 24},
    {2, 22, 24, 4},    {3, 1, 1, 180},    {3, 2, 2, 2},      {3, 3, 5, 12},     {3, 6, 7, 24},
    {3, 8, 8, 48},     {3, 9, 18, 24},    {3, 19, 19, 12},   {4, 1, 1, 2},      {4, 2, 2, 12},
    {4, 3, 4, 6},      {4, 5, 19, 12},    {4, 20, 20, 24},   {5, 1, 1, 100},    {5, 2, 2, 2},
    {5, 3, 5, 10},     {5, 6, 12, 20},    {5, 13, 13, 40},   {5, 14, 14, 10},   {5, 15, 15, 20},
    {6, 2, 3, 480},    {6, 5, 5, 32},     {6, 6, 6, 40},     {6, 7, 10, 2},     {6, 12, 12, 480},
    {6, 18, 21, 256},  {6, 22, 26, 64},   {6, 29, 30, 600},  {6, 31, 31, 4},    {7, 1, 1, 100},
    {7, 2, 2, 120},    {7, 3, 4, 20},     {7, 7, 11, 16},    {7, 12, 84, 4},    {7, 85, 88, 24},
    {7, 89, 92, 4},    {7, 93, 93, 160},  {7, 94, 94, 4960}, {7, 95, 96, 4},    {8, 1, 2, 30},
    {8, 3, 3, 3},      {8, 4, 5, 30},     {8, 6, 9, 6},      {8, 10, 10, 2},    {8, 11, 14, 4},
    {9, 1, 52, 4},     {10, 1, 1, 14},    {10, 2, 2, 12},    {10, 3, 3, 24},    {10, 14, 14, 40},
    {11, 1, 4, 60},    {11, 5, 5, 4},     {11, 6, 12, 60},   {12, 47, 47, 2},   {12, 48, 48, 200},
    {12, 49, 50, 20},  {12, 51, 54, 40},  {12, 55, 58, 20},  {12, 59, 59, 40},  {12, 61, 61, 40},
    {12, 62, 62, 144}, {12, 63, 63, 120}, {12, 64, 64, 44},  {13, 3, 5, 2},     {13, 6, 6, 4},
    {13, 7, 7, 30},    {13, 8, 8, 6},     {13, 9, 9, 120},   {13, 10, 14, 200}, {15, 1, 1, 308},
    {15, 2, 2, 960},   {15, 3, 4, 2},     {15, 5, 5, 80},    {15, 6, 6, 9},
};

// The second pair of each shared field and the pair whose field it uses.
struct SharedPair {
  int group, id, owner_group, owner_id;
};
// Both pairs of an entry must also be listed in kRuns: the owner supplies the place, and the
// sharing pair still counts in the id and byte totals.
constexpr SharedPair kShared[] = {{15, 4, 1, 1}, {13, 4, 13, 3}};

using Table = std::array<std::array<SessionFieldPlace, kSessionMaxId + 1>, kSessionMaxGroup + 1>;

constexpr bool IsShared(int group, int id) {
  for (const SharedPair& s : kShared)
    if (s.group == group && s.id == id) return true;
  return false;
}

// Fields in table order, one after the other; a shared pair takes its
// owner's place.
constexpr Table BuildTable() {
  // Zero-initialised, so a pair that no run lists keeps size 0, the mark of a pair without a
  // field.
  Table t{};
  int offset = 0;
  for (const IdRun& r : kRuns)
    for (int id = r.first; id <= r.last; ++id) {
      // Skipped before the offset advances, so a shared pair takes up no bytes of its own: (15,5)
      // starts right after (15,3).
      if (IsShared(r.group, id)) continue;
      t[r.group][id] = {offset, r.size};
      // The order of kRuns therefore fixes every offset: (1,1) lies at 0, (1,2) at 2, (1,4) at 82
      // and (1,5) at 86.
      offset += r.size;
    }
  for (const SharedPair& s : kShared) t[s.group][s.id] = t[s.owner_group][s.owner_id];
  return t;
}

constexpr Table kTable = BuildTable();

constexpr int CountIds() {
  int n = 0;
  for (const IdRun& r : kRuns) n += r.last - r.first + 1;
  return n;
}
// Group 0 sums all groups. Shared pairs count here with their own size, so the total is 15864,
// while the image needs 4 bytes less.
constexpr int BytesPerId(int group) {
  int n = 0;
  for (const IdRun& r : kRuns)
    if (group == 0 || r.group == group) n += (r.last - r.first + 1) * r.size;
  return n;
}
constexpr int ImageEnd() {
  int end = 0;
  for (const auto& g : kTable)
    for (const SessionFieldPlace& f : g)
      if (f.offset + f.size > end) end = f.offset + f.size;
  return end;
}

static_assert(CountIds() == kSessionListedIds);
static_assert(BytesPerId(0) == kSessionBytesPerId);
static_assert(ImageEnd() == kSessionImageBytes);
// Sums per group catch two wrong sizes that would cancel out in the overall total.
static_assert(BytesPerId(1) == 108 && BytesPerId(2) == 154 && BytesPerId(3) == 566 && BytesPerId(4) == 230);
static_assert(BytesPerId(5) == 342 && BytesPerId(6) == 4068 && BytesPerId(7) == 5872 && BytesPerId(8) == 165);
static_assert(BytesPerId(9) == 208 && BytesPerId(10) == 90 && BytesPerId(11) == 664 && BytesPerId(12) == 870);
static_assert(BytesPerId(13) == 1166 && BytesPerId(14) == 0 && BytesPerId(15) == 1361);
static_assert(kTable[15][5].size == kSessionNameSize && kTable[15][6].size == kSessionPasswordSize);
static_assert(kTable[15][1].size == kEmbeddedDirectorySize);
static_assert(kTable[7][94].size == 4960 && kTable[12][62].size == 144);
static_assert(kTable[15][4].offset == kTable[1][1].offset && kTable[13][4].offset == kTable[13][3].offset);

// The place of `width` bytes of element `index`, or -1 outside the field.
int ElementOffset(int group, int id, int width, int index) {
  const SessionFieldPlace f = OldSessionFieldPlace(group, id);
  // The size test comes first so that the subtraction cannot go negative, and dividing avoids an
  // overflow in index * width. With 144 bytes and width 4 the last index is (144 - 4) / 4 = 35.
  // The width must be positive.
  if (f.size < width || index < 0 || index > (f.size - width) / width) return -1;
  return f.offset + index * width;
}

}  // namespace

OldSessionImage& TheSessionImage() {
  static OldSessionImage image;
  return image;
}

SessionFieldPlace OldSessionFieldPlace(int group, int id) {
  // Both maxima are valid indexes, as the table has one more entry than each.
  if (group < 0 || group > kSessionMaxGroup || id < 0 || id > kSessionMaxId) return {};
  return kTable[group][id];
}

SessionField OldSessionLayout(OldSessionImage& image, int group, int id) {
  const SessionFieldPlace f = OldSessionFieldPlace(group, id);
  // Size decides, not offset, because offset 0 is the real place of (1,1).
  if (f.size == 0) return {};
  return {image.bytes.data() + f.offset, f.size};
}

float SessionF32(const OldSessionImage& image, int group, int id, int index) {
  const int at = ElementOffset(group, id, 4, index);
  return at < 0 ? 0.0f : le::get_f32(image.bytes.data() + at);
}

std::int16_t SessionI16(const OldSessionImage& image, int group, int id, int index) {
  const int at = ElementOffset(group, id, 2, index);
  return at < 0 ? std::int16_t{0} : le::get_i16(image.bytes.data() + at);
}

std::int32_t SessionI32(const OldSessionImage& image, int group, int id, int index) {
  const int at = ElementOffset(group, id, 4, index);
  return at < 0 ? 0 : le::get_i32(image.bytes.data() + at);
}

std::array<std::uint8_t, 4> SessionBytes4(const OldSessionImage& image, int group, int id, int index) {
  std::array<std::uint8_t, 4> out{};
  const int at = ElementOffset(group, id, 4, index);
  if (at >= 0)
    for (int i = 0; i < 4; ++i)
      out[static_cast<std::size_t>(i)] = image.bytes[static_cast<std::size_t>(at + i)];
  return out;
}

bool SetSessionF32(OldSessionImage& image, int group, int id, int index, float value) {
  const int at = ElementOffset(group, id, 4, index);
  if (at < 0) return false;
  le::put_f32(image.bytes.data() + at, value);
  return true;
}

std::string SessionText(const OldSessionImage& image, int group, int id, int text_size, int index) {
  // Must precede the bounds check, which would divide by zero for a pair without a field.
  if (text_size <= 0) return {};
  const int at = ElementOffset(group, id, text_size, index);
  if (at < 0) return {};
  std::string text;
  for (int i = 0; i < text_size; ++i) {
    const std::uint8_t c = image.bytes[static_cast<std::size_t>(at + i)];
    // A text that fills its whole width has no NUL; the loop bound then ends it.
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

}  // namespace memberimport
