// Session files for tests, written from the record layout: each record a
// little-endian header (group, id, size) and its data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memberimport/session/session_records.h"
#include "platform/dos/le_bytes.h"

namespace memberimport_test {

struct SessionFileBuilder {
  std::string bytes;

  // A header that announces `size` data bytes, and `data` (which may be
  // shorter, for a file cut inside the record).
  SessionFileBuilder& Header(int group, int id, int size, std::string_view data = {}) {
    std::uint8_t h[memberimport::kRecordHeaderSize];
    le::put_i16(h + memberimport::kRecordGroupOffset, static_cast<std::int16_t>(group));
    le::put_i16(h + memberimport::kRecordIdOffset, static_cast<std::int16_t>(id));
    le::put_u16(h + memberimport::kRecordSizeOffset, static_cast<std::uint16_t>(size));
    bytes.append(reinterpret_cast<const char*>(h), sizeof h);
    bytes.append(data);
    return *this;
  }
  // A whole record.
  SessionFileBuilder& Record(int group, int id, std::string_view data) {
    return Header(group, id, static_cast<int>(data.size()), data);
  }
  // A record of `size` bytes of one value.
  SessionFileBuilder& Filled(int group, int id, int size, char value) {
    return Record(group, id, std::string(static_cast<std::size_t>(size), value));
  }
  // A text record of `size` bytes, NUL-padded.
  SessionFileBuilder& Text(int group, int id, int size, std::string_view text) {
    std::string data(text.substr(0, static_cast<std::size_t>(size)));
    data.resize(static_cast<std::size_t>(size), '\0');
    return Record(group, id, data);
  }
  SessionFileBuilder& F32(int group, int id, float value) {
    std::uint8_t b[4];
    le::put_f32(b, value);
    return Record(group, id, std::string_view(reinterpret_cast<const char*>(b), 4));
  }
  SessionFileBuilder& Raw(std::string_view data) {
    bytes.append(data);
    return *this;
  }
};

}  // namespace memberimport_test
