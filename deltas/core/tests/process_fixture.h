// The delta processor's test host: the object layer's test host (the
// sample schema started in a scratch directory; every class kept by the
// record manager unless a test declares it flat), the headless graphics
// screen, deltas' hooks and settings, and helpers that write delta files
// and read records back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"
#include "dblib/pool/currents.h"
#include "dblib/schema/schema_records.h"
#include "deltas/core/delta_process.h"
#include "deltas/core/field_patch.h"
#include "deltas/core/flat_seam.h"
#include "deltas/core/startup.h"
#include "deltas/core/tests/delta_bytes.h"
#include "deltas/screen/message_box.h"
#include "deltas/screen/screen_text.h"
#include "dialogs/ega_glyph.h"
#include "platform/dos/le_bytes.h"
#include "platform/screen/graphics.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/video.h"
#include "testsupport/objects_test_support.h"

namespace deltatest {

class ProcessTest : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    objtest::ObjectsTest::SetUp();
    dblib::OpenCurrents();
    screen::start_headless("");
    video::set_mode(video::kModeEga16);
    dialogs::EgaFontInit();
    deltas::reset_screen_text();
    deltas::reset_message_boxes();
    deltas::SetCoordinateScaling(11);
    deltas::reset_delta_run_state();
    deltas::ClearLocatorCache();
    deltas::ResetFlatUpdateOps();
    dblib::host_hooks().MsgBox = deltas::MsgBoxHook;
  }
  void TearDown() override {
    deltas::ResetFlatUpdateOps();
    deltas::reset_message_boxes();
    dblib::CloseCurrents();
    objtest::ObjectsTest::TearDown();
  }

  // Writes the delta file and applies it.
  int Apply(const DeltaBytes& d, const char* name = "test.dlt") {
    EXPECT_EQ(dos::write_file(scratch.file(name), d.bytes), dos::kOk);
    return deltas::Process(scratch.file(name));
  }
  // The records of a class in the order of an index, as text at an offset.
  std::vector<std::string> Walk(std::int16_t cls, std::int16_t index_id, int offset, int length) {
    std::vector<std::string> out;
    dblib::ObjectNumber o = dblib::DMFirst(cls, index_id);
    while (o != dblib::kNoObject) {
      out.push_back(text_at(o, offset, length));
      dblib::ObjectNumber n = dblib::DMNext(o, cls, index_id);
      dblib::DMRelease(o);
      o = n;
    }
    return out;
  }
  // The records of a class whose first field is a 16-bit number: by that
  // number, the text at an offset (walked on index 1).
  std::map<int, std::string> TextsByNumber(std::int16_t cls, int offset, int length) {
    std::map<int, std::string> out;
    for (dblib::ObjectNumber o = dblib::DMFirst(cls, 1); o != dblib::kNoObject;) {
      out[i16_at(o, 0)] = text_at(o, offset, length);
      dblib::ObjectNumber n = dblib::DMNext(o, cls, 1);
      dblib::DMRelease(o);
      o = n;
    }
    return out;
  }
  // The stored record of the object found by the first index's key.
  std::string Record(std::int16_t cls, const std::string& key) {
    std::string k = key;
    k.resize(64, '\0');
    dblib::ObjectNumber o = dblib::DMFindByKey(cls, reinterpret_cast<const std::uint8_t*>(k.data()));
    if (o == dblib::kNoObject) return {};
    std::uint8_t* p = dblib::DMObjectData(o);
    std::uint8_t* c = dblib::DMGetClass(cls);
    std::string r(reinterpret_cast<char*>(p), dblib::class_record_length(c));
    dblib::DMReleaseClass(cls);
    dblib::DMUnlockObject(o);
    dblib::DMRelease(o);
    return r;
  }
  std::vector<std::string> LogLinesWithout(const char* prefix_a = "dump_chunks",
                                           const char* prefix_b = "     ") {
    std::vector<std::string> out;
    for (const std::string& l : log_lines())
      if (l.rfind(prefix_a, 0) != 0 && l.rfind(prefix_b, 0) != 0) out.push_back(l);
    return out;
  }
  bool LogHas(const std::string& line) {
    for (const std::string& l : log_lines())
      if (l == line) return true;
    return false;
  }
};

inline std::int16_t I16(const std::string& r, std::size_t off) {
  return le::get_i16(reinterpret_cast<const std::uint8_t*>(r.data()) + off);
}
inline std::int32_t I32(const std::string& r, std::size_t off) {
  return le::get_i32(reinterpret_cast<const std::uint8_t*>(r.data()) + off);
}
inline float F32(const std::string& r, std::size_t off) {
  std::uint32_t u = le::get_u32(reinterpret_cast<const std::uint8_t*>(r.data()) + off);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace deltatest
