// The product's per-user registry tree (relative to HKEY_CURRENT_USER) and the
// per-user preference writer.
#pragma once
#include <windows.h>

// Process-wide texts, built on first use; callers read them and never free.
const wchar_t* GetProductRegistryRoot();  // Software\Brindlow\Quarlin
const wchar_t* GetProductVersionRoot();   // ...\Version 221
const wchar_t* GetProductGeneralKey();    // ...\Version 221\General
const wchar_t* GetProductGlobalKey();     // ...\Version 221\Global
const wchar_t* GetProductDebugKey();      // ...\Version 221\DEBUG

// Writes the value as a 4-byte REG_DWORD under Global when global is exactly
// 1, under General otherwise; the key is created when missing. Returns 0 when
// the value was written, 1 when the key could not be opened or created or the
// write failed.
int SetUserPreferenceDword(DWORD value, const wchar_t* valueName, int global);
