// Type texts of property-seed files and schema type names.
#include <cwctype>
#include <string>

#include "Dovetrail.h"

namespace {

struct SeedType {
  const wchar_t* text;
  VARTYPE type;
};
const SeedType kSeedTypes[] = {
    {L"Text", VT_LPWSTR},   {L"String", VT_LPWSTR}, {L"Integer", VT_I4},  {L"Number", VT_I4},
    {L"Double", VT_R8},     {L"Real", VT_R8},       {L"Date", VT_FILETIME}, {L"Boolean", VT_BOOL},
    {L"Yes or No", VT_BOOL},
};

struct SchemaType {
  const wchar_t* name;
  int type;
};
// The writer's five names and the schema's other type names.
const SchemaType kSchemaTypes[] = {
    {L"Int32", kPropertyTypeNumber},    {L"Double", kPropertyTypeNumber},  {L"DateTime", kPropertyTypeDate},
    {L"Boolean", kPropertyTypeBoolean}, {L"String", kPropertyTypeText},    {L"Byte", kPropertyTypeNumber},
    {L"Int16", kPropertyTypeNumber},    {L"UInt16", kPropertyTypeNumber},  {L"UInt32", kPropertyTypeNumber},
    {L"Int64", kPropertyTypeNumber},    {L"UInt64", kPropertyTypeNumber},  {L"Guid", kPropertyTypeOther},
    {L"Buffer", kPropertyTypeOther},    {L"Blob", kPropertyTypeOther},     {L"Stream", kPropertyTypeOther},
    {L"Clipboard", kPropertyTypeOther}, {L"Object", kPropertyTypeOther},   {L"Any", kPropertyTypeOther},
    {L"Null", kPropertyTypeOther},
};

std::wstring Trimmed(const wchar_t* text) {
  std::wstring s = text ? text : L"";
  size_t first = 0;
  while (first < s.size() && iswspace(s[first])) ++first;
  size_t last = s.size();
  while (last > first && iswspace(s[last - 1])) --last;
  return s.substr(first, last - first);
}

bool SameIgnoringCase(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

extern "C" VARTYPE JTRVL_GetVarTypeFromPropseedType(GUserText type) {
  std::wstring text = Trimmed(type);
  for (const SeedType& row : kSeedTypes)
    if (SameIgnoringCase(text, row.text)) return row.type;
  return VT_LPWSTR;
}

extern "C" HRESULT JTRVL_GetPropDefPropTypeEnum(const GUserText& name, int* type) {
  if (!type) return E_POINTER;
  std::wstring text = Trimmed(name);
  for (const SchemaType& row : kSchemaTypes) {
    if (SameIgnoringCase(text, row.name)) {
      *type = row.type;
      return S_OK;
    }
  }
  *type = kPropertyTypeOther;
  return S_FALSE;
}
