#include "UserRegistry.h"

namespace dovetrail {

namespace {

const size_t kMaxCapturedKeys = 100000;

bool CaptureKey(HKEY parent, const std::wstring& name, const std::wstring& relative,
                std::vector<RegistryKeyData>* keys, int depth) {
  if (depth > 64 || keys->size() >= kMaxCapturedKeys) return false;
  HKEY key;
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegistryKeyData data;
  data.path = relative;
  DWORD subkeys = 0, maxSubkey = 0, valueCount = 0, maxName = 0, maxData = 0;
  bool ok = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &valueCount, &maxName,
                             &maxData, nullptr, nullptr) == ERROR_SUCCESS;
  for (DWORD i = 0; ok && i < valueCount; ++i) {
    std::wstring valueName(maxName + 1, L'\0');
    std::string bytes(maxData + 1, '\0');
    DWORD nameUnits = maxName + 1, size = maxData + 1, type = 0;
    if (RegEnumValueW(key, i, &valueName[0], &nameUnits, nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]),
                      &size) != ERROR_SUCCESS) {
      ok = false;
      break;
    }
    valueName.resize(nameUnits);
    bytes.resize(size);
    data.values.push_back({valueName, type, bytes});
  }
  std::vector<std::wstring> children;
  for (DWORD i = 0; ok && i < subkeys; ++i) {
    std::wstring child(maxSubkey + 1, L'\0');
    DWORD units = maxSubkey + 1;
    if (RegEnumKeyExW(key, i, &child[0], &units, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      ok = false;
      break;
    }
    child.resize(units);
    children.push_back(child);
  }
  if (ok) keys->push_back(std::move(data));
  for (const std::wstring& child : children) {
    if (!ok) break;
    ok = CaptureKey(key, child, relative.empty() ? child : relative + L"\\" + child, keys, depth + 1);
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

bool CaptureRegistryTree(const std::wstring& key, std::vector<RegistryKeyData>* keys) {
  keys->clear();
  HKEY probe;
  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &probe);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  RegCloseKey(probe);
  return CaptureKey(HKEY_CURRENT_USER, key, L"", keys, 0);
}

bool ApplyRegistryTree(const std::wstring& key, const std::vector<RegistryKeyData>& keys) {
  bool ok = true;
  for (const RegistryKeyData& data : keys) {
    std::wstring path = data.path.empty() ? key : key + L"\\" + data.path;
    HKEY handle;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    for (const RegistryValue& value : data.values) {
      if (RegSetValueExW(handle, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                         static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS)
        ok = false;
    }
    RegCloseKey(handle);
  }
  return ok;
}

}  // namespace dovetrail
