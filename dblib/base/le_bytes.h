// The library's stored layouts use the common little-endian accessors.
#pragma once

#include "platform/dos/le_bytes.h"

namespace dblib {

using le::get_i16;
using le::get_i32;
using le::get_u16;
using le::get_u32;
using le::put_i16;
using le::put_i32;
using le::put_u16;
using le::put_u32;

}  // namespace dblib
