// The generator records no failure reports.
#include "ErrorTrace.h"

void QzTraceError(HRESULT, const char*, int, const char*) {}
