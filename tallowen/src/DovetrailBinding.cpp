#include "DovetrailBinding.h"

#include "LibraryLoader.h"

namespace {

template <typename Function>
Function Bind(const char* name, bool* tried, Function* bound) {
  if (!*tried) {
    *tried = true;
    HMODULE library = LoadServiceLibrary(L"Dovetrail", 1);  // kept for the whole run
    *bound = library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
  }
  return *bound;
}

}  // namespace

#define QZ_BOUND_EXPORT(getter, name)            \
  name##_t getter() {                            \
    static bool tried = false;                   \
    static name##_t bound = nullptr;             \
    return Bind<name##_t>(#name, &tried, &bound); \
  }

QZ_BOUND_EXPORT(BoundGetVarTypeFromPropseedType, JTRVL_GetVarTypeFromPropseedType)
QZ_BOUND_EXPORT(BoundGetPropDefPropTypeEnum, JTRVL_GetPropDefPropTypeEnum)
QZ_BOUND_EXPORT(BoundCheckLocalOrSharedPropSEEDPath, JTRVL_CheckLocalOrSharedPropSEEDPath)
QZ_BOUND_EXPORT(BoundCompareWindowsRegPropsWithPropDescFileProps, JTRVL_CompareWindowsRegPropsWithPropDescFileProps)
