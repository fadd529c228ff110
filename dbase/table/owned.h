// Owners of what the library's routines acquire: a heap block, a table, an
// order, an open file, a setting to give back. An owner releases what it
// holds when its scope is left, by a return or by a raise, unless it was
// handed on with release().
//
//     DbTableOwner t(x_new<DbTable>(kTagTable));  // closed again on a raise
//     ...
//     return t.release();                         // handed on: kept open
//
// On the way out of a raise a release that fails itself is dropped: the first
// failure is the one reported. Where a failing release must raise (the
// success path of a close), end the ownership with close().
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace dbase {

// Runs a release on the way out of a raise, dropping a failure of its own.
template <class Release>
void x_release_quietly(Release&& release) noexcept {
  try {
    release();
  } catch (...) {
    // The failure being raised is the one reported.
  }
}

// Owns a handle (a pointer, or a file handle) that Release gives back; None
// is the value that holds nothing.
template <class Handle, auto Release, Handle None = Handle{}>
class XOwned {
 public:
  XOwned() = default;
  explicit XOwned(Handle h) noexcept : h_(h) {}
  XOwned(XOwned&& other) noexcept : h_(other.release()) {}
  XOwned& operator=(XOwned&& other) noexcept {
    if (this != &other) {
      drop();
      h_ = other.release();
    }
    return *this;
  }
  ~XOwned() { drop(); }

  Handle get() const noexcept { return h_; }
  Handle operator->() const noexcept requires std::is_pointer_v<Handle> { return h_; }
  explicit operator bool() const noexcept { return h_ != None; }

  // Hands the handle on: nothing is released.
  Handle release() noexcept { return std::exchange(h_, None); }
  // Releases now; a failure raises (and the handle is not released again).
  void close() {
    if (Handle h = release(); h != None) Release(h);
  }

 private:
  void drop() noexcept {
    if (Handle h = release(); h != None) x_release_quietly([h] { Release(h); });
  }
  Handle h_ = None;
};

// Runs an action when its scope is left by a raise, not by a return; a
// failure of the action itself is dropped.
template <class Action>
class XOnRaise {
 public:
  explicit XOnRaise(Action action) : action_(std::move(action)), raising_(std::uncaught_exceptions()) {}
  ~XOnRaise() {
    if (std::uncaught_exceptions() > raising_) x_release_quietly(action_);
  }
  XOnRaise(const XOnRaise&) = delete;
  XOnRaise& operator=(const XOnRaise&) = delete;

 private:
  Action action_;
  int raising_;
};

// Gives a variable back the value it had when the scope was entered.
template <class T>
class XRestore {
 public:
  explicit XRestore(T& variable) : variable_(variable), saved_(variable) {}
  ~XRestore() { variable_ = saved_; }
  XRestore(const XRestore&) = delete;
  XRestore& operator=(const XRestore&) = delete;

 private:
  T& variable_;
  T saved_;
};

}  // namespace dbase
