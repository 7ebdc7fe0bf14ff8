// Registrar scripts: a tree of registry keys and values written in the
// registrar's script language, e.g.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Name'
//           {
//               val AppID = s '%APPID%'
//               LocalServer32 = s '%Module%'
//           }
//       }
//   }
//
// Replacement variables %NAME% are substituted in the text before it is
// parsed ("%%" gives "%"), so a value that holds a single quote must come
// with the quote doubled. The parser knows nothing of Windows; Registrar.h
// applies a parsed script to the registry.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace classlib {

enum class ScriptRoot { ClassesRoot, CurrentUser, LocalMachine };

struct ScriptValue {
  enum class Kind { None, String, Dword };
  Kind kind = Kind::None;
  std::wstring text;      // Kind::String
  uint32_t number = 0;    // Kind::Dword
};

struct ScriptKey {
  enum class Removal { Normal, NoRemove, ForceRemove, Delete };
  std::wstring name;
  Removal removal = Removal::Normal;
  ScriptValue defaultValue;
  std::vector<std::pair<std::wstring, ScriptValue>> values;  // "val name = ..."
  std::vector<ScriptKey> subkeys;
};

struct ScriptTree {
  ScriptRoot root = ScriptRoot::ClassesRoot;
  std::vector<ScriptKey> keys;
};

using Replacements = std::map<std::wstring, std::wstring>;

// Limits of what a script may hold; beyond them parsing fails.
constexpr size_t kMaxScriptChars = 64 * 1024;
constexpr int kMaxScriptDepth = 16;

struct ScriptError {
  size_t offset = 0;       // in the substituted text
  std::wstring message;
};

// Replaces %NAME% by its value; false (and an error) for an unknown name or a
// lone percent sign.
bool SubstituteVariables(const std::wstring& text, const Replacements& replacements,
                         std::wstring* out, ScriptError* error);

// Parses a substituted script into one tree per root key.
bool ParseRegistryScript(const std::wstring& text, std::vector<ScriptTree>* trees,
                         ScriptError* error);

}  // namespace classlib
