// Where the conversions keep their configuration records of class 5150
// (balance sheet, plans, plan index): a pair of routines shaped like the
// library's ReadSetupRecord and WriteSetupRecord. The program uses the
// member database's (DatabaseSetupStore); tests may hand in their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace memberimport {

struct SetupRecordStore {
  // 1 when the record (kind, name, part) was found and `length` payload
  // bytes copied into the buffer; 0 when not found (buffer untouched).
  std::function<int(std::int16_t kind, std::string_view name, std::int16_t part, std::uint8_t* buffer,
                    std::uint16_t length)>
      read;
  // Stores `length` payload bytes under (kind, name, part), replacing a
  // stored record of that key; 1, or 0 when the write failed.
  std::function<int(std::int16_t kind, std::string_view name, std::int16_t part, const std::uint8_t* data,
                    std::uint16_t length)>
      write;
};

// The member database's configuration records of class 5150 (the
// library's ReadSetupRecord and WriteSetupRecord).
SetupRecordStore DatabaseSetupStore();

}  // namespace memberimport
