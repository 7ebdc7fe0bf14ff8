#include "classlib/Dispatch.h"

#include <utility>
#include <vector>

namespace classlib {

HRESULT InvokeThroughTypeInfo(ITypeInfo* info, void* instance, DISPID id, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              UINT* argError) {
  std::vector<std::pair<UINT, VARTYPE>> retyped;
  UINT count = params && params->rgvarg ? params->cArgs : 0;
  for (UINT i = 0; i < count; ++i) {
    VARTYPE& vt = V_VT(&params->rgvarg[i]);
    VARTYPE same = vt == (VT_BYREF | VT_INT)    ? VT_BYREF | VT_I4
                   : vt == (VT_BYREF | VT_UINT) ? VT_BYREF | VT_UI4
                                                : VT_EMPTY;
    if (same == VT_EMPTY) continue;
    retyped.emplace_back(i, vt);
    vt = same;
  }
  HRESULT hr = info->Invoke(instance, id, flags, params, result, exception, argError);
  for (const auto& arg : retyped) V_VT(&params->rgvarg[arg.first]) = arg.second;
  return hr;
}

}  // namespace classlib
