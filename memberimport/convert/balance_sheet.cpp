/*
 * Builds the balance sheet in a temporary pool block and stores it slice by slice.
 * ConvertBalanceSheet is the entry: it allocates and locks the block, has BuildBalanceSheet fill
 * it, passes it to WriteBalanceSheet and frees it whether or not the writes succeed. The layout
 * lives in the tables and offset constants below, and PutValue is the one path by which numbers
 * get from the session image into the block. Filling must finish before writing starts, since the
 * six parts are plain byte ranges of the finished block.
 */
#include "memberimport/convert/balance_sheet.h"

#include <cstring>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_guards.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/general_alloc.h"
#include "memberimport/convert/work_text.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/le_bytes.h"

namespace memberimport {
namespace {

constexpr int kGroup = 7;

// How a 4-byte source reaches the block.
enum class Take { Bytes, Percent };

// Ties one 4-byte place in the block to its source, element `element` of item `id` in group 7. A
// source may appear twice: item 50 fills both 36 and 40.
struct ValueField {
  int offset;
  int id;
  int element;
  Take take;
};

// The single values of the block (the lists follow in BuildBalanceSheet).
constexpr ValueField kValues[] = {
    {28, 49, 0, Take::Bytes},    {32, 95, 0, Take::Percent},  {36, 50, 0, Take::Bytes},
    {40, 50, 0, Take::Bytes},    {70, 51, 0, Take::Bytes},    {74, 51, 0, Take::Bytes},
    {104, 52, 0, Take::Bytes},   {108, 52, 0, Take::Bytes},   {138, 53, 0, Take::Bytes},
    {142, 96, 0, Take::Percent}, {146, 54, 0, Take::Bytes},   {150, 54, 0, Take::Bytes},
    {248, 59, 0, Take::Bytes},   {252, 55, 0, Take::Bytes},   {256, 56, 0, Take::Bytes},
    {260, 57, 0, Take::Bytes},   {308, 45, 0, Take::Bytes},   {312, 42, 0, Take::Bytes},
    {316, 43, 0, Take::Bytes},   {320, 47, 0, Take::Bytes},   {324, 48, 0, Take::Bytes},
    {328, 44, 0, Take::Bytes},   {384, 83, 0, Take::Bytes},   {388, 84, 0, Take::Percent},
    {408, 77, 0, Take::Bytes},   {412, 78, 0, Take::Percent}, {416, 79, 0, Take::Bytes},
    {420, 80, 0, Take::Percent}, {492, 18, 0, Take::Bytes},   {496, 19, 0, Take::Percent},
    {500, 12, 0, Take::Bytes},   {504, 13, 0, Take::Percent}, {508, 14, 0, Take::Bytes},
    {512, 15, 0, Take::Percent}, {516, 16, 0, Take::Bytes},   {520, 17, 0, Take::Percent},
    {972, 27, 0, Take::Bytes},   {976, 27, 0, Take::Bytes},   {1174, 34, 0, Take::Bytes},
    {1178, 34, 0, Take::Bytes},  {1600, 28, 0, Take::Bytes},  {1604, 28, 0, Take::Bytes},
};

struct FixedText {
  int offset;
  const char* text;
};
constexpr FixedText kFixedTexts[] = {
    {264, "Savings"},          {286, "Money Market Funds"},
    {2444, "Education Loans"}, {2466, "Installment Loans"},
    {2488, "Personal Loans"},  {2510, "Life Insurance Loans"},
    {2532, "Margin Balance"},  {2554, "Back Taxes Owed"},
};

// Holdings: five amounts and rates at 592 in steps of 8, names at 632.
constexpr int kHoldingCount = 5;
constexpr int kHoldingValues = 592;
// Five pairs of 8 bytes from 592 end at 632, where the names start; five names of 22 bytes end at
// 742, where the next list starts.
constexpr int kHoldingNames = 632;
// The list of six entries of four values at 742 in steps of 16, its names
// beside the last five at 816 + 22k.
constexpr int kListEntries = 6;
constexpr int kListValues = 742;
// This is the place an entry 0 name would have, and it lies inside the values, which run to 838.
// The first name really written is that of entry 1, at 838.
constexpr int kListNames = 816;
// Names of (7,1) and (7,2): 20-byte texts.
constexpr int kImageNameSize = 20;
// Liabilities: seven, each stored twice, from 2138 in steps of 34.
constexpr int kLiabilityStart = 2138;
constexpr int kLiabilityStep = 34;
constexpr int kLiabilityIds[] = {41, 35, 36, 37, 38, 39, 40};

// The last name must end where part 9 ends, at 948.
static_assert(kListNames + 22 * kListEntries == 948);
static_assert(kLiabilityStart + kLiabilityStep * 6 + 8 <=
              kBalanceSheetParts[5].start + kBalanceSheetParts[5].length);

// Bytes copies the four bytes uninterpreted, so amounts and dates stay bit for bit the same;
// Percent goes through a float, so 8.5 is stored as 0.085.
void PutValue(std::uint8_t* block, int offset, const OldSessionImage& image, int id, int element, Take take) {
  if (take == Take::Bytes) {
    const auto bytes = SessionBytes4(image, kGroup, id, element);
    std::memcpy(block + offset, bytes.data(), bytes.size());
  } else {
    le::put_f32(block + offset, PercentToFraction(SessionF32(image, kGroup, id, element)));
  }
}

}  // namespace

void BuildBalanceSheet(const OldSessionImage& image, std::uint8_t* block) {
  // Clearing comes first because the fills leave gaps, and those gaps are stored too.
  std::memset(block, 0, kBalanceSheetSize);
  for (const ValueField& v : kValues) PutValue(block, v.offset, image, v.id, v.element, v.take);
  for (const FixedText& t : kFixedTexts) PutWorkText(block + t.offset, kBalanceTextSize, t.text);
  for (int i = 0; i < kHoldingCount; ++i) {
    PutValue(block, kHoldingValues + 8 * i, image, 3, i, Take::Bytes);
    PutValue(block, kHoldingValues + 8 * i + 4, image, 4, i, Take::Percent);
    PutWorkText(block + kHoldingNames + kBalanceTextSize * i, kBalanceTextSize,
                SessionText(image, kGroup, 1, kImageNameSize, i));
  }
  // Entry 0 of the list takes the sixth elements; entry k the (k-1)-th.
  for (int k = 0; k < kListEntries; ++k) {
    // For k = 3 this gives element 2, with values at 790 and the name at 882.
    const int element = k == 0 ? kListEntries - 1 : k - 1;
    const int at = kListValues + 16 * k;
    PutValue(block, at, image, 85, element, Take::Bytes);
    PutValue(block, at + 4, image, 88, element, Take::Percent);
    // The block order is 85, 88, 86, 87, not the order of the ids.
    PutValue(block, at + 8, image, 86, element, Take::Percent);
    PutValue(block, at + 12, image, 87, element, Take::Bytes);
    // A name for entry 0 would overwrite values of entries 4 and 5.
    if (k > 0)
      PutWorkText(block + kListNames + kBalanceTextSize * k, kBalanceTextSize,
                  SessionText(image, kGroup, 2, kImageNameSize, k - 1));
  }
  // The bound must match kLiabilityIds. For j = 1, item 35 goes to both 2172 and 2176.
  for (int j = 0; j < 7; ++j) {
    const int at = kLiabilityStart + kLiabilityStep * j;
    PutValue(block, at, image, kLiabilityIds[j], 0, Take::Bytes);
    PutValue(block, at + 4, image, kLiabilityIds[j], 0, Take::Bytes);
  }
}

// Stops at the first failure and does not take back parts already written, so a false result can
// leave a mix of new and earlier parts.
bool WriteBalanceSheet(const SetupRecordStore& store, const std::uint8_t* block) {
  for (const BalanceSheetPart& p : kBalanceSheetParts) {
    if (!store.write(kBalanceSheetKind, "", p.part, block + p.start, static_cast<std::uint16_t>(p.length))) {
      dblib::DebugMessage("Balance sheet part %d cannot be written\n", p.part);
      return false;
    }
  }
  return true;
}

std::int16_t ConvertBalanceSheet(const OldSessionImage& image, const SetupRecordStore& store) {
  dblib::Chunk* pool = dblib::OpenCurrents();
  if (!pool) return kImportNoMemory;
  if (!dblib::alloc_chunk_units(pool, kBalanceSheetWorkId, kBalanceSheetSize)) return kImportNoMemory;
  dblib::ChunkLock block(pool, kBalanceSheetWorkId);
  if (!block) {
    // The chunk exists by now although it could not be locked, so this exit has to free it.
    dblib::free_chunk_unless_schema(pool, kBalanceSheetWorkId);
    return kImportNoMemory;
  }
  BuildBalanceSheet(image, block.get());
  const bool written = WriteBalanceSheet(store, block.get());
  // The lock is released by hand because its destructor would run only after the chunk had been
  // freed. The block pointer must not be used from here on.
  block.reset();
  dblib::free_chunk_unless_schema(pool, kBalanceSheetWorkId);
  return written ? kImportDone : kImportWriteFailed;
}

}  // namespace memberimport
