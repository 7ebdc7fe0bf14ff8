// Type information of the interfaces a server implements, loaded once per
// process from the registered type library (or, when it is not registered,
// from the type library the program carries) and kept until module end.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace classlib {

// The type information of `iid`, with a reference for the caller.
HRESULT GetCachedTypeInfo(const GUID& libid, WORD major, WORD minor, REFIID iid,
                          ITypeInfo** info);
void ReleaseCachedTypeInfo();

}  // namespace classlib
