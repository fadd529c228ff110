// Test host for the importer's budget code: the sample schema (with the
// budget class 1400) started in a scratch directory in the importer's
// profile, its log "qvbudget.out" open, and the budget listed back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dblib/member/library_seams.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"
#include "dblib/pool/general_alloc.h"
#include "memberimport/core/budget_convert.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/core/mi_host.h"
#include "testsupport/schema_test_support.h"

namespace memberimport_test {

// The text with every LF made CR LF: a file as DOS programs write it.
inline std::string WithCrLf(std::string_view lf_text) {
  std::string dos;
  for (char c : lf_text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

// A text as exports come: with LF line ends and with CR LF, each named.
struct TextWithLineEnds {
  std::string ends;  // "LF" or "CR LF"
  std::string text;
};
inline std::vector<TextWithLineEnds> WithBothLineEnds(std::string_view lf_text) {
  return {{"LF", std::string(lf_text)}, {"CR LF", WithCrLf(lf_text)}};
}

class MemberDbTest : public schematest::SchemaTest {
 protected:
  void SetUp() override {
    schematest::SchemaTest::SetUp();
    dblib::install_library_seams(dblib::Profile::MemberImport);
    dblib::ResetResearchCheck();
    memberimport::ResetOldBudgetState();
    ASSERT_EQ(sampleschema::write_sample_schema(""), 0);
    dblib::library_settings().dmTempBuffer = temp.data();
    ASSERT_EQ(dblib::DMStartup(), 1);
    dblib::reset_object_table();
    memberimport::OpenImportLog("qvbudget.out");
    errors.clear();
  }
  void TearDown() override {
    memberimport::CloseImportLog();
    schematest::SchemaTest::TearDown();
  }

  // Every budget record in index order: "type|major|minor|amount" (minor
  // empty for 29 blanks), the totals as "200|v0 .. v6".
  std::vector<std::string> budget() {
    std::vector<std::string> out;
    for (dblib::ObjectNumber o = dblib::DMFirst(memberimport::kBudgetClass, memberimport::kBudgetIndex);
         o >= 0;) {
      // The record is decoded into a value while its object is locked; the text is built after the
      // unlock, from that copy alone.
      std::uint8_t* rec = dblib::DMObjectData(o);
      if (!rec) break;
      const memberimport::BudgetCategory c = memberimport::ReadBudgetRecord(rec);
      dblib::DMUnlockObject(o);
      char buf[200];
      if (c.type == memberimport::kBudgetTotalsType) {
        std::snprintf(buf, sizeof buf, "200|%g %g %g %g %g %g %g", c.values[0], c.values[1], c.values[2],
                      c.values[3], c.values[4], c.values[5], c.values[6]);
      } else {
        std::snprintf(buf, sizeof buf, "%d|%s|%s|%g", c.type, c.major.c_str(),
                      c.minor == memberimport::kBlankName ? "" : c.minor.c_str(),
                      static_cast<double>(c.amount()));
      }
      out.push_back(buf);
      // The successor is looked up while this object is still held, and only then is the object
      // released.
      dblib::ObjectNumber next = dblib::DMNext(o, memberimport::kBudgetClass, memberimport::kBudgetIndex);
      dblib::DMRelease(o);
      o = next;
    }
    return out;
  }
  // The budget without its totals record.
  std::vector<std::string> categories() {
    std::vector<std::string> all = budget(), out;
    for (const std::string& s : all)
      if (s.rfind("200|", 0) != 0) out.push_back(s);
    return out;
  }
  // The text after "200|" of the first totals record, or "-" without one, which no list of seven
  // numbers can equal.
  std::string totals() {
    for (const std::string& s : budget())
      if (s.rfind("200|", 0) == 0) return s.substr(4);
    return "-";
  }
  // Closing comes first so that buffered text reaches the file before it is read. A second log is
  // then opened, since the code under test and TearDown expect one; what is logged later is not in
  // the returned text.
  std::string import_log() {
    memberimport::CloseImportLog();
    std::string s = scratch.read("qvbudget.out");
    memberimport::OpenImportLog("qvbudget.more");
    return s;
  }

  std::array<std::uint8_t, 2048> temp{};
};

}  // namespace memberimport_test
