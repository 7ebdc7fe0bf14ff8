// The generator's command line.
#pragma once
#include <windows.h>
#include "GUserText.h"

struct CommandLineOptions {
  bool build = false;           // b: reset the search catalog at the end
  bool install = false;         // i: install mode
  GUserText installPath;        // value of i
  GUserText outputFolder;       // value of o
  GUserText propseedPath;       // value of p
  bool generate = false;        // p, or any document or folder argument
  bool registerSchema = false;  // r
  bool unregister = false;      // u and r
  HRESULT status = S_OK;        // last counted result
};

// Handles one argument. Returns true when it is an option; otherwise the
// argument is a document or folder path for the caller to read.
bool ApplyOption(CommandLineOptions& options, const wchar_t* argument);

// Runs the whole program for argv; returns the exit code.
int RunTallowen(int argc, wchar_t** argv);

// Returns run(argc, argv). A COM failure that the run raises and does not
// catch ends it with "Error: " and the failure's HRESULT, and the exit code
// of that HRESULT (5 for access denied, 13 otherwise).
int RunGuarded(int (*run)(int, wchar_t**), int argc, wchar_t** argv);
