// The shape of the library's guards for paired calls: a holder of what a
// get answered (an address, or nullptr) that gives back once, when it ends
// or when reset() is called. Moving a holder moves the duty to give back;
// forget() drops it without giving back (for a hold whose pool is already
// gone, or a miss its caller does not give back).
#pragma once

#include <cstdint>
#include <utility>

namespace dblib {

// Key: what the give-back call is made with; GiveBack: a function object
// that makes it.
template <typename Key, typename GiveBack>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held(Held&& other) noexcept
      : key_(std::move(other.key_)),
        data_(std::exchange(other.data_, nullptr)),
        engaged_(std::exchange(other.engaged_, false)) {}
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      reset();
      key_ = std::move(other.key_);
      data_ = std::exchange(other.data_, nullptr);
      engaged_ = std::exchange(other.engaged_, false);
    }
    return *this;
  }
  ~Held() { reset(); }

  // What the get answered, or nullptr.
  std::uint8_t* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Gives back now (once).
  void reset() {
    data_ = nullptr;
    if (std::exchange(engaged_, false)) GiveBack{}(key_);
  }
  // Drops the hold without giving it back.
  void forget() {
    data_ = nullptr;
    engaged_ = false;
  }
  bool engaged() const { return engaged_; }

 protected:
  // engaged: whether the give-back is owed.
  Held(Key key, std::uint8_t* data, bool engaged) : key_(std::move(key)), data_(data), engaged_(engaged) {}

 private:
  Key key_{};
  std::uint8_t* data_ = nullptr;
  bool engaged_ = false;
};

}  // namespace dblib
