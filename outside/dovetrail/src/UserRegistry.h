// The product's per-user registry tree for this library.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ProductUserValues.h"
#include "RegistryText.h"

namespace dovetrail {

using qzuser::ProductKey;
using qzuser::ReadDword;
using qzuser::ReadText;
using qzuser::WriteDword;
using qzuser::WriteText;

// The subtree below HKEY_CURRENT_USER\key; a missing key gives no keys.
bool CaptureRegistryTree(const std::wstring& key, std::vector<RegistryKeyData>* keys);
// Writes the keys and values below HKEY_CURRENT_USER\key, keeping others.
bool ApplyRegistryTree(const std::wstring& key, const std::vector<RegistryKeyData>& keys);

}  // namespace dovetrail
