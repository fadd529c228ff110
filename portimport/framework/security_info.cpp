/*
 * Keeps security records as fixed-size slots in one file, slot n starting at n times the record
 * size. Reads and writes both go through SecInfoAccess, which converts between the struct and its
 * byte layout and lets a read succeed only for a record that passes SecurityInfoSound. The open
 * file, its path and a sticky failure flag are shared by the whole module, so one file is open at
 * a time. SecInfoOpen comes first, and SecInfoWriteFailed gives the full answer only after
 * SecInfoClose, since closing can fail too.
 */
#include "portimport/framework/security_info.h"

#include <cstring>

#include "platform/dos/dos_file.h"
#include "platform/dos/le_bytes.h"
#include "portimport/framework/security_tables.h"

namespace portimport {

namespace L = secinfo_layout;

namespace {

dos::Handle g_file = -1;
// Outlives SecInfoClose, so that SecInfoDiscard can still delete the file.
std::string g_path;
bool g_write_failed = false;  // a write, sync or close since the open failed

// True when the field holds a terminating zero, so string functions stop inside it.
bool Ended(const char* field, std::size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

void EncodeSecurityInfo(const SecurityInfoRecord& r, std::uint8_t out[L::kRecordSize]) {
  std::memcpy(out + L::kNameOffset, r.name, L::kNameSize);
  std::memcpy(out + L::kSymbolOffset, r.symbol, L::kSymbolSize);
  le::put_u16(out + L::kTypeOffset, static_cast<std::uint16_t>(r.type));
  le::put_u16(out + L::kClassOffset, static_cast<std::uint16_t>(r.cls));
  le::put_u16(out + L::kMark1Offset, r.mark1);
  le::put_u16(out + L::kMark2Offset, r.mark2);
  std::memcpy(out + L::kTextOffset, r.text, L::kTextSize);
  std::memcpy(out + L::kCodeOffset, r.code, L::kCodeSize);
  le::put_f64(out + L::kPriceOffset, r.price);
  out[L::kDayOffset] = r.day;
  out[L::kMonthOffset] = r.month;
  le::put_u16(out + L::kYearOffset, static_cast<std::uint16_t>(r.year));
  le::put_u16(out + L::kNumberOffset, static_cast<std::uint16_t>(r.number));
}

void DecodeSecurityInfo(const std::uint8_t in[L::kRecordSize], SecurityInfoRecord* r) {
  std::memcpy(r->name, in + L::kNameOffset, L::kNameSize);
  std::memcpy(r->symbol, in + L::kSymbolOffset, L::kSymbolSize);
  // The signed cast brings back negatives: stored 0xFFFF becomes -1, which SecurityInfoSound
  // accepts.
  r->type = static_cast<std::int16_t>(le::get_u16(in + L::kTypeOffset));
  r->cls = static_cast<std::int16_t>(le::get_u16(in + L::kClassOffset));
  r->mark1 = le::get_u16(in + L::kMark1Offset);
  r->mark2 = le::get_u16(in + L::kMark2Offset);
  std::memcpy(r->text, in + L::kTextOffset, L::kTextSize);
  std::memcpy(r->code, in + L::kCodeOffset, L::kCodeSize);
  r->price = le::get_f64(in + L::kPriceOffset);
  r->day = in[L::kDayOffset];
  r->month = in[L::kMonthOffset];
  r->year = static_cast<std::int16_t>(le::get_u16(in + L::kYearOffset));
  r->number = static_cast<std::int16_t>(le::get_u16(in + L::kNumberOffset));
}

void MarkSecurityInfo(SecurityInfoRecord* rec) {
  rec->mark1 = L::kMark1;
  rec->mark2 = L::kMark2;
}

// Cuts the text to size - 1 bytes and zero-fills the rest: with size 5, "ABCDEFG" becomes "ABCD"
// and a zero. The size must be at least 1, as size - 1 would wrap at 0.
void SetSecurityField(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
}

bool SecurityInfoMarked(const SecurityInfoRecord& rec) {
  return rec.mark1 == L::kMark1 && rec.mark2 == L::kMark2;
}

bool SecurityInfoSound(const SecurityInfoRecord& rec) {
  return SecurityInfoMarked(rec) && rec.type >= -1 && rec.type < kSecurityTypeCount && rec.cls >= -1 &&
         rec.cls < kAssetClassCount && Ended(rec.name, L::kNameSize) && Ended(rec.symbol, L::kSymbolSize);
}

std::string sec_info_draft_path(const std::string& path) { return path + ".TMP"; }

int SecInfoOpen(const std::string& path) {
  SecInfoClose();
  g_path = path;
  // Forgets failures of the file closed just above; ask SecInfoWriteFailed before opening another.
  g_write_failed = false;
  dos::Handle h = -1;
  if (dos::open(path, dos::Access::ReadWrite, &h) != dos::kOk) {
    // Only an absent file is created; one that exists but will not open is left as it is.
    if (dos::access(path, dos::AccessTest::Exists) == dos::kOk) return -1;
    if (dos::create(path, &h) != dos::kOk) return -1;
  }
  g_file = h;
  return 0;
}

int SecInfoAccess(int n, SecurityInfoRecord* rec, int operation) {
  if (operation == 0) {
    // Cleared before anything can fail, so after a failed read the caller's record does not count
    // as marked, though its other fields keep their old values.
    rec->mark1 = 0;
    rec->mark2 = 0;
  }
  if (g_file < 0 || n < 0) return -1;
  std::int64_t pos = 0;
  if (dos::seek(g_file, static_cast<std::int64_t>(n) * static_cast<std::int64_t>(L::kRecordSize),
                dos::Whence::Begin, &pos) != dos::kOk) {
    if (operation != 0) g_write_failed = true;
    return -1;
  }
  std::uint8_t bytes[L::kRecordSize];
  if (operation == 0) {
    std::size_t got = 0;
    // A slot past the end or cut short gives fewer bytes and counts as no record.
    if (dos::read(g_file, bytes, sizeof bytes, &got) != dos::kOk || got != sizeof bytes) return -1;
    SecurityInfoRecord read;
    DecodeSecurityInfo(bytes, &read);
    if (!SecurityInfoSound(read)) return -1;
    *rec = read;
    return 0;
  }
  EncodeSecurityInfo(*rec, bytes);
  if (dos::write(g_file, bytes, sizeof bytes, nullptr) != dos::kOk || dos::flush(g_file) != dos::kOk) {
    g_write_failed = true;
    return -1;
  }
  // An unmarked record is already in the file when this returns -1, so call MarkSecurityInfo
  // before writing.
  return SecurityInfoMarked(*rec) ? 0 : -1;
}

int SecInfoRead(int n, SecurityInfoRecord* rec) { return SecInfoAccess(n, rec, 0); }

int SecInfoWrite(int n, const SecurityInfoRecord& rec) {
  SecurityInfoRecord copy = rec;
  return SecInfoAccess(n, &copy, 1);
}

int SecInfoCount() {
  if (g_file < 0) return 0;
  std::int64_t len = 0;
  if (dos::length(g_file, &len) != dos::kOk) return 0;
  // Whole records only: three and a half count as 3.
  std::int64_t n = len / static_cast<std::int64_t>(L::kRecordSize);
  return n > 32767 ? 32767 : static_cast<int>(n);
}

void SecInfoClose() {
  if (g_file >= 0 && dos::close(g_file) != dos::kOk) g_write_failed = true;
  g_file = -1;
}

bool SecInfoWriteFailed() { return g_write_failed; }

void SecInfoDiscard() {
  SecInfoClose();
  if (!g_path.empty()) dos::remove(g_path);
}

bool SecInfoIsOpen() { return g_file >= 0; }

const std::string& SecInfoPath() { return g_path; }

bool SecInfoFileTime(std::uint16_t* date, std::uint16_t* time) {
  return g_file >= 0 && dos::get_file_time(g_file, date, time) == dos::kOk;
}

}  // namespace portimport
