// Small services every conversion calls first.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "GUserText.h"

// Size of the wide buffer AnsiToWide fills, terminator included.
constexpr int kWideTextSize = 260;

// E_INVALIDARG for a null BSTR; otherwise text takes the BSTR's characters
// up to its first zero and the result is S_OK.
HRESULT CopyBstrArgument(BSTR bstr, GUserText& text);

// True when both paths name one existing file, whatever their spelling
// (links, case, relative parts, short names): compared by the file's
// identity, its volume and file index. False when either cannot be opened.
bool NameTheSameFile(const wchar_t* first, const wchar_t* second);

// False when the path's full form is longer than the platform's profile
// reader takes (259 characters): it reads such a file as missing. A path
// whose full form cannot be made is not judged.
bool ProfileReaderTakesPath(const wchar_t* path);

// Converts a zero-terminated ANSI code page text into wide (kWideTextSize
// characters): the whole text is converted, then cut to fit. False for a
// null input, which leaves wide untouched.
bool AnsiToWide(const char* narrow, wchar_t* wide);

// The run-time library's locale from the thread's locale, all categories,
// then ForceNumericLocaleC.
void SetRuntimeLocaleFromThread();

// The numeric category becomes "C" when the decimal point is not ".".
void ForceNumericLocaleC();

// "<English language>_<English country>.<ANSI code page>" of a locale; empty
// when the platform gives none of them.
GUserText RuntimeLocaleName(LCID locale);
