// The communication settings record: the payload of the class-5100
// configuration record with kind 1006, empty name and part 0. The product
// creates it; deltas only changes these three zero-ended texts in place and
// leaves every other byte of the payload as it is.
//
//   payload offset  size  field
//       0            51   modem init string   (at most 50 characters)
//     110            41   network route code  (at most 40 characters)
//     151            21   connect message     (at most 20 characters)
#pragma once

#include <cstddef>
#include <cstdint>

#include "dblib/member/config_records.h"

namespace deltas::comm {

constexpr std::int16_t kClass = dblib::configrec::kConfigClass;
constexpr std::int16_t kIndex = dblib::configrec::kConfigClass;
constexpr std::int16_t kKind = 1006;
constexpr std::int16_t kPart = 0;
// The payload follows the configuration record's 44-byte header (key text,
// kind, name, part).
constexpr std::size_t kPayloadOff = dblib::configrec::kPayloadOff;

constexpr std::size_t kModemOff = 0;
constexpr std::size_t kModemSize = 51;
constexpr std::size_t kRouteOff = 110;
constexpr std::size_t kRouteSize = 41;
constexpr std::size_t kConnectOff = 151;
constexpr std::size_t kConnectSize = 21;

// Payload bytes the three fields reach to; a record shorter than the header
// and these is refused.
constexpr std::size_t kPayloadUsed = kConnectOff + kConnectSize;
static_assert(kModemOff + kModemSize <= kRouteOff);
static_assert(kRouteOff + kRouteSize == kConnectOff);
static_assert(kPayloadUsed == 172);
static_assert(kPayloadUsed <= dblib::configrec::kPayloadCap);

}  // namespace deltas::comm
