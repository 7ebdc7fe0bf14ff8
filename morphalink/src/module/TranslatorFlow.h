// The conversion behind Import and Export of the four translator classes.
// A class calls its direction's entry after the argument checks: pTransUnk
// and the four paths are then non-null, and the class holds a reference on
// pTransUnk for the length of the call. The entry returns the method's result.
#pragma once

#include <windows.h>
#include <oleauto.h>

enum class TranslatorKind { Catia, Iges, ProE, Step };

HRESULT TranslatorImport(TranslatorKind kind, IUnknown* pTransUnk, long bIsPart, long bIsBulk,
                         BSTR bstrConfigFile, BSTR bstrForeignFile, BSTR bstrIntermediateFile,
                         BSTR bstrLogFile);

// Never called for TranslatorKind::ProE: that class has no export.
HRESULT TranslatorExport(TranslatorKind kind, IUnknown* pTransUnk, long bIsPart, long bIsBulk,
                         BSTR bstrConfigFile, BSTR bstrForeignFile, BSTR bstrIntermediateFile,
                         BSTR bstrLogFile);
