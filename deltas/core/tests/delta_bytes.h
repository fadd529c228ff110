// Builds delta files byte by byte from their layout, for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace deltatest {

struct DeltaBytes {
  std::string bytes;
  // Where each item begins, and every length at which the file holds only
  // whole items (after an item, or after a whole patch command: mark()).
  std::vector<std::size_t> items;
  std::vector<std::size_t> whole = {0};

  // The file may end here: the last item (or command) is whole.
  DeltaBytes& mark() {
    whole.push_back(bytes.size());
    return *this;
  }
  bool whole_at(std::size_t n) const { return std::find(whole.begin(), whole.end(), n) != whole.end(); }
  // The item a file cut to n bytes ends inside (the last one begun before n).
  std::size_t item_before(std::size_t n) const {
    std::size_t at = 0;
    for (std::size_t i : items)
      if (i < n) at = i;
    return at;
  }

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
    return item('d').i16(cls).i16(index_id).i16(mode).mark();
  }
  DeltaBytes& add(const std::string& record) { return item('e').raw(record).mark(); }
  DeltaBytes& del() { return item('f').mark(); }
  DeltaBytes& update() { return item('g').mark(); }
  DeltaBytes& del_key(const std::string& key) { return item('j').text(key, 64).mark(); }
  DeltaBytes& upd_key(const std::string& key) { return item('k').text(key, 64).mark(); }

 private:
  DeltaBytes& item(int code) {
    items.push_back(bytes.size());
    return byte(code);
  }
};

// A record of n zero bytes with texts placed at offsets.
inline std::string record_with(std::size_t n,
                               std::initializer_list<std::pair<std::size_t, std::string>> texts) {
  std::string r(n, '\0');
  for (const auto& [off, t] : texts) r.replace(off, t.size(), t);
  return r;
}

}  // namespace deltatest
