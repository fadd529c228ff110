/*
 * Reads a delta file front to back through the buffer in DeltaStream, which holds all the reading
 * state. Byte and block reads drain the buffer and refill it only when pos reaches fill. End of
 * file and read failure stick until the stream is reopened.
 */
#include "deltas/core/delta_file.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/le_bytes.h"

namespace deltas {

int OpenDeltaStream(std::string_view path, DeltaStream* s) {
  // The reset below would lose a handle still open.
  CloseDeltaStream(s);
  *s = DeltaStream{};
  return dos::open(path, dos::Access::Read, &s->file);
}

void CloseDeltaStream(DeltaStream* s) {
  if (s->file >= 0) dos::close(s->file);
  s->file = -1;
}

bool DeltaStreamOpen(const DeltaStream* s) { return s->file >= 0; }

namespace {

// Refills the buffer, keeping its last byte in front so that one byte can
// always be stepped back over.
bool refill(DeltaStream* s) {
  if (s->file < 0 || s->at_end || s->failed) return false;
  std::size_t keep = s->fill > 0 ? 1 : 0;
  if (keep) s->buffer[0] = s->buffer[s->fill - 1];
  std::size_t got = 0;
  if (dos::read(s->file, s->buffer + keep, DeltaStream::kBufferSize - keep, &got) != dos::kOk) {
    s->failed = true;
    return false;
  }
  // Needs the old fill: after a full first buffer base goes from 0 to 4095 and pos to 1, so the
  // next offset is 4096.
  s->base += static_cast<std::int64_t>(s->fill - keep);
  s->fill = keep + got;
  s->pos = keep;
  if (got == 0) {
    s->at_end = true;
    return false;
  }
  return true;
}

}  // namespace

// Leaves cut_short alone, since a file may end between items.
int ReadDeltaByte(DeltaStream* s) {
  if (s->pos >= s->fill && !refill(s)) return -1;
  return s->buffer[s->pos++];
}

std::size_t ReadDeltaBytes(DeltaStream* s, void* out, std::size_t n) {
  auto* dst = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < n) {
    if (s->pos >= s->fill && !refill(s)) break;
    std::size_t take = std::min(n - done, s->fill - s->pos);
    std::memcpy(dst + done, s->buffer + s->pos, take);
    s->pos += take;
    done += take;
  }
  if (done < n) s->cut_short = true;
  return done;
}

bool ReadDeltaI16(DeltaStream* s, std::int16_t* out) {
  std::uint8_t b[2];
  // A lone last byte is consumed even though the result is false.
  if (ReadDeltaBytes(s, b, 2) != 2) return false;
  *out = le::get_i16(b);
  return true;
}

bool ReadDeltaU8(DeltaStream* s, std::uint8_t* out) { return ReadDeltaBytes(s, out, 1) == 1; }

void UnreadDeltaByte(DeltaStream* s) {
  if (s->pos > 0) --s->pos;
}

// Still false right after the last byte is read; only the next, empty read sets at_end.
bool DeltaStreamDone(const DeltaStream* s) { return s->at_end || s->failed || s->file < 0; }

std::int64_t DeltaOffset(const DeltaStream* s) { return s->base + static_cast<std::int64_t>(s->pos); }

}  // namespace deltas
