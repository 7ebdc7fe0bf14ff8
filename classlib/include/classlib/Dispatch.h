// IDispatch of an interface derived from it, answered from the interface's
// type information: names map to dispatch ids through the type library and
// calls run through ITypeInfo::Invoke on the interface's method table.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "classlib/TypeInfoCache.h"

namespace classlib {

// ITypeInfo::Invoke on `instance`. Wine's refuses a VT_BYREF | VT_INT (or
// VT_UINT) argument for an int pointer; such arguments are handed to it as
// the same storage typed VT_I4 (VT_UI4) and given back their type after.
HRESULT InvokeThroughTypeInfo(ITypeInfo* info, void* instance, DISPID id, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              UINT* argError);

template <class Interface, const IID* InterfaceId, const GUID* LibId, WORD Major = 1,
          WORD Minor = 0>
class DispatchImpl : public Interface {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return GetCachedTypeInfo(*LibId, Major, Minor, *InterfaceId, info);
  }

  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                             DISPID* ids) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = GetCachedTypeInfo(*LibId, Major, Minor, *InterfaceId, &info);
    if (FAILED(hr)) return hr;
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
  }

  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = GetCachedTypeInfo(*LibId, Major, Minor, *InterfaceId, &info);
    if (FAILED(hr)) return hr;
    hr = InvokeThroughTypeInfo(info, static_cast<Interface*>(this), id, flags, params, result,
                               exception, argError);
    info->Release();
    return hr;
  }
};

}  // namespace classlib
