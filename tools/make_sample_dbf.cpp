// Writes the sample portfolio tables of the older version (KDZSEC.DBF,
// KDZPORT.DBF, KDZTRANS.DBF) into DIR\workport.por, as memberimport leaves
// them, for the demo of dbfimport.
#include <cstdio>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "testsupport/dbf_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_dbf DIR\n");
    return 2;
  }
  const std::string workport = dos::join(argv[1], "workport.por");
  if (!dos::is_dir(argv[1])) dos::make_dir(argv[1]);
  if (!dos::is_dir(workport)) dos::make_dir(workport);
  const struct {
    const char* name;
    testdbf::Table table;
  } tables[] = {{"KDZSEC.DBF", dbffix::SecurityTable(dbffix::SampleSecurities())},
                {"KDZPORT.DBF", dbffix::PortfolioTable(dbffix::SamplePortfolios())},
                {"KDZTRANS.DBF", dbffix::TransactionTable(dbffix::SampleTransactions())}};
  for (const auto& t : tables) {
    const std::string path = dos::join(workport, t.name);
    if (dos::write_file(path, testdbf::table_bytes(t.table)) != dos::kOk) {
      std::fprintf(stderr, "make_sample_dbf: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
