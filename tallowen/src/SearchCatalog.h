// The Windows Search manager and catalog manager interfaces, declared from
// their published layout (the platform headers here do not carry them).
// Only the slots up to the methods this program calls are spelled out.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <propidl.h>

inline const CLSID kSearchManagerClass = {0x7D096C5F, 0xAC08, 0x4F1F, {0xBE, 0xB7, 0x5C, 0x22, 0xC5, 0x17, 0xCE, 0x39}};
inline const IID kSearchManagerInterface = {0xAB310581, 0xAC80, 0x11D1,
                                            {0x8D, 0xF3, 0x00, 0xC0, 0x4F, 0xB6, 0xEF, 0x69}};
inline const IID kSearchCatalogManagerInterface = {0xAB310581, 0xAC80, 0x11D1,
                                                   {0x8D, 0xF3, 0x00, 0xC0, 0x4F, 0xB6, 0xEF, 0x50}};

struct ISearchCatalogManager : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParameter(LPCWSTR name, PROPVARIANT** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameter(LPCWSTR name, PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCatalogStatus(int* status, int* pausedReason) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  // Further methods follow in the published layout; none is called here.
};

struct ISearchManager : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetIndexerVersionStr(LPWSTR* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIndexerVersion(DWORD* major, DWORD* minor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParameter(LPCWSTR name, PROPVARIANT** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameter(LPCWSTR name, const PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProxyName(LPWSTR* proxyName) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BypassList(LPWSTR* bypassList) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProxy(int useProxy, BOOL localByPass, DWORD port, LPCWSTR proxyName,
                                             LPCWSTR bypassList) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCatalog(LPCWSTR catalog, ISearchCatalogManager** manager) = 0;
  // Further methods follow in the published layout; none is called here.
};
