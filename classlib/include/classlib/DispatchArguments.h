// The arguments of one IDispatch::Invoke, converted to the types a member
// declares before the member is called, and the by-reference ones given
// back after it.
//
// Each argument becomes an owned copy of the declared type (strings and
// interfaces copied, references taken), released when the object goes, on
// every path: a conversion that fails part-way keeps nothing of the caller's.
// A by-reference parameter gets storage of its declared type here; the
// caller's argument may be a reference of that type, a reference to a
// VARIANT (as scripting hosts pass a variable), or, for an in or out
// parameter, a plain value (an out value then goes nowhere). An in/out
// parameter's storage starts as a converted copy of the caller's value; an
// out parameter's starts zero (empty for a VARIANT), and the caller's value
// is neither read nor converted, so whatever a variable held before cannot
// fail the call. After the call, a by-reference
// argument takes the member's value where the member wrote it (it said so
// through Written) or changed it; one it left alone stays as passed.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

namespace classlib {

enum class ParamDirection : unsigned char { In, Out, InOut };

// One declared parameter: its automation type, VT_BYREF added for a
// by-reference one (VT_BYREF | VT_VARIANT for a VARIANT*).
struct ParamType {
  VARTYPE type;
  ParamDirection direction;
};

class DispatchArguments {
 public:
  DispatchArguments() = default;
  ~DispatchArguments() { Clear(); }
  DispatchArguments(const DispatchArguments&) = delete;
  DispatchArguments& operator=(const DispatchArguments&) = delete;

  // Converts the arguments of `params` (positional ones last to first, named
  // ones by their parameter index; DISPID_PROPERTYPUT names the last
  // parameter) to the `count` declared types. DISP_E_BADPARAMCOUNT when the
  // number differs, DISP_E_PARAMNOTFOUND for a name that is no parameter or
  // one given twice, the conversion's own code for a value that does not
  // convert (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW for a number out of the
  // type's range, E_OUTOFMEMORY when a copy cannot be made) and
  // DISP_E_TYPEMISMATCH for a reference of another type; *argError then
  // holds the argument's index in rgvarg. On failure nothing is kept.
  HRESULT Convert(const DISPPARAMS* params, const ParamType* types, UINT count, UINT* argError);

  UINT Count() const { return static_cast<UINT>(m_args.size()); }
  // The converted argument of parameter i (declared order). By value: a
  // VARIANT of the declared type. By reference: a VARIANT typed
  // VT_BYREF | the declared type whose reference is the storage here.
  VARIANT& Value(UINT i) { return m_args[i].value; }
  // Where a by-reference parameter's storage is (the member's pointer).
  void* Storage(UINT i) { return V_BYREF(&m_args[i].value); }
  // Set by a member that wrote parameter i's storage: the value goes back
  // even where it equals the value the storage started with.
  bool& Written(UINT i) { return m_args[i].written; }

  // Gives the by-reference values the member wrote or changed back to the
  // caller's arguments (into a VARIANT the value goes with the declared
  // type, VT_I4 and VT_UI4 for VT_INT and VT_UINT); arguments passed by
  // value, and values the member left alone, stay as the caller passed
  // them.
  void WriteBack();

  // Releases every copy.
  void Clear();

 private:
  struct Argument {
    VARIANT value;      // by value: the copy; by reference: VT_BYREF to `storage`
    VARIANT storage;    // by reference: the declared type's storage
    VARIANT initial;    // by reference: storage as the member got it (bitwise)
    VARIANT* caller;    // the caller's argument
    bool byRef;
    bool giveBack;      // the caller passed a reference
    bool written;       // the member said it wrote the storage
  };

  HRESULT ConvertOne(const ParamType& type, VARIANT* caller, Argument& arg);

  std::vector<Argument> m_args;
};

}  // namespace classlib
