// The support telephone line that deltas' memory and buffer boxes end with.
#pragma once

namespace deltas {

inline constexpr const char* kSupportLine = "Technical Support (800) 555-0142, Mon-Fri 9am-6pm Eastern";

}  // namespace deltas
