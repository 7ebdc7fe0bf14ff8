#include "classlib/ServerModule.h"

#include <oleauto.h>

#include <string>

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

HRESULT LocalServerModule::RegisterClassObjects(DWORD context, DWORD flags) {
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
