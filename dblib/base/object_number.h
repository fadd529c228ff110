// Objects are named by 32-bit numbers from 0 upwards; -1 names none.
#pragma once

#include <cstdint>

namespace dblib {

using ObjectNumber = std::int32_t;
inline constexpr ObjectNumber kNoObject = -1;

}  // namespace dblib
