// The settings library's functions, each bound by name on its first use and
// kept (a missing one included) for the rest of the process.
#pragma once
#include "Dovetrail.h"

JTRVL_GetVarTypeFromPropseedType_t BoundGetVarTypeFromPropseedType();
JTRVL_GetPropDefPropTypeEnum_t BoundGetPropDefPropTypeEnum();
JTRVL_CheckLocalOrSharedPropSEEDPath_t BoundCheckLocalOrSharedPropSEEDPath();
JTRVL_CompareWindowsRegPropsWithPropDescFileProps_t BoundCompareWindowsRegPropsWithPropDescFileProps();
