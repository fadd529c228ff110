// Delta files with their field patches: the input is a delta file, applied
// by the delta processor to the sample research databases (the bond class
// 3090 in a flat ".dat" file with three records, the other classes with the
// record manager). Every file is applied or refused with a result, and the
// ".dat" is a sound flat file afterwards, its work files gone.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_file.h"
#include "dblib/pool/currents.h"
#include "deltas/core/delta_process.h"
#include "deltas/core/field_patch.h"
#include "deltas/core/flat_seam.h"
#include "deltas/screen/message_box.h"
#include "deltas/screen/screen_text.h"
#include "dialogs/ega_glyph.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"
#include "testsupport/flat_writer.h"

namespace {

constexpr std::int16_t kFlatBond = 3090;
constexpr std::uint16_t kFlatBondLength = 64;

// A stored bond of class 3090: number at 0, name at 2.
std::string stored_bond(int number, const std::string& name) {
  std::string r(4 + kFlatBondLength, '\0');
  r[0] = static_cast<char>(kFlatBond & 0xFF);
  r[1] = static_cast<char>(kFlatBond >> 8);
  r[4] = static_cast<char>(number & 0xFF);
  r[5] = static_cast<char>(number >> 8);
  r.replace(6, name.size(), name);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool screen_ready = [] {
    screen::start_headless("");
    // A box that waits for a key gets one; a wait beyond them all ends the
    // input as the program would end.
    screen::set_input_exhausted(255, [] { throw std::runtime_error("input exhausted"); });
    return true;
  }();
  (void)screen_ready;
  fuzz::clear_work_dir();
  fuzz::DatabaseHost host;
  if (!host.started()) fuzz::fail("delta_file", "the database library did not start");
  const std::vector<dblib::IndexEntry> indexes = flattest::class_indexes(kFlatBond);
  fuzz::write_file("bond.dat", flattest::build_flat_file(kFlatBondLength, indexes,
                                                         {stored_bond(20, "Beta"), stored_bond(10, "Alpha"),
                                                          std::nullopt, stored_bond(30, "Gamma")}));
  dblib::OpenCurrents();
  video::set_mode(video::kModeEga16);
  dialogs::EgaFontInit();
  deltas::reset_screen_text();
  deltas::reset_message_boxes();
  deltas::SetCoordinateScaling(11);
  deltas::reset_delta_run_state();
  deltas::delta_run_state().quiet = 1;
  deltas::ClearLocatorCache();
  deltas::InstallFlatUpdate();
  dblib::host_hooks().MsgBox = deltas::MsgBoxHook;
  dblib::AddFlatClass(kFlatBond, 0);
  dblib::AddFlatClass(kFlatBond, -1);
  screen::set_key_script("ENTER ENTER ENTER ENTER ENTER ENTER ENTER ENTER", nullptr);

  fuzz::write_file("in.dlt", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    deltas::Process("in.dlt");
  } catch (const std::runtime_error&) {
    // a wait that no key could end
  }
  dblib::CloseFlatFiles();
  const std::string dat = fuzz::read_file("bond.dat");
  const std::string fault = dblib::check_flat_file(dat, dblib::flat_index_order(indexes, kFlatBondLength));
  if (!fault.empty()) fuzz::fail("delta_file", "the flat file is damaged: " + fault);
  if (fuzz::file_exists("deltas.xxx")) fuzz::fail("delta_file", "the rebuild's work file was left behind");

  deltas::ResetFlatUpdateOps();
  deltas::reset_message_boxes();
  dblib::CloseCurrents();
  return 0;
}
