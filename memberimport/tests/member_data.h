// The member's data as the program tests compare it: the records of every
// record-manager file of the member database's directory (the budget, the
// balance sheet and plans of the setup file), in the order of each file's
// first key.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport/kill_harness.h"

namespace memberimport_test {

// File name -> its records; a file that cannot be read holds one record
// "<fault>".
using MemberData = std::map<std::string, std::vector<std::string>>;

// The kind of a configuration record, behind the stored record's 4-byte
// prefix and the 10-byte key text.
inline int SetupRecordKind(const std::string& r) {
  constexpr std::size_t kKindAt = 4 + 10;
  return r.size() < kKindAt + 2
             ? 0
             : static_cast<unsigned char>(r[kKindAt]) | static_cast<unsigned char>(r[kKindAt + 1]) << 8;
}

// The records of the ".btr" files of db_dir. without_plans: the plans of
// the setup file (kind 1813 and the plan index 1830), which each whole run
// adds to under the index's next numbers, are left out.
inline MemberData ReadMemberData(const std::string& db_dir, bool without_plans = false) {
  MemberData out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(db_dir, ec)) {
    if (e.path().extension() != ".btr") continue;
    const std::string name = e.path().filename().string();
    std::vector<std::string> records;
    const std::string fault = killtest::read_records(e.path().string(), &records);
    if (!fault.empty()) records.push_back("<" + fault + ">");
    if (without_plans && name == "setup.btr")
      records.erase(std::remove_if(records.begin(), records.end(),
                                   [](const std::string& r) {
                                     const int kind = SetupRecordKind(r);
                                     return kind == 1813 || kind == 1830;
                                   }),
                    records.end());
    // A file without records holds what no file holds.
    if (!records.empty()) out[name] = records;
  }
  return out;
}

// Where two member databases differ first, "" when they do not.
inline std::string FirstDifference(const MemberData& now, const MemberData& then) {
  for (const auto& [name, records] : then) {
    auto it = now.find(name);
    if (it == now.end()) return name + " is missing";
    for (std::size_t i = 0; i < std::max(records.size(), it->second.size()); ++i) {
      if (i >= it->second.size()) return name + " lacks record " + std::to_string(i);
      if (i >= records.size()) return name + " has a record " + std::to_string(i) + " more";
      if (records[i] != it->second[i]) {
        std::string where;
        for (std::size_t k = 0; k < std::min(records[i].size(), it->second[i].size()) && where.size() < 200;
             ++k)
          if (records[i][k] != it->second[i][k])
            where += " " + std::to_string(k) + ":" +
                     std::to_string(static_cast<unsigned char>(it->second[i][k])) + "/" +
                     std::to_string(static_cast<unsigned char>(records[i][k]));
        return name + " differs in record " + std::to_string(i) + " at (offset:now/then)" + where;
      }
    }
  }
  for (const auto& entry : now)
    if (!then.count(entry.first)) return entry.first + " is one file more";
  return "";
}

}  // namespace memberimport_test
