// A guard for an object's data: DMObjectData (or DMObjectInstance) when it
// is made, DMUnlockObject once when it ends (or at reset()), only when the
// data was had.
#pragma once

#include <cstdint>
#include <utility>

#include "dblib/base/held.h"
#include "dblib/objects/object_instance.h"

namespace dblib {

namespace object_guard {
struct Unlock {
  void operator()(ObjectNumber object) const { DMUnlockObject(object); }
};
}  // namespace object_guard

class ObjectHold : public Held<ObjectNumber, object_guard::Unlock> {
 public:
  enum class View { Record, Instance };  // DMObjectData or DMObjectInstance
  ObjectHold() = default;
  explicit ObjectHold(ObjectNumber object, View view = View::Record)
      : ObjectHold(object, view == View::Record ? DMObjectData(object) : DMObjectInstance(object)) {}

 private:
  ObjectHold(ObjectNumber object, std::uint8_t* data) : Held(object, data, data != nullptr) {}
};

}  // namespace dblib
