// The older version's three portfolio tables as the tests and the sample
// maker write them, through the independent dBASE III writer of the table
// library's tests. Field order and widths give the record images the reader
// expects (see portimport/dbf/dbf_image_layout.h).
#pragma once

#include <string>
#include <vector>

#include "testsupport/dbf_writer.h"

namespace dbffix {

struct Security {
  std::string number, type, symbol, name, text, code;
  std::string price_date;  // "YYYYMMDD" or blank
  double price = 0.0;
  bool deleted = false;
};

struct Portfolio {
  std::string number, name, description, flag;
  bool deleted = false;
};

struct Transaction {
  std::string portfolio, security;
  std::string mark_and_code;  // two characters: 'B' for a bond, then the code
  std::string memo;
  std::string trade_date, settle_date;
  double shares = 0.0, price = 0.0, commission = 0.0;
  bool deleted = false;
};

inline std::string Date(int y, int m, int d) { return testdbf::date(y, m, d); }

inline testdbf::Table SecurityTable(const std::vector<Security>& rows) {
  testdbf::Table t;
  t.fields = {{"SECNO", 'C', 9},  {"TYPE", 'C', 1},      {"GROUP", 'C', 3},
              {"SYMBOL", 'C', 9}, {"NAME", 'C', 25},     {"TEXT", 'C', 25},
              {"CODE", 'C', 1},   {"PRICEDATE", 'D', 8}, {"PRICE", 'N', 12, 4}};
  for (const Security& s : rows)
    t.records.push_back({s.deleted,
                         {s.number, s.type, "", s.symbol, s.name, s.text, s.code, s.price_date,
                          testdbf::num(s.price, 12, 4)}});
  return t;
}

inline testdbf::Table PortfolioTable(const std::vector<Portfolio>& rows) {
  testdbf::Table t;
  t.fields = {{"PORTNO", 'C', 7}, {"NAME", 'C', 25}, {"DESCRIP", 'C', 25}, {"FLAG", 'C', 1}};
  for (const Portfolio& p : rows) t.records.push_back({p.deleted, {p.number, p.name, p.description, p.flag}});
  return t;
}

inline testdbf::Table TransactionTable(const std::vector<Transaction>& rows) {
  testdbf::Table t;
  t.fields = {{"PORTNO", 'C', 7},     {"SECNO", 'C', 9},         {"TXDATE", 'D', 8},
              {"SETTLEDATE", 'D', 8}, {"REFNO", 'C', 11},        {"TXTYPE", 'C', 2},
              {"BROKER", 'C', 2},     {"MEMO", 'C', 37},         {"SHARES", 'N', 12, 4},
              {"PRICE", 'N', 12, 4},  {"COMMISSION", 'N', 10, 2}};
  for (const Transaction& x : rows)
    t.records.push_back(
        {x.deleted,
         {x.portfolio, x.security, x.trade_date, x.settle_date, "", x.mark_and_code, "", x.memo,
          testdbf::num(x.shares, 12, 4), testdbf::num(x.price, 12, 4), testdbf::num(x.commission, 10, 2)}});
  return t;
}

// A small portfolio: a stock, a bond and a precious-metals fund (letter in
// lower case), a deleted and a symbol-less security; two portfolios; a
// stock purchase, a bond purchase, a transfer (code 1, no record), a fund
// sale and a deleted transaction.
inline std::vector<Security> SampleSecurities() {
  return {{"1", "S", "XYZ", "Example Industries", "Blue chip", "A", Date(1994, 6, 10), 104.25},
          {"2", "B", "USB", "US Treasury 8%", "", "", Date(1993, 12, 31), 99.5},
          {"3", "p", "GLD", "Gold Fund", "Metals", "", "", 12.5},
          {"4", "S", "OLD", "Old Holding", "", "", Date(1990, 1, 1), 1.0, true},
          {"5", "S", "", "No Symbol Inc", "", "", Date(1995, 1, 2), 3.0}};
}
inline std::vector<Portfolio> SamplePortfolios() {
  return {{"12", "Brokerage", "Main account", "D"}, {"3", "IRA", "", "X"}};
}
inline std::vector<Transaction> SampleTransactions() {
  return {{"12", "1", " 0", "First buy", Date(1994, 3, 2), Date(1994, 3, 7), 100, 98.5, 25},
          {"3", "2", "B0", "", Date(1993, 12, 31), Date(1994, 1, 5), 10, 98, 0},
          {"12", "1", " 1", "Transfer", Date(1994, 4, 1), Date(1994, 4, 1), 5, 1, 0},
          {"12", "3", " 2", "Sold half", Date(1995, 2, 28), Date(1995, 3, 3), 50, 13.25, 10},
          {"3", "1", " 0", "Cancelled", Date(1996, 1, 1), Date(1996, 1, 1), 1, 1, 1, true}};
}

// The import file of the sample, as the product reads it (DOS text).
inline const char* SampleImportText() {
  return ".START 1\n3 \"GLD\" \"Gold Fund\"\n\"Metals\"\nN N N N 15\n1 1 0\n0 0 N 0\n0 0 0\n0 0\n"
         "00/00/0 12.5\n-1 0\n.END\n\n"
         ".START 1\n2 \"USB\" \"US Treasury 8%\"\n\"Tessaloranthe Import\"\nN N N N 10\n100 1 0\n0 0 N 0\n"
         "0 0 0\n0 0\n12/31/1993 99.5\n-1 0\n.END\n\n"
         ".START 1\n1 \"XYZ\" \"Example Industries\"\n\"Blue chip\"\nN N N N 1\n1 1 4\n0 0 N 0\n0 0 0\n"
         "0 0\n06/10/1994 104.064\n-1 0\n.END\n\n"
         ".START 2\nQV0012 1 \"Brokerage\"\n2 Y 1 N 0.0\n\"Main account\"\nN \" \" \" \" \" \" \" "
         "\"\n.END\n\n"
         ".START 2\nQV0003 1 \"IRA\"\n2 N 1 N 0.0\n\"Tessaloranthe Import\"\nN \" \" \" \" \" \" \" "
         "\"\n.END\n\n"
         ".START 3\nQV0012 1 \"Brokerage\"\n1 \"XYZ\" \"Example Industries\"\n"
         "03/02/1994 03/07/1994 \"First buy\"\n100 98.128\n0 0 0 25 0 0 9850 9875\nN\n.END\n\n"
         ".START 3\nQV0003 1 \"IRA\"\n2 \"USB\" \"US Treasury 8%\"\n"
         "12/31/1993 01/05/1994 \"QV Import\"\n10 98\n0 0 0 0 0 0 9.8 9.8\nN\n.END\n\n"
         ".START 4\nQV0012 1 \"Brokerage\"\n3 \"GLD\" \"Gold Fund\"\n"
         "02/28/1995 03/03/1995 \"Sold half\"\n50 13.25\n0 0 0 10 0 0 662.5 672.5\nN\n.END\n\n"
         ".START 18\n1995\n.END\n\n";
}

}  // namespace dbffix
