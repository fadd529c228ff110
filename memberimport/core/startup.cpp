#include "memberimport/core/startup.h"

#include <cstdio>
#include <functional>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/member/keyed_text.h"
#include "dblib/member/library_seams.h"
#include "dblib/member/research_check.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/pool/swap_file.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/startup.h"
#include "memberimport/convert/portfolio_extract.h"
#include "memberimport/convert/session_convert.h"
#include "memberimport/core/budget_convert.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/core/budget_text.h"
#include "memberimport/core/mi_host.h"
#include "memberimport/core/mym_budget.h"
#include "memberimport/core/qif_budget.h"
#include "memberimport/dialogs/screen_setup.h"
#include "memberimport/dialogs/session_choice.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_heap.h"

namespace memberimport {

namespace {

// Buffers reserved at start-up and held to the end of the run.
constexpr std::size_t kWndStorBytes = 4000;
constexpr std::size_t kInvertBufferBytes = 11004;
constexpr std::size_t kTempBufferBytes = 2048;

// A null pointer marks a buffer that is not reserved, so the same release routine serves a partly
// completed start-up and the normal end.
struct StartupBuffers {
  void* wnd_stor = nullptr;
  void* invert_buffer = nullptr;
  void* dm_temp_buffer = nullptr;
};

void FreeBuffers(StartupBuffers& b) {
  dos::heap_free(b.wnd_stor);
  dos::heap_free(b.invert_buffer);
  dos::heap_free(b.dm_temp_buffer);
  // Clearing the pointers keeps freed addresses from being used or released again through this
  // struct.
  b = {};
}

std::int16_t ChooseAndConvertSession(const std::string& dir,
                                     const std::function<std::int16_t()>& begin_writes) {
  std::string chosen;
  SessionChoiceHost choice;
  choice.write_log = [](const std::string& text) { WriteImportLog(text); };
  std::int16_t r = ChooseOldSession(dir, &chosen, choice);
  if (r == kImportNoSession) ImportLogf("No session file that opens: %s*.qv\n", dir.c_str());
  if (r != kImportDone) return r;
  if (r = begin_writes(); r != kImportDone) return r;
  SessionConvertHost convert;
  convert.convert_budget = [](const OldSessionImage& image) { return ConvertOldBudget(image); };
  return ConvertOldSession(dir, chosen, convert);
}

// The member's data changes at the end of a run, all at once: from the
// budget's reset on, the run's writes are held, and they are committed
// only when the import succeeded. Any other result takes them all back,
// so the budget, the balance sheet and the plans stay as they were.
std::int16_t BeginMemberWrites() {
  dblib::bt_hold_writes(true);
  TakeLibraryErrors();
  return ResetBudget();
}

// The dispatch on the mode; begin_writes runs before the first write.
std::int16_t RunImportSteps(const std::string& import_dir, const std::string& mode,
                            const std::string& sub_option,
                            const std::function<std::int16_t()>& begin_writes) {
  std::int16_t r = kImportDone;
  if (mode == "w") return ChooseAndConvertSession(import_dir, begin_writes);
  if (mode == "m") {
    if (sub_option == "9") r = ReformatMymBudget(import_dir);
    if (r == kImportDone) r = ImportMymBudget(import_dir, begin_writes);
    return r;
  }
  if (mode == "q") {
    if (sub_option == "w") r = RewriteQifTransactions(import_dir);
    if (r == kImportDone) r = begin_writes();
    if (r == kImportDone) r = ImportQuickenBudget(import_dir);
    return r;
  }
  return kImportBadMode;
}

std::int16_t FinishMemberWrites(std::int16_t r) {
  // A write or an open the library refused on the way is a failure even
  // where the routine that met it went on as if nothing was there.
  if (r == kImportDone)
    if (const int errors = TakeLibraryErrors(); errors > 0) {
      ImportLogf("The member's data cannot be written: the database library reported %d error(s)\n", errors);
      r = kImportWriteFailed;
    }
  if (r == kImportDone) {
    if (const std::int16_t st = dblib::bt_commit_writes(); st != 0) {
      ImportLogf("The member's data cannot be written: status %d\n", st);
      r = kImportWriteFailed;
    }
  } else {
    dblib::bt_discard_writes();
  }
  dblib::bt_hold_writes(false);
  // The rewritten budget file takes the user's file's name last, once the
  // member's data holds what was imported from it: a run that fails
  // leaves the user's file as it was, so that running it again reads what
  // the first run read.
  const std::int16_t renamed = EndDeferredRewrite(r == kImportDone);
  return r == kImportDone ? renamed : r;
}

}  // namespace

std::string MemberDirectoryPath(const std::string& db_dir) {
  if (db_dir.empty()) return db_dir;
  const char last = db_dir.back();
  if (last == '\\' || last == '/' || last == ':') return db_dir;
  return db_dir + "\\";
}

std::int16_t CheckImportArguments(const std::string& import_dir, const std::string& mode) {
  if (import_dir.size() > kImportDirMax) {
    ImportLogf("Import directory longer than %d characters: %s\n", static_cast<int>(kImportDirMax),
               import_dir.c_str());
    return kImportBadMode;
  }
  if (mode != "w" && mode != "m" && mode != "q") {
    ImportLogf("Unknown mode: %s\n", mode.c_str());
    return kImportBadMode;
  }
  if (mode == "w") {
    dos::FindData found;
    if (dos::find_first(import_dir + "*.qv", 0, &found) == dos::kOk) return kImportDone;
    ImportLogf("No session file: %s*.qv\n", import_dir.c_str());
    return kImportNoSession;
  }
  const std::string file = import_dir + (mode == "m" ? "qvbudget.txt" : "qvbudget.qif");
  if (dblib::file_opens(file)) return kImportDone;
  ImportLogf("Budget file missing: %s\n", file.c_str());
  return kImportInputMissing;
}

std::int16_t RunImportMode(const std::string& import_dir, const std::string& mode,
                           const std::string& sub_option) {
  DeferBudgetRewrites(true);
  const std::int16_t r = FinishMemberWrites(RunImportSteps(import_dir, mode, sub_option, BeginMemberWrites));
  // The portfolio tables of the session now in the database are the only
  // ones left for dbfimport.
  if (r == kImportDone && mode == "w")
    RemoveStalePortfolioTables(TheSessionImage(), import_dir + kWorkportDirName);
  return r;
}

int RunMemberImport(const std::vector<std::string>& args) {
  if (args.size() < 5) {
    // Nothing is touched without all five arguments: a missing database
    // directory or name would point the run at the wrong database.
    std::fprintf(stderr, "usage: memberimport DBDIR DBNAME IMPORTDIR MODE SUBOPTION\n");
    return kImportBadMode;
  }
  const std::string& db_dir = args[0];
  const std::string& db_name = args[1];
  const std::string& import_dir = args[2];

  dblib::install_library_seams(dblib::Profile::MemberImport);
  InstallImportHooks();
  dblib::library_settings().swap_file_name = "qv3imp.tmp";

  StartupBuffers buffers;
  buffers.wnd_stor = dos::heap_alloc(dos::HeapSource::Far, kWndStorBytes);
  if (!buffers.wnd_stor) {
    std::fputs("Cannot malloc wnd_stor", stdout);
    return kImportNoMemory;
  }
  buffers.invert_buffer = dos::heap_alloc(dos::HeapSource::Far, kInvertBufferBytes);
  if (!buffers.invert_buffer) {
    std::fputs("Cannot malloc invert_buffer", stdout);
    FreeBuffers(buffers);
    return kImportNoMemory;
  }
  buffers.dm_temp_buffer = dos::heap_alloc(dos::HeapSource::Far, kTempBufferBytes);
  if (!buffers.dm_temp_buffer) {
    std::fputs("dmTempBuffer failed\n", stdout);
    FreeBuffers(buffers);
    return kImportNoMemory;
  }
  dblib::library_settings().dmTempBuffer = static_cast<std::uint8_t*>(buffers.dm_temp_buffer);

  if (dblib::StrCacheControl(dblib::kStrCacheOpen, "qv3.str") != 0) {
    FreeBuffers(buffers);
    return kImportNoTexts;
  }

  dblib::open_swap_file();
  const bool started = dblib::DMStartup() == 1;
  dblib::OpenCurrentsEx();
  // The member database's file group: the directory named, with or
  // without its trailing separator. Refused when it is no existing
  // directory or the arguments do not fit, before anything could be
  // written to another database. Without a schema there is nothing to
  // point: the run ends as a budget object that cannot be made (5).
  const std::string member_dir = MemberDirectoryPath(db_dir);
  const bool is_dir = !db_dir.empty() && dos::is_dir(db_dir);
  const bool fits = member_dir.size() <= kMemberPathMax && db_name.size() <= kMemberNameMax;
  const bool placed = is_dir && fits && (!started || dblib::DMSetType(0, 1, db_name, member_dir, 0) != 0);

  OpenImportLog("qvbudget.out");
  std::int16_t r = kImportDone;
  if (!started) {
    ImportLogf("The database library cannot start\n");
    r = kImportCreateFailed;
  } else if (!is_dir) {
    ImportLogf("Member database directory not found: %s\n", db_dir.c_str());
    r = kImportBadMode;
  } else if (!placed) {
    ImportLogf("Member database cannot be set: %s %s\n", db_dir.c_str(), db_name.c_str());
    r = kImportBadMode;
  }
  // A run refused for its arguments leaves the member's budget as it was;
  // the budget is emptied, with the rest of the run's writes held, once
  // the dialogs and the pre-steps are through (RunImportMode).
  if (r == kImportDone) r = CheckImportArguments(import_dir, args[3]);
  if (r == kImportDone) {
    InitScreenAndMouse();
    r = RunImportMode(import_dir, args[3], args[4]);
  }
  CloseImportLog();
  // No DMShutdown: every object write has reached the record manager.
  dblib::library_settings().dmTempBuffer = nullptr;
  FreeBuffers(buffers);
  return r;
}

}  // namespace memberimport
