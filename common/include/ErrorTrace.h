// Failure reports of the shared code. Each image that links the shared code
// binds this hook: a program that records nothing defines it empty, the
// utility library forwards it to its HRerrEx.
#pragma once
#include <windows.h>

void QzTraceError(HRESULT hr, const char* file, int line, const char* function);

#define QZ_TRACE_ERROR(hr, function) QzTraceError((hr), __FILE__, __LINE__, (function))
