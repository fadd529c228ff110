// The rule by which the MYM and Quicken readers reuse the security-info file
// they kept from an earlier run or build it anew from the other program's
// security list.
#pragma once

#include <string>

namespace portimport {

struct SecurityListSource {
  std::string info_path;      // the security-info file, e.g. DIR\MSEC2SI
  std::string list_path;      // the other program's list, e.g. DIR\MSEC
  std::string position_path;  // the position file, e.g. DIR\MPORT
  char kind;                  // 'M' or 'Q'
  // Fills the open security-info file from the list; 0 on success.
  int (*read_list)(const std::string& directory);
};

// Leaves the security-info file open for the reader. 0; 1 when it cannot be
// opened or created; 5 when the list could not be read or was not confirmed
// (the file is then deleted).
int OpenOrRefreshSecurityInfo(const std::string& directory, const SecurityListSource& src);

}  // namespace portimport
