// The registry sandbox of the test kit, and the product's debug key under it.
#pragma once
#include <string>

#include "ProductRegistry.h"
#include "testkit.h"

using qztest::RegistrySandbox;

// The product's debug key, or one of its subkeys.
inline std::wstring DebugKeyPath(const wchar_t* subkey = nullptr) {
  std::wstring p = GetProductDebugKey();
  if (subkey && *subkey) p += std::wstring(L"\\") + subkey;
  return p;
}
