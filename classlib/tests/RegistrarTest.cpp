// Registrar scripts: substitution, parsing and their effect on the registry
// (under a scratch key of the current user).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/Registrar.h"
#include "classlib/RegistryScript.h"

using classlib::Replacements;
using classlib::ScriptError;
using classlib::ScriptKey;
using classlib::ScriptTree;

namespace {

TEST(RegistryScriptTest, SubstitutesVariables) {
  struct Case {
    const wchar_t* text;
    bool ok;
    const wchar_t* expected;
  } cases[] = {
      {L"a %Module% b", true, L"a \"C:\\x y\\p.exe\" b"},
      {L"%Module_Raw%", true, L"C:\\x y\\p.exe"},
      {L"100%% sure", true, L"100% sure"},
      {L"%Nobody%", false, L""},
      {L"50% off", false, L""},
      {L"", true, L""},
  };
  Replacements replacements{{L"Module", L"\"C:\\x y\\p.exe\""}, {L"Module_Raw", L"C:\\x y\\p.exe"}};
  for (const Case& c : cases) {
    std::wstring out;
    ScriptError error;
    EXPECT_EQ(c.ok, classlib::SubstituteVariables(c.text, replacements, &out, &error)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.expected, out) << c.text;
    }
  }
}

TEST(RegistryScriptTest, ParsesKeysValuesAndModifiers) {
  const wchar_t* script =
      L"HKCR\r\n{\r\n"
      L"  NoRemove CLSID\n  {\n"
      L"    ForceRemove {0AB1} = s 'It''s a class'\n    {\n"
      L"      val AppID = s '{0C}'\n"
      L"      val Count = d 0x10\n"
      L"      LocalServer32 = s '\"C:\\a b\\p.exe\"'\n"
      L"    }\n  }\n"
      L"  'Key With Blanks' = s ''\n"
      L"  Delete Gone\n"
      L"}\n"
      L"hkcu { Plain }\n";
  std::vector<ScriptTree> trees;
  ScriptError error;
  ASSERT_TRUE(classlib::ParseRegistryScript(script, &trees, &error)) << error.message;
  ASSERT_EQ(2u, trees.size());
  EXPECT_EQ(classlib::ScriptRoot::ClassesRoot, trees[0].root);
  EXPECT_EQ(classlib::ScriptRoot::CurrentUser, trees[1].root);
  ASSERT_EQ(3u, trees[0].keys.size());
  const ScriptKey& clsid = trees[0].keys[0];
  EXPECT_EQ(L"CLSID", clsid.name);
  EXPECT_EQ(ScriptKey::Removal::NoRemove, clsid.removal);
  EXPECT_EQ(classlib::ScriptValue::Kind::None, clsid.defaultValue.kind);
  ASSERT_EQ(1u, clsid.subkeys.size());
  const ScriptKey& cls = clsid.subkeys[0];
  EXPECT_EQ(L"{0AB1}", cls.name);
  EXPECT_EQ(ScriptKey::Removal::ForceRemove, cls.removal);
  EXPECT_EQ(L"It's a class", cls.defaultValue.text);
  ASSERT_EQ(2u, cls.values.size());
  EXPECT_EQ(L"AppID", cls.values[0].first);
  EXPECT_EQ(L"{0C}", cls.values[0].second.text);
  EXPECT_EQ(classlib::ScriptValue::Kind::Dword, cls.values[1].second.kind);
  EXPECT_EQ(16u, cls.values[1].second.number);
  ASSERT_EQ(1u, cls.subkeys.size());
  EXPECT_EQ(L"\"C:\\a b\\p.exe\"", cls.subkeys[0].defaultValue.text);
  EXPECT_EQ(L"Key With Blanks", trees[0].keys[1].name);
  EXPECT_EQ(classlib::ScriptValue::Kind::String, trees[0].keys[1].defaultValue.kind);
  EXPECT_EQ(L"", trees[0].keys[1].defaultValue.text);
  EXPECT_EQ(ScriptKey::Removal::Delete, trees[0].keys[2].removal);
  EXPECT_EQ(L"Plain", trees[1].keys[0].name);
}

TEST(RegistryScriptTest, RejectsMalformedScripts) {
  std::wstring deep = L"HKCR {";
  for (int i = 0; i < 40; ++i) deep += L" k {";
  for (int i = 0; i < 40; ++i) deep += L" }";
  deep += L" }";
  const std::wstring cases[] = {
      L"HKXX { a }",                // unknown root
      L"HKCR { a ",                 // missing brace
      L"HKCR { a = s 'open }",      // unterminated text
      L"HKCR { a = x 'v' }",        // unknown value type
      L"HKCR { a = d 'ten' }",      // not a number
      L"HKCR { a = d 0x100000000 }",  // too large
      L"HKCR { a = s }",            // missing value
      L"HKCR { NoRemove }",         // missing key name
      L"HKCR { a { val = s 'v' } }",  // missing value name
      L"HKCR a",                    // no brace after the root
      deep,                         // nested too deeply
      std::wstring(classlib::kMaxScriptChars + 1, L' '),
  };
  for (const std::wstring& text : cases) {
    std::vector<ScriptTree> trees;
    ScriptError error;
    EXPECT_FALSE(classlib::ParseRegistryScript(text, &trees, &error)) << text.substr(0, 40);
    EXPECT_FALSE(error.message.empty()) << text.substr(0, 40);
  }
}

