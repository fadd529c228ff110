// Builds delta files byte by byte from their layout, for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace deltatest {

struct DeltaBytes {
  std::string bytes;

  DeltaBytes& byte(int b) {
    bytes.push_back(static_cast<char>(b & 0xFF));
    return *this;
  }
  DeltaBytes& i16(int v) {
    byte(v & 0xFF);
    return byte((v >> 8) & 0xFF);
  }
  DeltaBytes& i32(std::int32_t v) {
    i16(v & 0xFFFF);
    return i16((v >> 16) & 0xFFFF);
  }
  DeltaBytes& f32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return i32(static_cast<std::int32_t>(u));
  }
  DeltaBytes& raw(const std::string& s) {
    bytes += s;
    return *this;
  }
  // A text padded with zeros to n bytes.
  DeltaBytes& text(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, n);
    t.resize(n, '\0');
    return raw(t);
  }
  DeltaBytes& select(int cls, int index_id = -1, int mode = 0) {
    return byte('d').i16(cls).i16(index_id).i16(mode);
  }
  DeltaBytes& add(const std::string& record) { return byte('e').raw(record); }
  DeltaBytes& del() { return byte('f'); }
  DeltaBytes& update() { return byte('g'); }
  DeltaBytes& del_key(const std::string& key) { return byte('j').text(key, 64); }
  DeltaBytes& upd_key(const std::string& key) { return byte('k').text(key, 64); }
};

// A record of n zero bytes with texts placed at offsets.
inline std::string record_with(std::size_t n,
                               std::initializer_list<std::pair<std::size_t, std::string>> texts) {
  std::string r(n, '\0');
  for (const auto& [off, t] : texts) r.replace(off, t.size(), t);
  return r;
}

}  // namespace deltatest
