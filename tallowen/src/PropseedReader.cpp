// The property-seed file: definitions of custom properties by name and type
// text, converted by the settings library.
#include <windows.h>

#include <cstdio>
#include <string>

#include "CustomProperties.h"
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
  FILE* file = _wfopen(path, L"r, ccs=UTF-8");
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
