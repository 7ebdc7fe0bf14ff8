#include <windows.h>

#include "CommandLine.h"

int wmain(int argc, wchar_t** argv) { return RunGuarded(RunTallowen, argc, argv); }
