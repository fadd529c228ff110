// One small portfolio for each importer, written into the import directory
// "in" of a test's scratch directory, with what its verify list shows.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/dbf_fixture.h"
#include "testsupport/dbf_writer.h"
#include "testsupport/scratch_dir.h"

namespace portimport {
namespace sample {

struct Importer {
  const char* program;
  void (*write)(const testsupport::ScratchDir& dir);
  const char* first_row;  // the first line of the verify list
  const char* list_file;  // the security-info file it keeps in "in", or none
  // Its inputs, then the files it keeps or works in, as DOS names.
  std::vector<const char*> inputs;
  std::vector<const char*> own;
};

inline void PrintTo(const Importer& i, std::ostream* os) { *os << i.program; }

inline void WriteMym(const testsupport::ScratchDir& dir) {
  dir.write("in/MSEC", "MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\n");
  dir.write("in/MPORT", "P\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n");
}

inline void WriteQuicken(const testsupport::ScratchDir& dir) {
  dir.write("in/QSEC",
            "Security             Symbol   Type\n-------------------- -------- ----\n"
            "Acme Corp            ACM      Stock\n");
  dir.write("in/QPORT",
            "Portfolio Value\n\n-------------------- ---------- ---------- ----------\n"
            "Acme Corp                   100       10.5       1050\n");
}

inline void WriteDbf(const testsupport::ScratchDir& dir) {
  std::filesystem::create_directories(dir.file("in/workport.por"));
  dir.write("in/workport.por/KDZSEC.DBF",
            testdbf::table_bytes(dbffix::SecurityTable(dbffix::SampleSecurities())));
  dir.write("in/workport.por/KDZPORT.DBF",
            testdbf::table_bytes(dbffix::PortfolioTable(dbffix::SamplePortfolios())));
  dir.write("in/workport.por/KDZTRANS.DBF",
            testdbf::table_bytes(dbffix::TransactionTable(dbffix::SampleTransactions())));
}

inline const Importer kImporters[] = {
    {"mymimport",
     WriteMym,
     "  Example Industries   XYZ          OTH      OTHR  ",
     "MSEC2SI",
     {"in\\MSEC", "in\\MPORT", "in\\MSHORT"},
     {"in\\MSEC2SI", "in\\MSEC2SI.TMP", "import.log", "import.wrk"}},
    {"quickenimport",
     WriteQuicken,
     "  Acme Corp            ACM          STK      MCGE  ",
     "QSEC2SI",
     {"in\\QSEC", "in\\QPORT"},
     {"in\\QSEC2SI", "in\\QSEC2SI.TMP", "import.log", "import.wrk"}},
    {"dbfimport",
     WriteDbf,
     "  Example Industries   XYZ          STK      MCGE  ",
     nullptr,
     {"in\\workport.por\\KDZSEC.DBF", "in\\workport.por\\KDZPORT.DBF", "in\\workport.por\\KDZTRANS.DBF"},
     {"in\\QSEC2SI", "in\\QSEC2SI.TMP", "_ffstor.age", "import.log", "import.wrk"}},
};

}  // namespace sample
}  // namespace portimport
