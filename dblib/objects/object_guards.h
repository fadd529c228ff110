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
  ObjectHold(ObjectHold&& other) noexcept
      : Held(std::move(other)), data_(std::exchange(other.data_, nullptr)) {}
  ObjectHold& operator=(ObjectHold&& other) noexcept {
    Held::operator=(std::move(other));
    data_ = std::exchange(other.data_, nullptr);
    return *this;
  }
  std::uint8_t* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  ObjectHold(ObjectNumber object, std::uint8_t* data) : data_(data) {
    if (data) Held::operator=(Held(object));
  }
  std::uint8_t* data_ = nullptr;
};

}  // namespace dblib
