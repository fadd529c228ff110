// The security-info file: fixed 92-byte records, one per security, which the
// verify dialogs show and change and from which the readers write their
// security records. One such file is open at a time.
#pragma once

#include <cstdint>
#include <string>

#include "portimport/framework/security_info_layout.h"

namespace portimport {

struct SecurityInfoRecord {
  char name[secinfo_layout::kNameSize] = {};
  char symbol[secinfo_layout::kSymbolSize] = {};
  std::int16_t type = -1;
  std::int16_t cls = -1;
  std::uint16_t mark1 = 0;
  std::uint16_t mark2 = 0;
  // Filled by the dBASE reader only.
  char text[secinfo_layout::kTextSize] = {};
  char code[secinfo_layout::kCodeSize] = {};
  double price = 0.0;
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::int16_t year = 0;
  std::int16_t number = 0;
};

void EncodeSecurityInfo(const SecurityInfoRecord& rec, std::uint8_t out[secinfo_layout::kRecordSize]);
void DecodeSecurityInfo(const std::uint8_t in[secinfo_layout::kRecordSize], SecurityInfoRecord* rec);

// Sets both marks (every record the readers build carries them).
void MarkSecurityInfo(SecurityInfoRecord* rec);
// Copies a text into a NUL-ended field, cut to the field's size - 1.
void SetSecurityField(char* field, std::size_t size, const std::string& text);

// Both marks hold their values.
bool SecurityInfoMarked(const SecurityInfoRecord& rec);
// A kept file is outside input: marks, type and class within their tables
// (or unset), name and symbol ended within their fields.
bool SecurityInfoSound(const SecurityInfoRecord& rec);

// The name under which a list is built and verified before it may take its
// own name: "MSEC2SI" is built as "MSEC2SI.TMP". A run that ends before the
// user confirmed the list (a kill) leaves only this draft, which no run
// reads.
std::string sec_info_draft_path(const std::string& path);

// Opens the file for reading and writing, creating it empty when missing;
// 0, or -1 when it cannot be opened or created.
int SecInfoOpen(const std::string& path);
// Reads record n; 0 when the record read is valid and sound, else -1 (the
// caller's record then has its marks cleared).
int SecInfoRead(int n, SecurityInfoRecord* rec);
// Writes record n and flushes; 0 when the record has both marks, else -1.
int SecInfoWrite(int n, const SecurityInfoRecord& rec);
// The common routine of the two above: operation 0 read, 1 write.
int SecInfoAccess(int n, SecurityInfoRecord* rec, int operation);
// Number of whole records: file length / 92.
int SecInfoCount();
// Closes the open file (nothing when none is open).
void SecInfoClose();
// True when a write of the file opened last (a record, its sync or the
// close) failed: the list on the disk is not the one the run made.
bool SecInfoWriteFailed();
// Closes the open file and deletes it.
void SecInfoDiscard();
bool SecInfoIsOpen();
// Name of the open (or last opened) file and its modification time as DOS
// date and time words; false when none is open.
const std::string& SecInfoPath();
bool SecInfoFileTime(std::uint16_t* date, std::uint16_t* time);

}  // namespace portimport
