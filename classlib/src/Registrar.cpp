#include "classlib/Registrar.h"

#include <vector>

namespace classlib {
namespace {

// Owns one open key.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { Close(); }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  LONG Create(HKEY parent, const std::wstring& name) {
    Close();
    return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                           &key_, nullptr);
  }
  LONG Open(HKEY parent, const std::wstring& name) {
    Close();
    return RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &key_);
  }
  void Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsMissing(LONG status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

HRESULT FromStatus(LONG status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

LONG SetValue(HKEY key, const wchar_t* name, const ScriptValue& value) {
  switch (value.kind) {
    case ScriptValue::Kind::String:
      return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                            static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    case ScriptValue::Kind::Dword: {
      DWORD number = value.number;
      return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof(number));
    }
    case ScriptValue::Kind::None:
      break;
  }
  return ERROR_SUCCESS;
}

LONG DeleteTree(HKEY parent, const std::wstring& name) {
  LONG status = RegDeleteTreeW(parent, name.c_str());
  if (status == ERROR_SUCCESS) status = RegDeleteKeyW(parent, name.c_str());
  return IsMissing(status) ? ERROR_SUCCESS : status;
}

HRESULT RegisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    if (key.removal == ScriptKey::Removal::ForceRemove ||
        key.removal == ScriptKey::Removal::Delete) {
      LONG status = DeleteTree(parent, key.name);
      if (status != ERROR_SUCCESS) return FromStatus(status);
      if (key.removal == ScriptKey::Removal::Delete) continue;
    }
    RegKey opened;
    LONG status = opened.Create(parent, key.name);
    if (status != ERROR_SUCCESS) return FromStatus(status);
    status = SetValue(opened.get(), nullptr, key.defaultValue);
    if (status != ERROR_SUCCESS) return FromStatus(status);
    for (const auto& value : key.values) {
      status = SetValue(opened.get(), value.first.c_str(), value.second);
      if (status != ERROR_SUCCESS) return FromStatus(status);
    }
    HRESULT hr = RegisterKeys(opened.get(), key.subkeys);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT UnregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    if (key.removal == ScriptKey::Removal::ForceRemove ||
        key.removal == ScriptKey::Removal::Delete) {
      LONG status = DeleteTree(parent, key.name);
      if (status != ERROR_SUCCESS) return FromStatus(status);
      continue;
    }
    RegKey opened;
    LONG status = opened.Open(parent, key.name);
    if (IsMissing(status)) continue;
    if (status != ERROR_SUCCESS) return FromStatus(status);
    HRESULT hr = UnregisterKeys(opened.get(), key.subkeys);
    if (FAILED(hr)) return hr;
    if (key.removal == ScriptKey::Removal::NoRemove) {
      // The key stays; only the values the script names go.
      for (const auto& value : key.values) {
        status = RegDeleteValueW(opened.get(), value.first.c_str());
        if (status != ERROR_SUCCESS && !IsMissing(status)) return FromStatus(status);
      }
      continue;
    }
    DWORD subkeys = 0;
    status = RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return FromStatus(status);
    opened.Close();
    if (subkeys == 0) {
      status = RegDeleteKeyW(parent, key.name.c_str());
      if (status != ERROR_SUCCESS && !IsMissing(status)) return FromStatus(status);
    }
  }
  return S_OK;
}

HKEY RootKey(ScriptRoot root) {
  switch (root) {
    case ScriptRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case ScriptRoot::CurrentUser:
      return HKEY_CURRENT_USER;
    case ScriptRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
  }
  return HKEY_CLASSES_ROOT;
}

}  // namespace

HRESULT ApplyRegistryScript(const std::wstring& script, const Replacements& replacements,
                            bool registering) {
  std::wstring text;
  std::vector<ScriptTree> trees;
  if (!SubstituteVariables(script, replacements, &text, nullptr) ||
      !ParseRegistryScript(text, &trees, nullptr)) {
    return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
  }
  for (const ScriptTree& tree : trees) {
    HRESULT hr = registering ? RegisterKeys(RootKey(tree.root), tree.keys)
                             : UnregisterKeys(RootKey(tree.root), tree.keys);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ApplyRegistryScriptResource(HMODULE module, UINT id, const Replacements& replacements,
                                    bool registering) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
  if (!found) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  HGLOBAL loaded = LoadResource(module, found);
  DWORD size = SizeofResource(module, found);
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) return HRESULT_FROM_WIN32(GetLastError());
  std::wstring script;
  if (size >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    script.assign(reinterpret_cast<const wchar_t*>(bytes + 2), (size - 2) / sizeof(wchar_t));
  } else if (size > 0) {
    int length = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    script.resize(length);
    MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), &script[0], length);
  }
  // Resource compilers may pad the data with zeros.
  while (!script.empty() && script.back() == L'\0') script.pop_back();
  return ApplyRegistryScript(script, replacements, registering);
}

std::wstring EscapeForScript(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    out += c;
    if (c == L'\'') out += L'\'';
  }
  return out;
}

}  // namespace classlib
