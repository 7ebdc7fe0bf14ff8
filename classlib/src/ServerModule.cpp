#include "classlib/ServerModule.h"

#include <oleauto.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "classlib/ClassFactory.h"
#include "classlib/Registrar.h"
#include "classlib/TypeInfoCache.h"

namespace classlib {
namespace {

LocalServerModule* g_current = nullptr;

// Loads the type library that the module carries as TYPELIB resource 1.
HRESULT LoadOwnTypeLib(HINSTANCE instance, ITypeLib** typeLib, std::wstring* path) {
  wchar_t buffer[MAX_PATH];
  HRESULT hr = GetModulePath(instance, buffer, MAX_PATH);
  if (FAILED(hr)) return hr;
  *path = buffer;
  return LoadTypeLibEx(buffer, REGKIND_NONE, typeLib);
}

// Wine's type-library marshaller looks a library up with the neutral locale
// only; a library of another locale is also entered under locale 0.
std::wstring NeutralLocaleKey(const TLIBATTR& attributes) {
  wchar_t guid[40];
  StringFromGUID2(attributes.guid, guid, 40);
  wchar_t key[96];
  wsprintfW(key, L"TypeLib\\%s\\%x.%x\\0", guid, attributes.wMajorVerNum,
            attributes.wMinorVerNum);
  return key;
}

// The interfaces of the program's own type library.
std::vector<IID> LibraryInterfaces(HINSTANCE instance) {
  std::vector<IID> iids;
  ITypeLib* typeLib = nullptr;
  std::wstring path;
  if (FAILED(LoadOwnTypeLib(instance, &typeLib, &path))) return iids;
  for (UINT i = 0, count = typeLib->GetTypeInfoCount(); i < count; ++i) {
    TYPEKIND kind;
    ITypeInfo* info = nullptr;
    if (FAILED(typeLib->GetTypeInfoType(i, &kind)) || (kind != TKIND_DISPATCH && kind != TKIND_INTERFACE) ||
        FAILED(typeLib->GetTypeInfo(i, &info)))
      continue;
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
      iids.push_back(attributes->guid);
      info->ReleaseTypeAttr(attributes);
    }
    info->Release();
  }
  typeLib->Release();
  return iids;
}

}  // namespace

// The object kept marshalled for the interfaces: it answers each of them
// and nothing calls it (its marshal data stays in its streams).
class MarshalKeeper final : public IDispatch {
 public:
  explicit MarshalKeeper(std::vector<IID> iids) : iids_(std::move(iids)) {}
  MarshalKeeper(const MarshalKeeper&) = delete;
  MarshalKeeper& operator=(const MarshalKeeper&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    bool answered = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch);
    for (const IID& iid : iids_) answered = answered || IsEqualIID(riid, iid);
    if (!answered) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // Marshals each interface table-strong; one that cannot be marshalled
  // (no proxy for it) is left out.
  void MarshalAll() {
    std::vector<IID> all = {IID_IUnknown, IID_IDispatch};
    all.insert(all.end(), iids_.begin(), iids_.end());
    for (const IID& iid : all) {
      IStream* stream = nullptr;
      if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) continue;
      if (SUCCEEDED(CoMarshalInterface(stream, iid, static_cast<IDispatch*>(this), MSHCTX_LOCAL, nullptr,
                                       MSHLFLAGS_TABLESTRONG)))
        streams_.push_back(stream);
      else
        stream->Release();
    }
  }
  // Ends the marshalling without waiting on any call.
  void Disconnect() {
    CoDisconnectObject(static_cast<IDispatch*>(this), 0);
    for (IStream* stream : streams_) stream->Release();
    streams_.clear();
  }

 private:
  ~MarshalKeeper() = default;

  std::vector<IID> iids_;
  std::vector<IStream*> streams_;
  volatile LONG refs_ = 1;
};

