// Steps whose work is not written yet: they fail, never pretend to succeed.
#include "TallowenSteps.h"

HRESULT ProcessPropseed(const wchar_t*) { return E_NOTIMPL; }
HRESULT GeneratePropDesc(const wchar_t*) { return E_NOTIMPL; }
HRESULT RegisterPropertySchema(const wchar_t*) { return E_NOTIMPL; }
HRESULT UnregisterPropertySchema(const wchar_t*) { return E_NOTIMPL; }
void CheckRebuildIndexRequired() {}
HRESULT ResetSearchIndex(ISearchCatalogManager** manager) {
  if (manager) *manager = nullptr;
  return E_NOTIMPL;
}
void ResetAndReleaseCatalog(ISearchCatalogManager*) {}
