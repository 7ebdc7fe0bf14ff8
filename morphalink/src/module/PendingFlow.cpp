// Stands in for the conversion flow until it is built: every conversion that
// passed the argument checks reports that the work is not written yet.
#include "TranslatorFlow.h"

HRESULT TranslatorImport(TranslatorKind, IUnknown*, long, long, BSTR, BSTR, BSTR, BSTR) {
  return E_NOTIMPL;
}

HRESULT TranslatorExport(TranslatorKind, IUnknown*, long, long, BSTR, BSTR, BSTR, BSTR) {
  return E_NOTIMPL;
}
