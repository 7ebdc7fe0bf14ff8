// A client of the server for the tests, the benchmark and the demo: the
// dispatch ids of IFenwold, argument values, calls through IDispatch and
// reading of the answers (arrays, result objects and their properties).
// Values made here belong to the caller (VariantClear them), except
// references, which point at the caller's storage.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <set>
#include <string>
#include <vector>

namespace fenwold_test {

enum FenwoldMember : DISPID {
  kGetStandards = 11,
  kSetPFComPtr = 12,
  kGetPipeFittingData = 13,
  kGetAllPipes = 14,
  kGetPipeFittingType = 15,
  kGetFrameWorkProfiles = 16,
  kGetAllBoltsOrScrews = 17,
  kGetWasher = 18,
  kGetNut = 19,
  kGetPipeFitting = 20,
  kGetCheckPipeFittingAvailability = 21,
  kGetAllPipesEx = 22,
};

VARIANT I4(long value);
VARIANT UI2(unsigned short value);
VARIANT R8(double value);
VARIANT Bool(bool value);
// A BSTR; null text gives a null BSTR.
VARIANT Str(const wchar_t* text);
VARIANT Unknown(IUnknown* object);  // not referenced: the caller's
VARIANT Null();
// A reference to the caller's VARIANT (as scripting hosts pass variables)
// or to a typed value.
VARIANT Ref(VARIANT* target);
VARIANT RefI4(long* target);

// A vector of the values (copied) as elements of `type`, from lower bound
// `lower`; its VARIANT (VT_ARRAY | type).
VARIANT Vector(VARTYPE type, const std::vector<VARIANT>& values, LONG lower = 0);
// Convenience forms of it.
VARIANT Strings(const std::vector<const wchar_t*>& texts, LONG lower = 0);
VARIANT Doubles(const std::vector<double>& numbers, LONG lower = 0);
VARIANT Longs(const std::vector<long>& numbers, LONG lower = 0);
// A two-dimensional array of `rows` x 2 elements of the type (zeros).
VARIANT Matrix(VARTYPE type, ULONG rows);

struct Outcome {
  HRESULT invoke = E_FAIL;   // what Invoke returned
  VARIANT result;            // the member's result (VT_I4 for a query)
  HRESULT scode = S_OK;      // the exception's code after DISP_E_EXCEPTION
  UINT argError = ~0u;
  long value() const { return V_VT(&result) == VT_I4 ? V_I4(&result) : static_cast<long>(0xDEADBEEF); }
};

// Invokes member `id` with the arguments in declared order; they stay the
// caller's.
Outcome Invoke(IDispatch* object, DISPID id, WORD flags, const std::vector<VARIANT>& args);
// A query member's numeric result (its HRESULT), or the Invoke failure
// (the exception's code after DISP_E_EXCEPTION). The arguments are the
// call's: cleared after it (references stay the caller's).
long Query(IDispatch* object, DISPID id, std::vector<VARIANT> args);
// SetPFComPtr (a put of a VT_UNKNOWN, null for none).
HRESULT SetHost(IDispatch* object, IUnknown* host);

// The dispatch id of a name, or DISPID_UNKNOWN.
DISPID IdOf(IDispatch* object, const wchar_t* name);
// A property read by name; VT_EMPTY (and *hr the failure) when it fails.
VARIANT Get(IDispatch* object, const wchar_t* name, HRESULT* hr = nullptr);
HRESULT Put(IDispatch* object, const wchar_t* name, VARIANT value);
// A property as text (VariantChangeType to VT_BSTR), "<failed:0x...>" on
// failure.
std::wstring Text(IDispatch* object, const wchar_t* name);
double Number(IDispatch* object, const wchar_t* name);

// The objects of a VT_ARRAY | VT_DISPATCH VARIANT (borrowed; a null
// element is a null pointer); empty for anything else.
std::vector<IDispatch*> Objects(const VARIANT& value);
// The elements of a VT_ARRAY | VT_BSTR VARIANT, "<null>" for a null one.
std::vector<std::wstring> Texts(const VARIANT& value);
// The lower and upper bound of a one-dimensional array VARIANT.
bool Bounds(const VARIANT& value, LONG* lower, LONG* upper);
// Element i of a VT_ARRAY | VT_VARIANT VARIANT (a copy).
VARIANT Element(const VARIANT& value, LONG index);

std::wstring Hex(HRESULT hr);

// The process ids of the server now running.
std::set<DWORD> ServerProcesses();

}  // namespace fenwold_test
