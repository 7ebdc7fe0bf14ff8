// Loading of the product's service libraries by file name, optionally through
// the process-wide load cache that keeps each library loaded until exit.
#pragma once
#include <windows.h>

// Tries LoadLibraryW, then LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH.
// With useCache set the library is also kept in the load cache (key: the
// upper-cased narrow file name); the caller always gets a handle of its own
// and may free it with JFreeLibrary. A cached load that cannot be made returns
// null without trying the plain search. The cache exists only in an image
// that links the start-up sequence (common_startup); elsewhere every cached
// load returns null. A name the ANSI code page cannot hold is loaded by the
// plain search, uncached.
HMODULE LoadServiceLibrary(const wchar_t* fileName, int useCache);

// FreeLibrary of the handle, nothing else.
extern "C" BOOL JFreeLibrary(HMODULE module);
