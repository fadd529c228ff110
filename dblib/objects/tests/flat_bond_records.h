// Stored records of the sample bond class 3090 for the flat-file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos/le_bytes.h"

namespace flatbond {

constexpr std::int16_t kBond = 3090;  // number i16 at 0 (index 1), name chars(40) at 2 (index 2)
constexpr std::uint16_t kBondLength = 64;

// The instance prefix (class, reserved) and the record.
inline std::string stored_bond(int number, const std::string& name) {
  std::string s(kBondLength + 4, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(s.data());
  le::put_i16(p, kBond);
  le::put_i16(p + 4, static_cast<std::int16_t>(number));
  std::memcpy(p + 6, name.data(), name.size());
  return s;
}

}  // namespace flatbond
