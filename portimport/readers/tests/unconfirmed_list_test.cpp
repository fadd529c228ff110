// A run that ends while the user verifies the security list (the process
// killed in the dialog) must leave no list that a later run takes for a
// verified one: the list is built under its draft name and takes the kept
// name only when the user confirmed it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "portimport/framework/security_info.h"
#include "portimport/framework/tests/import_fixture.h"
#include "portimport/readers/mym_reader.h"
#include "portimport/readers/quicken_reader.h"

namespace portimport {

namespace fs = std::filesystem;

namespace {

struct Reader {
  const char* name;
  ImportReaderPass pass;
  const char* list;  // the other program's security list
  const char* list_text;
  const char* positions;
  const char* positions_text;
  const char* kept;  // the security-info file it keeps
};

const Reader kReaders[] = {
    {"mym", ImportMymFiles, "in/MSEC", "h\n\n\nXYZ,Example Industries\n", "in/MPORT",
     "h\n\nAccount,A,B\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n", "in/MSEC2SI"},
    {"quicken", ImportQuickenFiles, "in/QSEC",
     "Security             Symbol   Type\n-------------------- -------- ----\nAcme Corp            ACM      "
     "Stock\n",
     "in/QPORT", "Portfolio Value\n\n-------------------- ---------- ----------\nAcme Corp 100 10.5 1050\n",
     "in/QSEC2SI"},
};

class UnconfirmedListTest : public ImportTest {
 protected:
  // The reader's input files in a fresh import directory.
  void WriteInputs(const Reader& r) {
    fs::remove_all(dir_.file("in"));
    Write(r.list, r.list_text);
    Write(r.positions, r.positions_text);
  }
};

}  // namespace

TEST_F(UnconfirmedListTest, ARunKilledInTheDialogsIsAskedAgain) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    WriteInputs(r);
    // What a kill in the dialog would leave: the files as they are while
    // the dialog is open.
    const std::string left = dir_.file("left");
    fs::remove_all(left);
    on_verify_ = [&] {
      SetTypes({0}, {0});
      fs::copy(dir_.file("in"), left);
    };
    verify_calls_ = 0;
    ASSERT_EQ(Run(r.pass), kImportOk);
    ASSERT_EQ(verify_calls_, 1);
    EXPECT_TRUE(Exists(r.kept));  // confirmed: kept for the next run
    // The kept name holds nothing verified while the dialog is open.
    EXPECT_LT(fs::file_size(left + "/" + fs::path(r.kept).filename().string()), 92u);

    // The next run finds what the kill left and shows the dialog again.
    fs::remove_all(dir_.file("in"));
    fs::rename(left, dir_.file("in"));
    on_verify_ = [] { SetTypes({0}, {0}); };
    verify_calls_ = 0;
    ASSERT_EQ(Run(r.pass), kImportOk);
    EXPECT_EQ(verify_calls_, 1);
    EXPECT_FALSE(Exists(std::string(r.kept) + ".TMP"));
  }
}

// A cancelled verification leaves neither the draft nor the kept name.
TEST_F(UnconfirmedListTest, CancelLeavesNoList) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    WriteInputs(r);
    verify_result_ = -1;
    EXPECT_EQ(Run(r.pass), kImportCancelled);
    EXPECT_FALSE(Exists(r.kept));
    EXPECT_FALSE(Exists(std::string(r.kept) + ".TMP"));
  }
}

}  // namespace portimport
