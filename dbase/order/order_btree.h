// The B-tree routines of index orders: keys, search, stepping, insertion
// with page splits, deletion and separator updates. The path stack of the
// order (levels 0 to depth) says where the current entry is.
#pragma once

#include <cstdint>

#include "dbase/expr/expr_value.h"
#include "dbase/order/order.h"

namespace dbase {

// Comparison of a search key with an entry's key: -1, 0 or 1.
using OrdComparator = int (*)(const DbOrder* order, const std::uint8_t* search,
                              const std::uint8_t* entry_key);

// The key bytes of the table's current record in the order: its expression
// evaluated on the record (a value of the wrong kind raises kExBadType).
// Valid until the next key is built.
const std::uint8_t* ord_curkey(DbTable* table, DbOrder* order);
// The key bytes of a value: a double for numbers and dates (a date as its
// Julian Day Number), a character value padded with blanks to the key
// length. Another type raises kXAssert ("adldbhut", line 81).
const std::uint8_t* ord_keybytes(const ExValue* value, std::size_t key_length);
// The key expression text.
const char* ord_exprtext(const DbOrder* order);

int ord_cmpkey(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key);
// The comparison over the full key length, whatever the exact-comparison
// flag says; and the same with an equal key counting as larger, so that a
// search with it ends behind every equal entry.
int ord_cmpfull(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key);
int ord_cmp_after(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key);
// Always -1 (the path ends before the first entry) and always 1 (after the
// last).
int ord_cmp_low(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key);
int ord_cmp_high(const DbOrder* order, const std::uint8_t* search, const std::uint8_t* entry_key);

// Descends from the root, filling the path; the record number of the first
// equal entry in a leaf, or 0.
std::int32_t ord_search(DbOrder* order, OrdComparator compare, const std::uint8_t* key);
// The entry in the neighbouring slot at a path level (direction -1, 0 or 1),
// or nullptr when none remains. The address is valid until the next page
// access of the order.
const std::uint8_t* ord_step(DbOrder* order, int level, int direction);
// 1 when an entry with this key (compared over the full key length) and
// this record number exists; the path then stands on it.
int ord_findrec(DbOrder* order, const std::uint8_t* key, std::int32_t record);
// Makes the path stand where the entry of (key, record) belongs: behind
// every smaller key and, among equal keys (over the full key length), in
// record-number order, so that an entry of a new record goes behind the
// last equal one. It takes one descent, plus a step back over each equal
// entry of a higher record number. 1 when the entry just before that place
// is (key, record) itself.
int ord_findslot(DbOrder* order, const std::uint8_t* key, std::int32_t record);
// Enters (key, record) at its place from ord_findslot unless it is there.
// Leaves the path invalid.
void ord_addentry(DbOrder* order, const std::uint8_t* key, std::int32_t record);
// Makes the selected order's path stand on the current record (kXKeyNotFound
// when its entry is missing).
void ord_sync(DbTable* table);
// Inserts an entry (entry-size bytes) at a level's position, splitting pages
// as needed.
void ord_insert(const std::uint8_t* entry, int level, DbOrder* order);
// Deletes the entry at a level's position.
void ord_delete(DbOrder* order, int level);
// Writes a new highest key of a child page into its ancestors.
void ord_setsep(const std::uint8_t* key, int level, DbOrder* order);

// Enters the current record's key into one order unless an entry of that
// key and record is there; with a saved key, deletes the record's entry of
// the saved key. Leaves the path invalid.
void ord_putkey(DbTable* table, DbOrder* order);
// Saves the order's key of the current record before the record changes
// (kXKeysSaved as an assertion, "dbmodr" line 75, when one is saved).
void ord_savekey(DbTable* table, DbOrder* order);

// The page's key count; a count below 0 or above the keys per page raises
// kXBadPage.
int ord_pagekeys(const DbOrder* order, const std::uint8_t* page);

}  // namespace dbase
