#include "ServerClient.h"

namespace morphalink_test {

STDMETHODIMP RecordingSink::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || (answerSink_ && IsEqualIID(riid, IID_IJTransMessage))) {
    *object = static_cast<IJTransMessage*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) RecordingSink::AddRef() { return ++refs_; }
STDMETHODIMP_(ULONG) RecordingSink::Release() { return --refs_; }

STDMETHODIMP RecordingSink::LogMsg(unsigned long nID, BSTR bsMessage, long bIsBulk, long bCatia) {
  LoggedMessage message{nID, bsMessage != nullptr,
                        bsMessage ? std::wstring(bsMessage, SysStringLen(bsMessage)) : std::wstring(),
                        bIsBulk, bCatia};
  messages_.push_back(std::move(message));
  if (hook_ && messages_.size() > hookAt_) {
    std::function<void()> hook = std::move(hook_);
    hook_ = nullptr;
    hook();
  }
  return S_OK;
}

HRESULT CreateServerObject(REFCLSID clsid, REFIID riid, void** object) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, riid, object);
}

const std::vector<TranslatorClassInfo>& TranslatorClasses() {
  static const std::vector<TranslatorClassInfo> classes = {
      {L"Catia3D", &CLSID_Catia3D, &IID_ICatia3D},
      {L"Iges3D", &CLSID_Iges3D, &IID_IIges3D},
      {L"ProE3D", &CLSID_ProE3D, &IID_IProE3D},
      {L"Step3D", &CLSID_Step3D, &IID_IStep3D},
  };
  return classes;
}

namespace {

BSTR MakeBstr(const wchar_t* text) { return text ? SysAllocString(text) : nullptr; }

// Holds the four BSTRs of one call.
struct Paths {
  explicit Paths(const ConversionArgs& args)
      : config(MakeBstr(args.config)),
        foreign(MakeBstr(args.foreign)),
        intermediate(MakeBstr(args.intermediate)),
        log(MakeBstr(args.log)) {}
  ~Paths() {
    SysFreeString(config);
    SysFreeString(foreign);
    SysFreeString(intermediate);
    SysFreeString(log);
  }
  BSTR config, foreign, intermediate, log;
};

// Makes one early-bound call on the object's translator interface.
// ICatia3D stands for all four: their method tables are the same.
template <typename Call>
HRESULT WithTranslator(IUnknown* object, REFIID iid, Call call) {
  ICatia3D* translator = nullptr;
  HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&translator));
  if (FAILED(hr)) return hr;
  hr = call(translator);
  translator->Release();
  return hr;
}

}  // namespace

HRESULT EarlyImport(IUnknown* object, REFIID iid, const ConversionArgs& args) {
  Paths paths(args);
  return WithTranslator(object, iid, [&](ICatia3D* translator) {
    return translator->Import(args.pTransUnk, args.bIsPart, args.bIsBulk, paths.config, paths.foreign,
                              paths.intermediate, paths.log);
  });
}

HRESULT EarlyExport(IUnknown* object, REFIID iid, const ConversionArgs& args) {
  Paths paths(args);
  return WithTranslator(object, iid, [&](ICatia3D* translator) {
    return translator->Export(args.pTransUnk, args.bIsPart, args.bIsBulk, paths.config, paths.foreign,
                              paths.intermediate, paths.log);
  });
}

HRESULT EarlyGetPID(IUnknown* object, REFIID iid, int* pid) {
  return WithTranslator(object, iid, [&](ICatia3D* translator) { return translator->GetPID(pid); });
}

namespace {

HRESULT DispatchId(IDispatch* object, const wchar_t* name, DISPID* id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

}  // namespace

HRESULT LateInvoke(IDispatch* object, const wchar_t* method, const ConversionArgs& args,
                   HRESULT* scode) {
  DISPID id;
  HRESULT hr = DispatchId(object, method, &id);
  if (FAILED(hr)) return hr;
  Paths paths(args);
  // Arguments go in reverse order.
  VARIANT argv[7];
  for (VARIANT& v : argv) VariantInit(&v);
  V_VT(&argv[6]) = VT_UNKNOWN;
  V_UNKNOWN(&argv[6]) = args.pTransUnk;
  V_VT(&argv[5]) = VT_I4;
  V_I4(&argv[5]) = args.bIsPart;
  V_VT(&argv[4]) = VT_I4;
  V_I4(&argv[4]) = args.bIsBulk;
  BSTR texts[] = {paths.config, paths.foreign, paths.intermediate, paths.log};
  for (int i = 0; i < 4; ++i) {
    V_VT(&argv[3 - i]) = VT_BSTR;
    V_BSTR(&argv[3 - i]) = texts[i];
  }
  DISPPARAMS params = {argv, nullptr, 7, 0};
  EXCEPINFO exception = {};
  UINT argError = 0;
  VARIANT result;
  VariantInit(&result);
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                      &exception, &argError);
  if (scode) *scode = hr == DISP_E_EXCEPTION ? exception.scode : hr;
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
  return hr;
}

HRESULT LateGetPID(IDispatch* object, int* pid, VARTYPE type) {
  DISPID id;
  HRESULT hr = DispatchId(object, L"GetPID", &id);
  if (FAILED(hr)) return hr;
  VARIANT arg, held;
  VariantInit(&arg);
  VariantInit(&held);
  V_VT(&arg) = VT_BYREF | type;
  V_BYREF(&arg) = pid;
  if (type == VT_VARIANT) V_VARIANTREF(&arg) = &held;
  DISPPARAMS params = {&arg, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                      nullptr, nullptr);
  VariantClear(&result);
  if (type == VT_VARIANT) {
    VARIANT number;
    VariantInit(&number);
    *pid = SUCCEEDED(VariantChangeType(&number, &held, 0, VT_I4)) ? V_I4(&number) : -1;
    VariantClear(&held);
  }
  return hr;
}

HRESULT LateInvokeWith(IDispatch* object, const wchar_t* method, std::vector<VARIANT>& args, HRESULT* scode,
                       UINT* argError) {
  DISPID id;
  HRESULT hr = DispatchId(object, method, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> argv(args.rbegin(), args.rend());  // reverse order
  DISPPARAMS params = {argv.data(), nullptr, static_cast<UINT>(argv.size()), 0};
  EXCEPINFO exception = {};
  VARIANT result;
  VariantInit(&result);
  UINT error = ~0u;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, &error);
  if (scode) *scode = hr == DISP_E_EXCEPTION ? exception.scode : hr;
  if (argError) *argError = error;
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
  return hr;
}

}  // namespace morphalink_test
