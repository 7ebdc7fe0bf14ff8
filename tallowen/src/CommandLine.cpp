#include "CommandLine.h"

#include <comdef.h>

#include <cwctype>

#include "ErrorOutput.h"
#include "ErrorTrace.h"
#include "TallowenSteps.h"

namespace {

const wchar_t kUserSchemaName[] = L"QZUser.propdesc";
const wchar_t kProductSchemaName[] = L"qzprops.propdesc";

void PrintUsage(const wchar_t* program) {
  const std::wstring lines[] = {
      std::wstring(L"Usage: ") + program +
          L" [/r] [/u] [/i] [/p:<propseed file> [/o:<schema path>] [<files or folders>]",
      L"/i:<schema file path> - Install mode - will register standard QZProps.propdesc in specified path",
      std::wstring(L"/r - Register schema ") + kUserSchemaName,
      L"/u - Unregister user schema (also unregister QZ schema when used with /i)",
      L"/p - Generate schema from propseed.txt",
      std::wstring(L"/o - Output folder for ") + kUserSchemaName,
      L"/b - build index ",
      L"<files or folders> - The files and/or folders to generate the schema from",
  };
  for (const auto& line : lines) WriteErrorLine(line);
}

void PrintFailure(const std::wstring& text, HRESULT hr) { WriteErrorLine(text + HResultText(hr)); }

void PrintUnregisterFailure(const wchar_t* path, HRESULT hr) {
  PrintFailure(std::wstring(L"Error: failed to UnregisterPropertySchema ") + path + L" schema: ", hr);
}

bool EndsWithBackslash(const GUserText& text) {
  int n = text.GetNumChars();
  return n > 0 && static_cast<const wchar_t*>(text)[n - 1] == L'\\';
}

GUserText InFolder(const GUserText& folder, const wchar_t* name) {
  GUserText path(folder);
  if (!EndsWithBackslash(path)) path += L"\\";
  path += name;
  return path;
}

void RunInstallMode(CommandLineOptions& options) {
  if (options.installPath.IsNotEmpty() &&
      !wcsstr(static_cast<const wchar_t*>(options.installPath), L".propdesc")) {
    options.installPath = InFolder(options.installPath, kProductSchemaName);
  }
  const wchar_t* path = options.installPath;
  if (options.unregister) {
    if (options.installPath.IsNotEmpty()) {
      HRESULT hr = UnregisterPropertySchema(path);
      if (FAILED(hr)) PrintUnregisterFailure(path, hr);
    } else {
      options.status = UnregisterPropertySchema(kProductSchemaName);
      if (FAILED(options.status)) PrintUnregisterFailure(kProductSchemaName, options.status);
    }
  } else if (options.installPath.IsNotEmpty()) {
    HRESULT hr = UnregisterPropertySchema(path);
    if (FAILED(hr)) PrintUnregisterFailure(path, hr);
    options.status = RegisterPropertySchema(path);
    if (FAILED(options.status)) {
      PrintFailure(std::wstring(L"Error: failed to RegisterPropertySchema ") + path + L" schema: ",
                   options.status);
    }
  } else {
    WriteErrorLine(L"Error: no schema path specified.");
  }
}

// Returns false when the run must end at once.
bool RunNormalMode(CommandLineOptions& options) {
  if (options.propseedPath.IsNotEmpty()) ProcessPropseed(options.propseedPath);
  if (options.outputFolder.IsEmpty()) {
    wchar_t temp[MAX_PATH] = {};
    DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n > 0 && n < MAX_PATH) options.outputFolder = temp;
  }
  if (options.outputFolder.IsEmpty()) return true;
  GUserText schemaPath = InFolder(options.outputFolder, kUserSchemaName);
  if (options.generate) {
    options.status = GeneratePropDesc(schemaPath);
    if (FAILED(options.status)) {
      PrintFailure(L"Error: failed to generate schema: ", options.status);
      QZ_TRACE_ERROR(options.status, "wmain");
      return false;
    }
  }
  if (options.registerSchema) {
    CheckRebuildIndexRequired();
    UnregisterPropertySchema(schemaPath);
    options.status = RegisterPropertySchema(schemaPath);
    if (FAILED(options.status)) PrintFailure(L"Error: failed to register schema: ", options.status);
  }
  return true;
}

void RunCatalogStep(const CommandLineOptions& options) {
  if (!options.build) return;
  ISearchCatalogManager* manager = nullptr;
  if (SUCCEEDED(ResetSearchIndex(&manager)) && manager) ResetAndReleaseCatalog(manager);
}

int ExitCode(HRESULT status) {
  if (FAILED(status)) return status == E_ACCESSDENIED ? 5 : 13;
  return 0;
}

}  // namespace

bool ApplyOption(CommandLineOptions& options, const wchar_t* argument) {
  if ((argument[0] != L'-' && argument[0] != L'/') || argument[1] == 0) return false;
  wchar_t letter = static_cast<wchar_t>(towlower(argument[1]));
  const wchar_t* value = (argument[2] == L':' && argument[3] != 0) ? argument + 3 : L"";
  switch (letter) {
    case L'b': options.build = true; break;
    case L'i': options.install = true; options.installPath = value; break;
    case L'o': options.outputFolder = value; break;
    case L'p': options.propseedPath = value; options.generate = true; break;
    case L'r': options.registerSchema = true; options.unregister = true; break;
    case L'u': options.unregister = true; break;
    default: break;
  }
  return true;
}

int RunTallowen(int argc, wchar_t** argv) {
  if (argc < 2) {
    PrintUsage(argv[0]);
    return 1;
  }
  CoInitialize(nullptr);
  CommandLineOptions options;
  for (int i = 1; i < argc; ++i) {
    if (!ApplyOption(options, argv[i])) {
      options.generate = true;
      ProcessFileOrFolder(argv[i]);
    }
  }
  if (options.install) {
    RunInstallMode(options);
  } else if (!RunNormalMode(options)) {
    return ExitCode(options.status);
  }
  RunCatalogStep(options);
  return ExitCode(options.status);
}

int RunGuarded(int (*run)(int, wchar_t**), int argc, wchar_t** argv) {
  try {
    return run(argc, argv);
  } catch (const _com_error& e) {
    HRESULT hr = e.Error();
    WriteErrorLine(L"Error: " + HResultText(hr));
    return hr == E_ACCESSDENIED ? 5 : 13;
  }
}
