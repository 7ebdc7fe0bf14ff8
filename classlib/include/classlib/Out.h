// An out parameter that says whether the callee wrote it: a view of the
// caller's storage and of a flag that every assignment sets, so a write of
// the value the storage already held counts as a write too.
//
//   long count = 0;
//   bool written = false;
//   object.Query(classlib::Out<long>(count, written));
//
// An out VARIANT takes a value over instead (Out<VARIANT>::Attach).
//
// A member of a dispatch table that takes one has that parameter out only
// (DispatchTable.h).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <type_traits>

namespace classlib {

template <class T>
class Out {
  static_assert(std::is_arithmetic_v<T>, "an out parameter of this kind holds a number");

 public:
  Out(T& target, bool& written) : target_(&target), written_(&written) {}
  Out(const Out&) = default;
  Out& operator=(const Out&) = delete;

  Out& operator=(T value) {
    *target_ = value;
    *written_ = true;
    return *this;
  }

 private:
  T* target_;
  bool* written_;
};

// An out VARIANT: the target's value, whatever it was, is replaced by one
// the callee hands over.
template <>
class Out<VARIANT> {
 public:
  Out(VARIANT& target, bool& written) : target_(&target), written_(&written) {}
  Out(const Out&) = default;
  Out& operator=(const Out&) = delete;

  // The target takes `value` over (what it held is cleared); `value` is
  // left empty.
  void Attach(VARIANT& value) {
    VariantClear(target_);
    *target_ = value;
    VariantInit(&value);
    *written_ = true;
  }

 private:
  VARIANT* target_;
  bool* written_;
};

}  // namespace classlib
