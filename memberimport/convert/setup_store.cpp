/*
 * Builds the default store by binding the library's two configuration record routines as its
 * callbacks.
 */
#include "memberimport/convert/setup_store.h"

#include "dblib/member/config_records.h"

namespace memberimport {

SetupRecordStore DatabaseSetupStore() {
  SetupRecordStore store;
  store.read = dblib::ReadSetupRecord;
  store.write = dblib::WriteSetupRecord;
  return store;
}

}  // namespace memberimport
