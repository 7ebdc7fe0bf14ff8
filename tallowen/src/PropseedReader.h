// Line reader of the property-seed file.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

// The next usable line of the file, whole, with trailing white space cut and
// leading white space kept; E_FAIL at the end of the file, on a read error
// or for a null file.
HRESULT ReadPropseedLine(FILE* file, std::wstring* line);
