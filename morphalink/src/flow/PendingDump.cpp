// Option dump gate: the dump writers are not built yet, so no dump is made.
#include "FlowProfiles.h"

void DumpOptionsIfEnabled(TranslatorKind, const char*) {}
