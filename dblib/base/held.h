// The shape of the library's guards for paired calls: a holder that gives
// back what it holds once, when it ends or when reset() is called. Moving a
// holder moves the duty to give back; forget() drops it without giving back
// (for a hold whose pool is already gone).
#pragma once

#include <utility>

namespace dblib {

// Key: what the give-back call is made with; GiveBack: a function object
// that makes it.
template <typename Key, typename GiveBack>
class Held {
 public:
  Held() = default;
  explicit Held(Key key) : key_(std::move(key)), engaged_(true) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held(Held&& other) noexcept : key_(std::move(other.key_)), engaged_(std::exchange(other.engaged_, false)) {}
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      reset();
      key_ = std::move(other.key_);
      engaged_ = std::exchange(other.engaged_, false);
    }
    return *this;
  }
  ~Held() { reset(); }

  // Gives back now (once).
  void reset() {
    if (std::exchange(engaged_, false)) GiveBack{}(key_);
  }
  // Drops the hold without giving it back.
  void forget() { engaged_ = false; }
  bool engaged() const { return engaged_; }
  const Key& key() const { return key_; }

 private:
  Key key_{};
  bool engaged_ = false;
};

}  // namespace dblib
