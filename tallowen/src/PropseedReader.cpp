// The property-seed file: definitions of custom properties by name and type
// text, converted by the settings library.
#include <windows.h>

#include <cstdio>
#include <string>

#include "CustomProperties.h"
#include "DiskFile.h"
#include "DovetrailBinding.h"
#include "ErrorTrace.h"
#include "PropseedGrammar.h"
#include "PropseedReader.h"
#include "TallowenSteps.h"

HRESULT ReadPropseedLine(FILE* file, std::wstring* line) {
  if (!file || !line) return E_FAIL;
  while (tallowen::ReadWholeLine(file, line)) {
    if (tallowen::MakeUsableLine(line)) return S_OK;
  }
  return E_FAIL;
}

HRESULT ProcessPropseed(const wchar_t* path) {
  if (!path) {
    QZ_TRACE_ERROR(E_POINTER, "ProcessPropseed");
    return E_POINTER;
  }
  // Disk files only: the handle that passed the check keeps the name from
  // being deleted or renamed until the run-time library has opened it too.
  HANDLE checked = qzio::OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  FILE* file = checked != INVALID_HANDLE_VALUE ? _wfopen(path, L"r, ccs=UTF-8") : nullptr;
  if (checked != INVALID_HANDLE_VALUE) CloseHandle(checked);
  if (!file) {
    QZ_TRACE_ERROR(E_UNEXPECTED, "ProcessPropseed");
    return E_UNEXPECTED;
  }
  tallowen::PropseedBlocks blocks;
  tallowen::SeedDefinition definition;
  std::wstring line;
  while (SUCCEEDED(ReadPropseedLine(file, &line))) {
    if (!blocks.Take(line, &definition)) continue;
    VARTYPE type = VT_EMPTY;
    if (JTRVL_GetVarTypeFromPropseedType_t convert = BoundGetVarTypeFromPropseedType()) {
      type = convert(GUserText(definition.typeText.c_str()));
    }
    AddCustomProperty(definition.name.c_str(), type);
  }
  fclose(file);
  return S_OK;
}
