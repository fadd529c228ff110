// Configuration records: records of the classes 5100 (the update program's
// research-database dates and communication settings), 5150 (the member
// importer's balance sheet and plans) and 5200 (a short form), each
// addressed by a kind, a name and a part number, so that a block larger
// than one record's payload is stored as several parts of one kind and
// name. Reads find a record by key and copy payload bytes out; writes make
// a new object, fill it and store it over the record of the same key.
//
//   ConfigRecord (classes 5100, 5150; the object's record, behind the
//   4-byte instance prefix)
//     0   10  key text: nine blanks and a NUL in every record written here
//    10    2  kind, signed
//    12   30  name, filled out with NULs; a name of 30 characters or more
//             is its first 30 characters without a terminator
//    42    2  part, signed
//    44  620  payload (at most)
//
//   ShortConfigRecord (class 5200)
//     0   10  key text, as above
//    10    2  kind, signed
//    12   20  name, as above with 20 characters
//    32    4  value 1, signed     36  4  value 2, signed
//    40    2  value 3, signed
//    42  130  payload (at most)
//
// The key of each class is its index whose number equals the class number,
// with the segments in the order of the fields above up to the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dblib {

namespace configrec {
constexpr std::int16_t kConfigClass = 5100;
constexpr std::int16_t kSetupClass = 5150;
constexpr std::int16_t kShortClass = 5200;

constexpr std::size_t kKeyTextOff = 0;
constexpr std::size_t kKeyTextSize = 10;
constexpr std::size_t kKindOff = 10;
constexpr std::size_t kNameOff = 12;
constexpr std::size_t kNameSize = 30;
constexpr std::size_t kPartOff = 42;
constexpr std::size_t kPayloadOff = 44;
constexpr std::size_t kPayloadCap = 620;
constexpr std::size_t kRecordSize = kPayloadOff + kPayloadCap;
static_assert(kKindOff == kKeyTextOff + kKeyTextSize);
static_assert(kPartOff == kNameOff + kNameSize);
static_assert(kPayloadOff == kPartOff + 2);
static_assert(kRecordSize == 664);

constexpr std::size_t kShortNameOff = 12;
constexpr std::size_t kShortNameSize = 20;
constexpr std::size_t kShortValue1Off = 32;
constexpr std::size_t kShortValue2Off = 36;
constexpr std::size_t kShortValue3Off = 40;
constexpr std::size_t kShortPayloadOff = 42;
constexpr std::size_t kShortPayloadCap = 130;
constexpr std::size_t kShortRecordSize = kShortPayloadOff + kShortPayloadCap;
static_assert(kShortValue1Off == kShortNameOff + kShortNameSize);
static_assert(kShortValue2Off == kShortValue1Off + 4);
static_assert(kShortValue3Off == kShortValue2Off + 4);
static_assert(kShortPayloadOff == kShortValue3Off + 2);
static_assert(kShortRecordSize == 172);

// The key text of every record written here: nine blanks (and a NUL).
constexpr std::string_view kKeyText = "         ";
static_assert(kKeyText.size() + 1 == kKeyTextSize);
}  // namespace configrec

// Reads copy `length` payload bytes of the record the key finds into the
// buffer and return 1; 0 when there is none (the buffer left as it was).
// Bytes the stored record does not hold (a short variable-length record, or
// a length beyond the payload) come back as zeros. A name is taken up to
// its first NUL and matched by its first 30 (class 5200: 20) characters.
//
// Writes store min(length, payload cap) bytes as the payload of the record
// of that key, replacing a stored one, and return 1; 0 when no object could
// be made or the write failed (the failure is reported by the write). In
// memberimport's profile objects are sized for the payload and written with
// DMWriteEx, otherwise made full-size and written with DMWrite.
int ReadConfigRecord(std::int16_t kind, std::string_view name, std::int16_t part, std::uint8_t* buffer,
                     std::uint16_t length);
int WriteConfigRecord(std::int16_t kind, std::string_view name, std::int16_t part, const std::uint8_t* data,
                      std::uint16_t length);
int ReadSetupRecord(std::int16_t kind, std::string_view name, std::int16_t part, std::uint8_t* buffer,
                    std::uint16_t length);
int WriteSetupRecord(std::int16_t kind, std::string_view name, std::int16_t part, const std::uint8_t* data,
                     std::uint16_t length);
int ReadShortRecord(std::int16_t kind, std::string_view name, std::int32_t value1, std::int32_t value2,
                    std::int16_t value3, std::uint8_t* buffer, std::uint16_t length);
int WriteShortRecord(std::int16_t kind, std::string_view name, std::int32_t value1, std::int32_t value2,
                     std::int16_t value3, const std::uint8_t* data, std::uint16_t length);

}  // namespace dblib
