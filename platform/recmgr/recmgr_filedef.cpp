/*
 * Turns the bytes of a file definition into a FileDef, refusing what the service does not keep,
 * and measures or extends such bytes. The layout has no length field of its own: each segment's
 * flags say whether another follows, so the segments have to be walked to find where the key
 * definitions end and an optional collating sequence may begin. The parser makes that walk first,
 * for bounds, and then a second time to read and check the values.
 */
#include "platform/recmgr/recmgr_filedef.h"

#include <algorithm>
#include <cstring>

#include "platform/recmgr/recmgr.h"

namespace recmgr {
namespace {

// Keys of more than this many are refused; key numbers are one signed byte.
constexpr int kMaxKeys = 119;

// Decides both whether a type is kept and whether its length is possible: an integer of 3 bytes is
// refused, and so is any type not listed.
bool length_fits(std::uint8_t type, std::uint16_t length) {
  switch (type) {
    case kTypeString: return length >= 1 && length <= kKeyBufferSize;
    case kTypeInteger:
    case kTypeUnsigned: return length == 1 || length == 2 || length == 4 || length == 8;
    case kTypeFloat: return length == 4 || length == 8;
    case kTypeAutoIncrement: return length == 2 || length == 4;
    default: return false;
  }
}

// Walks the segment definitions; returns their count, or -1 when the
// buffer ends first.
int count_segments(const std::uint8_t* data, std::size_t length, int keys) {
  std::size_t at = filedef::kSize;
  int n = 0;
  for (int k = 0; k < keys; ++k) {
    for (;;) {
      // Checked before the flags are read. One key of two segments needs 16 + 2 * 16 = 48 bytes,
      // so a buffer of 47 gives -1.
      if (at + segdef::kSize > length) return -1;
      std::uint16_t flags = get_u16(data + at + segdef::kFlags);
      at += segdef::kSize;
      ++n;
      if (!(flags & segdef::kFlagSegmented)) break;
    }
  }
  return n;
}

}  // namespace

int file_def_segments(const std::uint8_t* data, std::size_t length) {
  if (length < filedef::kSize) return -1;
  return count_segments(data, length, get_u16(data + filedef::kKeyCount));
}

void append_collating(std::vector<std::uint8_t>* def, const char* name,
                      const std::array<std::uint8_t, 256>& table) {
  def->push_back(collating::kMarkerByte);
  std::uint8_t padded[collating::kTable - collating::kName] = {};
  // A name of 8 or more characters fills the field and leaves no NUL behind it; a longer one is
  // cut.
  std::memcpy(padded, name, std::min(std::strlen(name), sizeof padded));
  def->insert(def->end(), padded, padded + sizeof padded);
  def->insert(def->end(), table.begin(), table.end());
}

std::size_t file_def_length(const std::uint8_t* data, std::size_t length) {
  int n = file_def_segments(data, length);
  // 0 means the definitions do not fit the buffer. Otherwise three segments give 16 + 3 * 16 = 64
  // bytes, or 329 with a collating sequence.
  if (n < 0) return 0;
  std::size_t at = filedef::kSize + static_cast<std::size_t>(n) * segdef::kSize;
  if (at + collating::kSize <= length && data[at] == collating::kMarkerByte) at += collating::kSize;
  return at;
}

// Stops at the first failing check; *out then holds only what was read up to there and is complete
// only with status 0.
std::int16_t parse_file_def(const std::uint8_t* data, std::size_t length, FileDef* out) {
  *out = FileDef{};
  if (length < filedef::kSize) return kStatusDataBufferShort;
  out->record_length = get_u16(data + filedef::kRecordLength);
  out->page_size = get_u16(data + filedef::kPageSize);
  out->file_flags = get_u16(data + filedef::kFileFlags);
  out->variable = (out->file_flags & filedef::kFlagVariable) != 0;
  int keys = get_u16(data + filedef::kKeyCount);
  if (out->record_length == 0) return kStatusInvalidRecordLength;
  if (keys > kMaxKeys) return kStatusInvalidKeyCount;
  // Once this walk has succeeded, the loop below can read every segment without testing the
  // buffer's end again.
  int segments = count_segments(data, length, keys);
  if (segments < 0) return kStatusDataBufferShort;

  std::size_t at = filedef::kSize;
  bool wants_collating = false;
  for (int k = 0; k < keys; ++k) {
    KeyDef key;
    for (;;) {
      const std::uint8_t* s = data + at;
      at += segdef::kSize;
      KeySegment seg;
      seg.position = get_u16(s + segdef::kPosition);
      seg.length = get_u16(s + segdef::kLength);
      seg.flags = get_u16(s + segdef::kFlags);
      if (seg.flags & (segdef::kFlagNull | segdef::kFlagSupplemental | segdef::kFlagManual))
        return kStatusInvalidKeyType;
      // The type byte counts only with the extended flag, and then the binary flag is ignored.
      // Without it, binary means unsigned and anything else a string.
      if (seg.flags & segdef::kFlagExtended)
        seg.type = s[segdef::kType];
      else
        seg.type = (seg.flags & segdef::kFlagBinary) ? kTypeUnsigned : kTypeString;
      // Tested ahead of length_fits, which would also refuse 0 but with the status for a bad type.
      if (seg.length == 0) return kStatusInvalidKeyLength;
      if (!length_fits(seg.type, seg.length)) return kStatusInvalidKeyType;
      // Positions are 1-based, so the last byte is position + length - 1: in a record of 100, a
      // 4-byte segment may start at 97 but not at 98. The sum is made in int and cannot wrap at 16
      // bits.
      if (seg.position < 1 || seg.position + seg.length - 1 > out->record_length)
        return kStatusInvalidKeyPosition;
      // The collating flag on a segment that is not a string has no effect, so it does not demand
      // a table either.
      seg.collate = seg.type == kTypeString && (seg.flags & segdef::kFlagCollating);
      seg.descending = (seg.flags & segdef::kFlagDescending) != 0;
      wants_collating = wants_collating || seg.collate;
      if (key.segments.empty()) {
        key.duplicates = (seg.flags & segdef::kFlagDuplicates) != 0;
        key.modifiable = (seg.flags & segdef::kFlagModifiable) != 0;
      }
      key.length += seg.length;
      key.segments.push_back(seg);
      if (!(seg.flags & segdef::kFlagSegmented)) break;
    }
    // Segments that each fit can still be too long together: two strings of 50 make 100, more than
    // the 80-byte key buffer holds.
    if (key.length > kKeyBufferSize) return kStatusInvalidKeyLength;
    out->keys.push_back(std::move(key));
  }

  // The walk has left at just behind the last segment. A sequence found there is kept even when no
  // key asks for it, and a cut-off one counts as absent.
  if (at + collating::kSize <= length && data[at] == collating::kMarkerByte) {
    out->has_collating = true;
    for (int i = 0; i < 8; ++i) out->collating_name[i] = data[at + collating::kName + i];
    for (int i = 0; i < 256; ++i) out->collating_table[i] = data[at + collating::kTable + i];
  } else if (wants_collating) {
    return kStatusInvalidCollating;
  }
  return kStatusOk;
}

}  // namespace recmgr
