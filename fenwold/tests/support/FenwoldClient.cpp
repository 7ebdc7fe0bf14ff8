#include "FenwoldClient.h"

#include <tlhelp32.h>

#include <cwchar>

namespace fenwold_test {

VARIANT I4(long value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

VARIANT UI2(unsigned short value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_UI2;
  V_UI2(&v) = value;
  return v;
}

VARIANT R8(double value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_R8;
  V_R8(&v) = value;
  return v;
}

VARIANT Bool(bool value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BOOL;
  V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT Str(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text ? SysAllocString(text) : nullptr;
  return v;
}

VARIANT Unknown(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_UNKNOWN;
  V_UNKNOWN(&v) = object;
  return v;
}

VARIANT Null() {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_NULL;
  return v;
}

VARIANT Ref(VARIANT* target) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&v) = target;
  return v;
}

VARIANT RefI4(long* target) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_I4;
  V_I4REF(&v) = target;
  return v;
}

VARIANT Vector(VARTYPE type, const std::vector<VARIANT>& values, LONG lower) {
  VARIANT v;
  VariantInit(&v);
  SAFEARRAYBOUND bound = {static_cast<ULONG>(values.size()), lower};
  SAFEARRAY* array = SafeArrayCreate(type, 1, &bound);
  if (!array) return v;
  for (size_t i = 0; i < values.size(); ++i) {
    LONG index = lower + static_cast<LONG>(i);
    VARIANT element;
    VariantInit(&element);
    VARIANT source = values[i];
    if (type == VT_BSTR && V_VT(&source) == VT_BSTR && !V_BSTR(&source)) continue;  // stays null
    if (type == VT_VARIANT) {
      SafeArrayPutElement(array, &index, &source);
    } else if (SUCCEEDED(VariantChangeType(&element, &source, 0, type))) {
      // Strings and interfaces go by their pointer; numbers by their bytes.
      void* data = (type == VT_BSTR) ? static_cast<void*>(V_BSTR(&element))
                   : (type == VT_UNKNOWN || type == VT_DISPATCH) ? static_cast<void*>(V_UNKNOWN(&element))
                                                                 : static_cast<void*>(&V_I1(&element));
      SafeArrayPutElement(array, &index, data);
      VariantClear(&element);
    }
  }
  V_VT(&v) = VT_ARRAY | type;
  V_ARRAY(&v) = array;
  return v;
}

VARIANT Strings(const std::vector<const wchar_t*>& texts, LONG lower) {
  std::vector<VARIANT> values;
  for (const wchar_t* text : texts) values.push_back(Str(text));
  VARIANT v = Vector(VT_BSTR, values, lower);
  for (VARIANT& value : values) VariantClear(&value);
  return v;
}

VARIANT Doubles(const std::vector<double>& numbers, LONG lower) {
  std::vector<VARIANT> values;
  for (double number : numbers) values.push_back(R8(number));
  return Vector(VT_R8, values, lower);
}

VARIANT Longs(const std::vector<long>& numbers, LONG lower) {
  std::vector<VARIANT> values;
  for (long number : numbers) values.push_back(I4(number));
  return Vector(VT_I4, values, lower);
}

VARIANT Matrix(VARTYPE type, ULONG rows) {
  VARIANT v;
  VariantInit(&v);
  SAFEARRAYBOUND bounds[2] = {{rows, 0}, {2, 0}};
  V_ARRAY(&v) = SafeArrayCreate(type, 2, bounds);
  V_VT(&v) = VT_ARRAY | type;
  return v;
}

Outcome Invoke(IDispatch* object, DISPID id, WORD flags, const std::vector<VARIANT>& args) {
  std::vector<VARIANT> argv(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  const bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS params = {argv.empty() ? nullptr : argv.data(), isPut ? &put : nullptr,
                       static_cast<UINT>(argv.size()), isPut ? 1u : 0u};
  Outcome out;
  VariantInit(&out.result);
  EXCEPINFO exception = {};
  out.invoke = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.result, &exception,
                              &out.argError);
  out.scode = exception.scode;
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return out;
}

long Query(IDispatch* object, DISPID id, std::vector<VARIANT> args) {
  Outcome out = Invoke(object, id, DISPATCH_METHOD, args);
  for (VARIANT& arg : args) VariantClear(&arg);
  if (FAILED(out.invoke)) return out.invoke == DISP_E_EXCEPTION ? out.scode : out.invoke;
  long value = out.value();
  VariantClear(&out.result);
  return value;
}

