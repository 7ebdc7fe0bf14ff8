#include "classlib/TypeInfoCache.h"

#include <vector>

#include "classlib/ServerModule.h"

namespace classlib {
namespace {

struct CachedInfo {
  GUID libid;
  WORD major;
  WORD minor;
  IID iid;
  ITypeInfo* info;
};

class Cache {
 public:
  Cache() { InitializeCriticalSection(&lock_); }
  ~Cache() { DeleteCriticalSection(&lock_); }  // entries were released by Term

  HRESULT Get(const GUID& libid, WORD major, WORD minor, REFIID iid, ITypeInfo** info) {
    EnterCriticalSection(&lock_);
    HRESULT hr = GetLocked(libid, major, minor, iid, info);
    LeaveCriticalSection(&lock_);
    return hr;
  }

  void Clear() {
    EnterCriticalSection(&lock_);
    for (CachedInfo& entry : entries_) entry.info->Release();
    entries_.clear();
    LeaveCriticalSection(&lock_);
  }

 private:
  HRESULT GetLocked(const GUID& libid, WORD major, WORD minor, REFIID iid, ITypeInfo** info) {
    for (const CachedInfo& entry : entries_) {
      if (IsEqualGUID(entry.libid, libid) && entry.major == major && entry.minor == minor &&
          IsEqualIID(entry.iid, iid)) {
        entry.info->AddRef();
        *info = entry.info;
        return S_OK;
      }
    }
    ITypeLib* typeLib = nullptr;
    HRESULT hr = LoadRegTypeLib(libid, major, minor, LOCALE_NEUTRAL, &typeLib);
    if (FAILED(hr)) hr = LoadCarried(&typeLib);
    if (FAILED(hr)) return hr;
    hr = typeLib->GetTypeInfoOfGuid(iid, info);
    typeLib->Release();
    if (FAILED(hr)) return hr;
    (*info)->AddRef();
    entries_.push_back(CachedInfo{libid, major, minor, iid, *info});
    return S_OK;
  }

  static HRESULT LoadCarried(ITypeLib** typeLib) {
    LocalServerModule* module = LocalServerModule::Current();
    HINSTANCE instance = module ? module->GetModuleInstance() : nullptr;
    wchar_t path[MAX_PATH];
    HRESULT hr = GetModulePath(instance ? instance : GetModuleHandleW(nullptr), path, MAX_PATH);
    if (FAILED(hr)) return hr;
    return LoadTypeLibEx(path, REGKIND_NONE, typeLib);
  }

  CRITICAL_SECTION lock_;
  std::vector<CachedInfo> entries_;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

HRESULT GetCachedTypeInfo(const GUID& libid, WORD major, WORD minor, REFIID iid,
                          ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return TheCache().Get(libid, major, minor, iid, info);
}

void ReleaseCachedTypeInfo() { TheCache().Clear(); }

}  // namespace classlib
