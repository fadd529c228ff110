// A small dBASE III table and memo file writer for the tests, written from
// the file format alone (it shares no code with the library's reader).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testdbf {

struct Field {
  std::string name;
  char type;  // C, N, D, L, M (or anything, for tests of bad types)
  int length;
  int decimals = 0;
};

struct Record {
  bool deleted = false;
  std::vector<std::string> values;  // one text per field, as dBASE stores it
};

struct Table {
  std::vector<Field> fields;
  std::vector<Record> records;
  bool memo = false;  // sets bit 7 of the version byte
  int year = 95, month = 6, day = 30;
  // Overrides for tests of damaged headers (-1: computed).
  int version = -1;
  int header_length = -1;
  int record_length = -1;
  long record_count = -1;
  bool terminator = true;  // write the 0Dh after the descriptors
  bool eof_marker = true;  // write the 1Ah after the records
};

inline void put_le(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline int natural_record_length(const Table& t) {
  int n = 1;
  for (const Field& f : t.fields) n += f.length;
  return n;
}

inline std::string table_bytes(const Table& t) {
  std::string out;
  int version = t.version >= 0 ? t.version : (t.memo ? 0x83 : 0x03);
  int header_length =
      t.header_length >= 0 ? t.header_length : 32 + 32 * static_cast<int>(t.fields.size()) + 1;
  int record_length = t.record_length >= 0 ? t.record_length : natural_record_length(t);
  long count = t.record_count >= 0 ? t.record_count : static_cast<long>(t.records.size());
  out.push_back(static_cast<char>(version));
  out.push_back(static_cast<char>(t.year));
  out.push_back(static_cast<char>(t.month));
  out.push_back(static_cast<char>(t.day));
  put_le(out, static_cast<std::uint64_t>(count), 4);
  put_le(out, static_cast<std::uint64_t>(header_length), 2);
  put_le(out, static_cast<std::uint64_t>(record_length), 2);
  out.append(20, '\0');
  for (const Field& f : t.fields) {
    std::string name = f.name.substr(0, 11);
    name.resize(11, '\0');
    out += name;
    out.push_back(f.type);
    out.append(4, '\0');  // data address, unused on disk
    out.push_back(static_cast<char>(f.length));
    out.push_back(static_cast<char>(f.decimals));
    out.append(14, '\0');
  }
  if (t.terminator) out.push_back('\x0D');
  if (static_cast<int>(out.size()) < header_length)
    out.append(static_cast<std::size_t>(header_length) - out.size(), '\0');
  else if (t.header_length >= 0)
    out.resize(static_cast<std::size_t>(header_length));
  for (const Record& r : t.records) {
    std::string rec(1, r.deleted ? '*' : ' ');
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      std::string v = i < r.values.size() ? r.values[i] : std::string();
      v.resize(static_cast<std::size_t>(t.fields[i].length), ' ');
      rec += v;
    }
    out += rec;
  }
  if (t.eof_marker) out.push_back('\x1A');
  return out;
}

// Field texts as dBASE III writes them.
inline std::string num(double v, int length, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, v);
  return buf;
}
inline std::string date(int y, int m, int d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}
inline std::string memo_ref(long block) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10ld", block);
  return buf;
}

// A memo file of 512-byte blocks: block 0 holds the next free block number,
// each memo starts at a fresh block and ends with two 1Ah bytes.
struct MemoFile {
  std::string bytes = std::string(512, '\0');
  long next_free = 1;

  // Adds a memo and returns its first block number.
  long add(const std::string& text) {
    long first = next_free;
    std::string body = text + "\x1A\x1A";
    std::size_t blocks = (body.size() + 511) / 512;
    body.resize(blocks * 512, '\0');
    bytes += body;
    next_free += static_cast<long>(blocks);
    std::string head;
    put_le(head, static_cast<std::uint64_t>(next_free), 4);
    bytes.replace(0, 4, head);
    return first;
  }
};

}  // namespace testdbf