HRESULT SetHost(IDispatch* object, IUnknown* host) {
  return Invoke(object, kSetPFComPtr, DISPATCH_PROPERTYPUT, {Unknown(host)}).invoke;
}

DISPID IdOf(IDispatch* object, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
  return id;
}

VARIANT Get(IDispatch* object, const wchar_t* name, HRESULT* hr) {
  Outcome out = Invoke(object, IdOf(object, name), DISPATCH_PROPERTYGET, {});
  if (hr) *hr = out.invoke;
  return out.result;
}

HRESULT Put(IDispatch* object, const wchar_t* name, VARIANT value) {
  HRESULT hr = Invoke(object, IdOf(object, name), DISPATCH_PROPERTYPUT, {value}).invoke;
  VariantClear(&value);
  return hr;
}

std::wstring Hex(HRESULT hr) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

std::wstring Text(IDispatch* object, const wchar_t* name) {
  HRESULT hr = S_OK;
  VARIANT value = Get(object, name, &hr);
  if (FAILED(hr)) return L"<failed:" + Hex(hr) + L">";
  VARIANT text;
  VariantInit(&text);
  hr = VariantChangeType(&text, &value, 0, VT_BSTR);
  VariantClear(&value);
  if (FAILED(hr)) return L"<failed:" + Hex(hr) + L">";
  std::wstring out(V_BSTR(&text) ? V_BSTR(&text) : L"", SysStringLen(V_BSTR(&text)));
  VariantClear(&text);
  return out;
}

double Number(IDispatch* object, const wchar_t* name) {
  VARIANT value = Get(object, name);
  VARIANT number;
  VariantInit(&number);
  double out = -12345.0;
  if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8))) out = V_R8(&number);
  VariantClear(&value);
  return out;
}

bool Bounds(const VARIANT& value, LONG* lower, LONG* upper) {
  if (!(V_VT(&value) & VT_ARRAY) || !V_ARRAY(&value) || SafeArrayGetDim(V_ARRAY(&value)) != 1) return false;
  return SUCCEEDED(SafeArrayGetLBound(V_ARRAY(&value), 1, lower)) &&
         SUCCEEDED(SafeArrayGetUBound(V_ARRAY(&value), 1, upper));
}

std::vector<IDispatch*> Objects(const VARIANT& value) {
  std::vector<IDispatch*> objects;
  LONG lower = 0, upper = -1;
  if (V_VT(&value) != (VT_ARRAY | VT_DISPATCH) || !Bounds(value, &lower, &upper)) return objects;
  IDispatch** data = nullptr;
  if (FAILED(SafeArrayAccessData(V_ARRAY(&value), reinterpret_cast<void**>(&data)))) return objects;
  objects.assign(data, data + (upper - lower + 1));
  SafeArrayUnaccessData(V_ARRAY(&value));
  return objects;
}

std::vector<std::wstring> Texts(const VARIANT& value) {
  std::vector<std::wstring> texts;
  LONG lower = 0, upper = -1;
  if (V_VT(&value) != (VT_ARRAY | VT_BSTR) || !Bounds(value, &lower, &upper)) return texts;
  BSTR* data = nullptr;
  if (FAILED(SafeArrayAccessData(V_ARRAY(&value), reinterpret_cast<void**>(&data)))) return texts;
  for (LONG i = 0; i <= upper - lower; ++i)
    texts.push_back(data[i] ? std::wstring(data[i], SysStringLen(data[i])) : std::wstring(L"<null>"));
  SafeArrayUnaccessData(V_ARRAY(&value));
  return texts;
}

VARIANT Element(const VARIANT& value, LONG index) {
  VARIANT element;
  VariantInit(&element);
  if (V_VT(&value) == (VT_ARRAY | VT_VARIANT)) SafeArrayGetElement(V_ARRAY(&value), &index, &element);
  return element;
}

std::set<DWORD> ServerProcesses() {
  std::set<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W entry = {sizeof entry};
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, L"Fenwold.exe") == 0) pids.insert(entry.th32ProcessID);
  CloseHandle(snapshot);
  return pids;
}

}  // namespace fenwold_test
