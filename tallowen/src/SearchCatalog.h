// The Windows Search manager and catalog manager interfaces, declared from
// their published layout (the platform headers here do not carry them).
// Only the slots up to the methods this program calls are spelled out.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <propidl.h>

// {7D096C5F-AC08-4F1F-BEB7-5C22C517CE39}
extern const CLSID kSearchManagerClass;
// {AB310581-AC80-11D1-8DF3-00C04FB6EF69}
extern const IID kSearchManagerInterface;
// {AB310581-AC80-11D1-8DF3-00C04FB6EF50}
extern const IID kSearchCatalogManagerInterface;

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
