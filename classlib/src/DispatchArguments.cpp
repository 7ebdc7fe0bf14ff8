#include "classlib/DispatchArguments.h"

#include <cstring>

namespace classlib {
namespace {

// Bytes of a by-reference value of the type, 0 for a type that cannot be
// passed by reference here.
size_t StorageSize(VARTYPE type) {
  switch (type) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// The type a VARIANT carries for a value of the type.
VARTYPE CarriedType(VARTYPE type) {
  return type == VT_INT ? VT_I4 : type == VT_UINT ? VT_UI4 : type;
}

// A typed reference of the caller's that points at storage of the type.
bool SameStorage(VARTYPE passed, VARTYPE declared) { return CarriedType(passed) == CarriedType(declared); }

// Releases what the value at `where` (of the type) owns.
void ReleaseAt(VARTYPE type, void* where) {
  switch (type) {
    case VT_BSTR: SysFreeString(*static_cast<BSTR*>(where)); break;
    case VT_UNKNOWN: case VT_DISPATCH:
      if (*static_cast<IUnknown**>(where)) (*static_cast<IUnknown**>(where))->Release();
      break;
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(where)); break;
    default: break;
  }
}

// `out` becomes a copy of the caller's value in the type: references
// followed, strings copied, interfaces referenced. A failure is the
// platform's code for it (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, ...).
HRESULT ConvertValue(VARIANT* source, VARTYPE type, VARIANT* out) {
  VariantInit(out);
  HRESULT hr;
  if (type == VT_VARIANT) {
    hr = VariantCopyInd(out, source);
  } else {
    VARIANT plain;
    VariantInit(&plain);
    hr = VariantCopyInd(&plain, source);
    if (SUCCEEDED(hr)) hr = VariantChangeType(out, &plain, 0, CarriedType(type));
    VariantClear(&plain);
    if (SUCCEEDED(hr)) V_VT(out) = type;
  }
  if (FAILED(hr)) {
    VariantInit(out);
    return hr;
  }
  return S_OK;
}

}  // namespace

void DispatchArguments::Clear() {
  for (Argument& arg : m_args) {
    if (arg.byRef)
      VariantClear(&arg.storage);
    else
      VariantClear(&arg.value);
  }
  m_args.clear();
}

HRESULT DispatchArguments::Convert(const DISPPARAMS* params, const ParamType* types, UINT count, UINT* argError) {
  Clear();
  UINT given = params && params->rgvarg ? params->cArgs : 0;
  UINT named = params && params->rgdispidNamedArgs ? params->cNamedArgs : 0;
  if (given != count || named > given) return DISP_E_BADPARAMCOUNT;
  // Which argument (index in rgvarg) each parameter takes.
  std::vector<UINT> source(count, ~0u);
  UINT positional = given - named;
  for (UINT p = 0; p < positional; ++p) source[p] = given - 1 - p;
  for (UINT k = 0; k < named; ++k) {
    DISPID id = params->rgdispidNamedArgs[k];
    UINT p = id == DISPID_PROPERTYPUT ? count - 1 : static_cast<UINT>(id);
    if (id < 0 && id != DISPID_PROPERTYPUT) p = count;
    if (p >= count || source[p] != ~0u) {
      if (argError) *argError = k;
      return DISP_E_PARAMNOTFOUND;
    }
    source[p] = k;
  }
  m_args.reserve(count);  // by-reference values point into the elements
  for (UINT p = 0; p < count; ++p) {
    m_args.emplace_back();
    Argument& arg = m_args.back();
    HRESULT hr = ConvertOne(types[p], &params->rgvarg[source[p]], arg);
    if (FAILED(hr)) {
      m_args.pop_back();
      Clear();
      if (argError) *argError = source[p];
      return hr;
    }
  }
  return S_OK;
}

HRESULT DispatchArguments::ConvertOne(const ParamType& type, VARIANT* caller, Argument& arg) {
  VariantInit(&arg.value);
  VariantInit(&arg.storage);
  VariantInit(&arg.initial);
  arg.caller = caller;
  arg.byRef = (type.type & VT_BYREF) != 0;
  arg.giveBack = false;
  arg.written = false;
  if (!arg.byRef) return ConvertValue(caller, type.type, &arg.value);

  VARTYPE base = type.type & ~VT_BYREF;
  if (!StorageSize(base)) return DISP_E_TYPEMISMATCH;
  VARTYPE passed = V_VT(caller);
  if (passed == (VT_BYREF | VT_VARIANT)) {
    if (!V_VARIANTREF(caller)) return DISP_E_TYPEMISMATCH;
    arg.giveBack = true;
  } else if (passed & VT_BYREF) {
    if (!SameStorage(passed & ~VT_BYREF, base) || !V_BYREF(caller)) return DISP_E_TYPEMISMATCH;
    arg.giveBack = true;
  } else if (type.direction == ParamDirection::InOut) {
    return DISP_E_TYPEMISMATCH;  // an in/out value needs a place to go back to
  }  // an out value passed as a plain value (a script's literal) is dropped
  if (type.direction == ParamDirection::Out) {
    // Nothing of the caller's is read: the value starts zero.
    std::memset(&arg.storage, 0, sizeof arg.storage);
    V_VT(&arg.storage) = base == VT_VARIANT ? VT_EMPTY : base;
  } else {
    HRESULT hr = ConvertValue(caller, base, &arg.storage);
    if (FAILED(hr)) return hr;
  }
  if (base == VT_VARIANT) {
    // The storage is a VARIANT of its own: the member gets its address.
    V_VT(&arg.value) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&arg.value) = &arg.storage;
  } else {
    V_VT(&arg.value) = VT_BYREF | base;
    V_BYREF(&arg.value) = &V_I8(&arg.storage);
  }
  std::memcpy(&arg.initial, &arg.storage, sizeof(VARIANT));
  return S_OK;
}

void DispatchArguments::WriteBack() {
  for (Argument& arg : m_args) {
    if (!arg.byRef || !arg.giveBack) continue;
    if (!arg.written && std::memcmp(&arg.initial, &arg.storage, sizeof(VARIANT)) == 0) continue;  // left alone
    VARTYPE base = V_VT(&arg.value) & ~VT_BYREF;
    if (V_VT(arg.caller) == (VT_BYREF | VT_VARIANT)) {
      VARIANT* target = V_VARIANTREF(arg.caller);
      VariantClear(target);
      std::memcpy(target, &arg.storage, sizeof(VARIANT));
      if (base != VT_VARIANT) V_VT(target) = CarriedType(base);
    } else {
      void* target = V_BYREF(arg.caller);
      ReleaseAt(base, target);
      std::memcpy(target, base == VT_VARIANT ? static_cast<void*>(&arg.storage) : &V_I8(&arg.storage),
                  StorageSize(base));
    }
    VariantInit(&arg.storage);  // the value is the caller's now
  }
}

}  // namespace classlib
