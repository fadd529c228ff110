// The older session's plans turned into the member's plan records: first a
// retirement-income plan (when the session has one), stored as plan number
// 2 and not entered in the index, then every plan of the older version's
// three plan lists (kinds 9, 8 and 12; at most 6, 3 and 5), each under the
// next plan number of the index.
#pragma once

#include <cstdint>

#include "memberimport/convert/setup_store.h"
#include "memberimport/session/session_layout.h"

namespace memberimport {

// Array sizes of the three plan lists of the image.
constexpr int kMaxKind9Plans = 6;
constexpr int kMaxKind8Plans = 3;
constexpr int kMaxKind12Plans = 5;

// Converts the plans: 0; 7 when the "Currents" pool cannot give the plan
// work record or the index; 6 when a plan or the index cannot be written
// (the plans after a failed one are not converted; the index, listing the
// plans stored, is still saved). Multiplies the floats (1,4) and (1,7) of
// the image by 0.01 in place first (everything after uses the products).
// A plan count above its list's size is cut to that size (noted in the
// log). Failed part reads are only reported (ProcessError).
std::int16_t ConvertPlans(OldSessionImage& image, const SetupRecordStore& store);

}  // namespace memberimport
