// The older version's session as one in-memory record, and the layout table
// that gives each (group, id) of a session file its field in it.
//
// A session file (session_records.h) is a sequence of tagged records; every
// (group, id) that the older version wrote has a field of a fixed size in
// the OldSessionImage. The field holds the record's data bytes unchanged:
// numbers little-endian, texts NUL-padded character arrays, floats IEEE
// single precision. Two pairs share one field each, (1,1) with (15,4) and
// (13,3) with (13,4); whichever is loaded last wins.
//
// The readers (budget, balance sheet, plans, session choice, extraction)
// use the field accessors below, which never read or write beyond a field:
// an element or text outside its field reads as zero / empty and is not
// written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace memberimport {

// Sizes of the image, per id listed in the table and per field (the two
// shared pairs hold one field each).
constexpr int kSessionListedIds = 320;
constexpr int kSessionBytesPerId = 15864;
constexpr int kSessionImageBytes = 15860;
// Highest group and id the table lists.
constexpr int kSessionMaxGroup = 15;
constexpr int kSessionMaxId = 96;

// Fields that the system reads by name.
constexpr int kSessionNameSize = 80;         // (15,5) session name
constexpr int kSessionPasswordSize = 9;      // (15,6) session password
constexpr int kEmbeddedDirectorySize = 308;  // (15,1) 14 entries of 22 bytes

struct OldSessionImage {
  // All zeros until a session is loaded into it.
  std::array<std::uint8_t, kSessionImageBytes> bytes{};
};

// The program's one image (all zeros when the program starts).
OldSessionImage& TheSessionImage();

// A pair's field: its place in the image and its size; size 0 and no place
// for a pair that the table does not list.
struct SessionFieldPlace {
  int offset = 0;
  int size = 0;
};
SessionFieldPlace OldSessionFieldPlace(int group, int id);

// The pair's field in the image, or null and size 0 for a pair without one.
struct SessionField {
  std::uint8_t* data = nullptr;
  int size = 0;
};
SessionField OldSessionLayout(OldSessionImage& image, int group, int id);

// Element `index` of a field read as a little-endian value of its width;
// 0 when the element does not lie wholly inside the field.
float SessionF32(const OldSessionImage& image, int group, int id, int index = 0);
std::int16_t SessionI16(const OldSessionImage& image, int group, int id, int index = 0);
std::int32_t SessionI32(const OldSessionImage& image, int group, int id, int index = 0);
// The 4 bytes of element `index`, as they stand (zeros outside the field).
std::array<std::uint8_t, 4> SessionBytes4(const OldSessionImage& image, int group, int id, int index = 0);
// Writes a float element in place; false (nothing written) outside the field.
bool SetSessionF32(OldSessionImage& image, int group, int id, int index, float value);

// Text `index` of a field made of texts of `text_size` bytes each: the
// characters up to the first NUL, at most text_size of them; empty when the
// text does not lie wholly inside the field. A field that is one text has
// text_size = its size and index 0.
std::string SessionText(const OldSessionImage& image, int group, int id, int text_size, int index = 0);

}  // namespace memberimport