namespace {

HRESULT RegisterNeutralLocale(const TLIBATTR& attributes, const std::wstring& path) {
  if (attributes.lcid == 0) return S_OK;
  std::wstring key = NeutralLocaleKey(attributes) + L"\\win64";
  LONG status = RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, path.c_str(),
                                static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

void UnregisterNeutralLocale(const TLIBATTR& attributes) {
  if (attributes.lcid == 0) return;
  std::wstring key = NeutralLocaleKey(attributes);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
}

}  // namespace

HRESULT GetModulePath(HINSTANCE instance, wchar_t* path, DWORD size) {
  DWORD length = GetModuleFileNameW(instance, path, size);
  if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
  if (length >= size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

LocalServerModule::LocalServerModule() { g_current = this; }

LocalServerModule::~LocalServerModule() {
  if (g_current == this) g_current = nullptr;
}

LocalServerModule* LocalServerModule::Current() { return g_current; }

HRESULT LocalServerModule::Init(ObjectEntry* map, HINSTANCE instance, const GUID* libid) {
  map_ = map;
  instance_ = instance;
  libid_ = libid;
  return S_OK;
}

void LocalServerModule::Term() {
  ReleaseKeptInterfaces();
  for (ObjectEntry* entry = map_; entry && entry->clsid; ++entry) {
    if (entry->classObject) entry->classObject->Release();
    entry->classObject = nullptr;
  }
  ReleaseCachedTypeInfo();
}

LONG LocalServerModule::Lock() { return ++lockCount_; }

LONG LocalServerModule::Unlock() { return --lockCount_; }

HRESULT LocalServerModule::UpdateRegistryFromResource(UINT id, bool registering) {
  wchar_t path[MAX_PATH];
  HRESULT hr = GetModulePath(instance_, path, MAX_PATH);
  if (FAILED(hr)) return hr;
  std::wstring raw = EscapeForScript(path);
  Replacements replacements{{L"Module", L"\"" + raw + L"\""}, {L"Module_Raw", raw}};
  return ApplyRegistryScriptResource(instance_, id, replacements, registering);
}

HRESULT LocalServerModule::ApplyClassScripts(bool registering) {
  for (ObjectEntry* entry = map_; entry && entry->clsid; ++entry) {
    HRESULT hr = UpdateRegistryFromResource(entry->scriptId, registering);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT LocalServerModule::RegisterServer() {
  HRESULT hr = ApplyClassScripts(true);
  if (FAILED(hr)) return hr;
  ITypeLib* typeLib = nullptr;
  std::wstring path;
  hr = LoadOwnTypeLib(instance_, &typeLib, &path);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(typeLib, &path[0], nullptr);
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(hr)) hr = typeLib->GetLibAttr(&attributes);
  if (SUCCEEDED(hr)) {
    hr = RegisterNeutralLocale(*attributes, path);
    typeLib->ReleaseTLibAttr(attributes);
  }
  typeLib->Release();
  return hr;
}

HRESULT LocalServerModule::UnregisterServer() {
  HRESULT hr = ApplyClassScripts(false);
  if (FAILED(hr)) return hr;
  ITypeLib* typeLib = nullptr;
  std::wstring path;
  hr = LoadOwnTypeLib(instance_, &typeLib, &path);
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = typeLib->GetLibAttr(&attributes);
  if (SUCCEEDED(hr)) {
    UnregisterNeutralLocale(*attributes);
    hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                           attributes->lcid, attributes->syskind);
    typeLib->ReleaseTLibAttr(attributes);
  }
  typeLib->Release();
  return hr;
}

void LocalServerModule::KeepInterfacesMarshalled() {
  if (keeper_) return;
  keeper_ = new (std::nothrow) MarshalKeeper(LibraryInterfaces(instance_));
  if (keeper_) keeper_->MarshalAll();
}

void LocalServerModule::ReleaseKeptInterfaces() {
  if (!keeper_) return;
  keeper_->Disconnect();
  keeper_->Release();
  keeper_ = nullptr;
}

HRESULT LocalServerModule::RegisterClassObjects(DWORD context, DWORD flags) {
  KeepInterfacesMarshalled();
  for (ObjectEntry* entry = map_; entry && entry->clsid; ++entry) {
    if (!entry->classObject) {
      HRESULT hr = ClassFactory::Create(entry->createInstance, &entry->classObject);
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = CoRegisterClassObject(*entry->clsid, entry->classObject, context, flags,
                                       &entry->cookie);
    if (FAILED(hr)) {
      entry->cookie = 0;
      return hr;
    }
  }
  return S_OK;
}

HRESULT LocalServerModule::RevokeClassObjects() {
  for (ObjectEntry* entry = map_; entry && entry->clsid; ++entry) {
    if (entry->cookie == 0) continue;
    HRESULT hr = CoRevokeClassObject(entry->cookie);
    if (FAILED(hr)) return hr;
    entry->cookie = 0;
  }
  return S_OK;
}

}  // namespace classlib
