// Small helpers the balance-sheet and plan conversions share: texts put
// into fixed NUL-filled fields, and the per-cent conversions of the older
// version's rates.
#pragma once

#include <cstdint>
#include <string_view>

namespace memberimport {

// Copies at most size - 1 characters of the text (up to its first NUL)
// into the field and fills the rest of the field with NULs.
void PutWorkText(std::uint8_t* field, int size, std::string_view text);

// A rate kept in per cent as a fraction, as the stored records expect: the
// float times the double constant 0.01, stored as a float.
float PercentToFraction(float value);
// The other way: the float times the double constant 100.0, as a float.
float FractionToPercent(float value);

}  // namespace memberimport
