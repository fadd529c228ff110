#include "deltas/modes/comm_settings.h"

#include <cstring>
#include <string>

#include "dblib/base/msg_log.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dblib/pool/mem_util.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_records.h"
#include "deltas/modes/comm_settings_layout.h"
#include "deltas/modes/mode_args.h"
#include "platform/dos/dos_text.h"

namespace deltas {

namespace {

// A stored text of at most `limit` characters; one the product left without
// its zero ends at the field's last character instead of running into the
// next field.
std::string field_text(const std::uint8_t* payload, std::size_t offset, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(payload + offset);
  return std::string(p, strnlen(p, size - 1));
}

void print_usage() {
  console_print("Comm Configuration Update Options \n");
  console_print("-DISPLAY - Display Current Settings Only- No Updates Done\n");
  console_print("-Mxxxx - Modem Init String\n");
  console_print("-Rxxxx - Route Code String\n");
  // Kept as the product's users know the text: "Conecting".
  console_print("-Cxxxx - Conecting Message\n");
}

// The position after the -COMM argument that selected the mode; the mode's
// own options follow it. In the usual command line -COMM is argument 1; an
// option before it (-term, -quiet) must not be taken for a setting, so the
// arguments up to -COMM are passed over. A caller may also hand over the
// arguments from -COMM on (argv[0] is then -COMM itself).
int first_setting_argument(int argc, const char* const argv[]) {
  for (int i = 0; i < argc; ++i)
    if (option_matches(argv[i], "-COMM", 5)) return i + 1;
  return 2;
}

}  // namespace

void ShowCommConfig(const std::uint8_t* payload) {
  std::string modem = field_text(payload, comm::kModemOff, comm::kModemSize);
  std::string route = field_text(payload, comm::kRouteOff, comm::kRouteSize);
  std::string connect = field_text(payload, comm::kConnectOff, comm::kConnectSize);
  console_print(dos::format("Modem Init        :%s \n", modem.c_str()).c_str());
  console_print(dos::format("Network Route     :%s \n", route.c_str()).c_str());
  console_print(dos::format("Connect Msg       :%s \n", connect.c_str()).c_str());
}

int ProcessCommConfig(int argc, const char* const argv[], int* failure) {
  int unused = 0;
  int& why = failure ? *failure : unused;
  why = kModeDone;
  int first = first_setting_argument(argc, argv);
  if (argc <= first) {
    print_usage();
    why = kModeUsage;
    return 0;
  }

  dblib::ObjectNumber object = dblib::DMFind(
      comm::kClass, comm::kIndex, {dblib::configrec::kKeyText, int{comm::kKind}, "", int{comm::kPart}});
  if (object == dblib::kNoObject) {
    console_print("Comm Config Record Not Found\n");
    why = kModeRecordMissing;
    return 0;
  }

  // The three fields lie within the first 216 bytes of the record; a schema
  // whose class record is shorter cannot hold them, and writing there would
  // run past the object's data.
  std::uint16_t record_length = 0;
  {
    dblib::ClassHold rec(comm::kClass);
    if (rec)
      record_length = dblib::class_record_length(rec.get());
    else
      rec.forget();  // Kept as the check always did: a class record not had is not released.
  }
  if (record_length < comm::kPayloadOff + comm::kPayloadUsed) {
    dblib::log_line("ProcessCommConfig(): class %d record of %u bytes cannot hold the settings", comm::kClass,
                    static_cast<unsigned>(record_length));
    console_print("Comm Config Record Too Short\n");
    dblib::DMRelease(object);
    why = kModeRecordMissing;
    return 0;
  }

  dblib::ObjectHold held(object);
  std::uint8_t* record = held.get();
  if (!record) {
    // The library has reported why (ProcessError 108 or 109).
    console_print("Comm Config Record Not Found\n");
    dblib::DMRelease(object);
    why = kModeRecordMissing;
    return 0;
  }
  std::uint8_t* payload = record + comm::kPayloadOff;

  int result = 1;
  bool display = false;
  for (int i = first; i < argc; ++i) {
    if (option_matches(argv[i], "-DISPLAY", 8)) {
      ShowCommConfig(payload);
      display = true;
      result = 0;
      break;
    }
  }

  bool changed = false;
  if (!display) {
    for (int i = first; i < argc; ++i) {
      const char* arg = argv[i];
      std::size_t offset = 0;
      std::size_t size = 0;
      if (option_matches(arg, "-M", 2)) {
        offset = comm::kModemOff;
        size = comm::kModemSize;
      } else if (option_matches(arg, "-R", 2)) {
        offset = comm::kRouteOff;
        size = comm::kRouteSize;
      } else if (option_matches(arg, "-C", 2)) {
        offset = comm::kConnectOff;
        size = comm::kConnectSize;
      } else {
        continue;
      }
      // A longer value keeps its first characters; the field always ends
      // with its zero.
      dblib::copy_string(reinterpret_cast<char*>(payload + offset), arg + 2, size);
      changed = true;
    }
  }

  // The write holds only once it is committed (a full disk may refuse the
  // commit alone); a refused commit takes the write back.
  if (changed && (dblib::DMWrite(object) == dblib::kNoObject || dblib::bt_commit_writes() != 0)) {
    // The library has reported the failed write (ProcessError 105); the
    // user learns that the settings were not stored.
    console_print("Comm Config Record Not Written\n");
    result = 0;
    why = kModeNotWritten;
  }
  held.reset();
  dblib::DMRelease(object);
  return result;
}

}  // namespace deltas
