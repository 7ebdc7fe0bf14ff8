// Test programs that do not look at failure reports.
#include "ErrorTrace.h"

void QzTraceError(HRESULT, const char*, int, const char*) {}