// A scratch tree under HKCU\Software, removed afterwards.
class RegistrarApplyTest : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kBase = L"Software\\QzClasslibRegistrarTest";
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kBase); }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
    RegDeleteKeyW(HKEY_CURRENT_USER, kBase);
  }

  static std::wstring Path(const std::wstring& sub) {
    return sub.empty() ? std::wstring(kBase) : std::wstring(kBase) + L"\\" + sub;
  }
  static bool Exists(const std::wstring& sub) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  static bool ReadString(const std::wstring& sub, const wchar_t* name, std::wstring* out) {
    wchar_t buffer[512];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, Path(sub).c_str(), name, RRF_RT_ANY, &type, buffer,
                     &size) != ERROR_SUCCESS || type != REG_SZ)
      return false;
    *out = buffer;
    return true;
  }
  static std::wstring Script(const std::wstring& body) {
    return L"HKCU { NoRemove Software { NoRemove QzClasslibRegistrarTest { " + body + L" } } }";
  }
};

TEST_F(RegistrarApplyTest, RegistersAndRemovesWhatTheScriptNames) {
  const std::wstring script = Script(
      L"Prog.1 = s 'A Class' { CLSID = s '{X}' } "
      L"NoRemove Shared { ForceRemove Item = s 'Item' { val Flag = d 5 Server = s '%Module%' } }");
  Replacements replacements{{L"Module", L"\"C:\\It''s\\p.exe\""}};
  ASSERT_EQ(S_OK, classlib::ApplyRegistryScript(script, replacements, true));

  std::wstring text;
  ASSERT_TRUE(ReadString(L"Prog.1", nullptr, &text));
  EXPECT_EQ(L"A Class", text);
  ASSERT_TRUE(ReadString(L"Prog.1\\CLSID", nullptr, &text));
  EXPECT_EQ(L"{X}", text);
  ASSERT_TRUE(ReadString(L"Shared\\Item\\Server", nullptr, &text));
  EXPECT_EQ(L"\"C:\\It's\\p.exe\"", text);
  DWORD flag = 0, size = sizeof(flag);
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, Path(L"Shared\\Item").c_str(), L"Flag",
                                        RRF_RT_REG_DWORD, nullptr, &flag, &size));
  EXPECT_EQ(5u, flag);

  // A stale subkey under a ForceRemove key goes at the next registration.
  HKEY stale;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, Path(L"Shared\\Item\\Stale").c_str(), &stale));
  RegCloseKey(stale);
  ASSERT_EQ(S_OK, classlib::ApplyRegistryScript(script, replacements, true));
  EXPECT_FALSE(Exists(L"Shared\\Item\\Stale"));
  EXPECT_TRUE(Exists(L"Shared\\Item\\Server"));

  // A key that holds a subkey the script does not name survives removal.
  HKEY other;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, Path(L"Prog.1\\Other").c_str(), &other));
  RegCloseKey(other);

  ASSERT_EQ(S_OK, classlib::ApplyRegistryScript(script, replacements, false));
  EXPECT_FALSE(Exists(L"Shared\\Item"));
  EXPECT_TRUE(Exists(L"Shared"));      // NoRemove
  EXPECT_TRUE(Exists(L""));
  EXPECT_FALSE(Exists(L"Prog.1\\CLSID"));
  EXPECT_TRUE(Exists(L"Prog.1\\Other"));

  // Removing again finds nothing to remove and still succeeds.
  EXPECT_EQ(S_OK, classlib::ApplyRegistryScript(script, replacements, false));
}

TEST_F(RegistrarApplyTest, ReportsScriptsThatDoNotParse) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BAD_FORMAT),
            classlib::ApplyRegistryScript(Script(L"Broken = s 'x"), {}, true));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BAD_FORMAT),
            classlib::ApplyRegistryScript(Script(L"Key = s '%Unknown%'"), {}, true));
  EXPECT_FALSE(Exists(L""));
}

TEST(EscapeForScriptTest, DoublesSingleQuotes) {
  EXPECT_EQ(L"C:\\O''Neil\\a''b.exe", classlib::EscapeForScript(L"C:\\O'Neil\\a'b.exe"));
  EXPECT_EQ(L"C:\\plain", classlib::EscapeForScript(L"C:\\plain"));
}

}  // namespace
