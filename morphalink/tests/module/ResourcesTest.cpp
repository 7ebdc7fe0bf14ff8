// The resources the server carries and the numbered texts of its locale
// message library.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "GUserText.h"
#include "MessageResources.h"
#include "testkit.h"

namespace {

int CountOf(const std::wstring& text, const wchar_t* what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class MessageLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library is looked for beside the module named; wexley.dll lies
    // beside the server.
    module = AttachMessageResources(GetModuleHandleW(L"wexley.dll"));
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(module, GetMessageModule());
  }
  HMODULE module = nullptr;
};

TEST_F(MessageLibraryTest, EveryNumberedTextTakesTheArgumentItsUseGives) {
  const unsigned plain[] = {36,  37,  184, 147, 217, 183, 128, 134, 135, 129, 130, 207,
                            208, 173, 197, 57,  58,  178, 107, 108, 215, 216, 221, 222};
  const unsigned word[] = {165, 166, 167, 168, 169, 174, 175, 177, 70,  170, 171, 172,
                           116, 117, 118, 119, 120, 121, 163, 164, 232, 190, 191, 192,
                           193, 122, 195, 113, 114, 115, 194, 196, 92};
  const unsigned number[] = {71, 72, 73};
  for (unsigned id : plain) {
    GUserText text;
    EXPECT_GT(text.LoadStringResource(module, id), 0) << id;
    EXPECT_EQ(0, CountOf(static_cast<const wchar_t*>(text), L"%")) << id;
  }
  for (unsigned id : word) {
    GUserText pattern;
    ASSERT_GT(pattern.LoadStringResource(module, id), 0) << id;
    std::wstring raw = static_cast<const wchar_t*>(pattern);
    EXPECT_EQ(1, CountOf(raw, L"%1")) << id;
    EXPECT_EQ(1, CountOf(raw, L"%")) << id;
    GUserText formatted;
    formatted.FormatString(module, id, L"<word>");
    EXPECT_EQ(1, CountOf(static_cast<const wchar_t*>(formatted), L"<word>")) << id;
  }
  for (unsigned id : number) {
    GUserText pattern;
    ASSERT_GT(pattern.LoadStringResource(module, id), 0) << id;
    EXPECT_EQ(1, CountOf(static_cast<const wchar_t*>(pattern), L"%")) << id;
    GUserText formatted;
    formatted.FormatString(module, id, 0.001);
    EXPECT_EQ(1, CountOf(static_cast<const wchar_t*>(formatted), L"0.001")) << id;
  }
}

// Loads the server image as data.
class ServerImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = qztest::ProgramPath(L"Morphalink.exe");
    image = LoadLibraryExW(path.c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, image);
  }
  void TearDown() override {
    if (image) FreeLibrary(image);
  }
  std::string Resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(image, name, type);
    if (!found) return "";
    const char* data = static_cast<const char*>(LockResource(LoadResource(image, found)));
    return std::string(data, SizeofResource(image, found));
  }
  std::wstring path;
  HMODULE image = nullptr;
};

TEST_F(ServerImageTest, VersionResource) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, &block[0]));
  struct Row {
    const wchar_t* name;
    const wchar_t* value;
  } rows[] = {
      {L"FileDescription", L"Morphalink Module"}, {L"InternalName", L"Morphalink"},
      {L"OriginalFilename", L"Morphalink.EXE"},   {L"FileVersion", L"221.00.04.003"},
      {L"ProductVersion", L"221.00.04.003"},      {L"ProductName", L"Quarlin"},
      {L"OLESelfRegister", L""},
  };
  for (const Row& row : rows) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + row.name;
    wchar_t* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << row.name;
    EXPECT_EQ(std::wstring(row.value), length ? std::wstring(value) : std::wstring()) << row.name;
  }
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(4u, length);
  EXPECT_EQ(0x0409, translation[0]);
  EXPECT_EQ(0x04B0, translation[1]);
}

TEST_F(ServerImageTest, ManifestListsTheSupportedSystemsAndAsksNoElevation) {
  std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  const char* wanted[] = {
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "level=\"asInvoker\" uiAccess=\"false\"",
      ">true</dpiAware>",
  };
  for (const char* text : wanted) EXPECT_NE(std::string::npos, manifest.find(text)) << text;
}

TEST_F(ServerImageTest, StringsAndRegistrarScripts) {
  struct Row {
    UINT id;
    const wchar_t* text;
  } rows[] = {{100, L"Morphalink"},   {102, L"Catia3D Class"}, {104, L"Iges3D Class"},
              {106, L"ProE3D Class"}, {110, L"Step3D Class"},  {112, L"Top"},
              {119, L"Right Isometric"}, {121, L"Centimeters"}, {127, L"Mile"},
              {215, L"Millimeters"}};
  for (const Row& row : rows) {
    wchar_t buffer[64] = L"";
    LoadStringW(image, row.id, buffer, 64);
    EXPECT_STREQ(row.text, buffer) << row.id;
  }
  for (UINT id : {101u, 103u, 105u, 107u, 111u}) {
    std::string script = Resource(L"REGISTRY", MAKEINTRESOURCEW(id));
    EXPECT_EQ(0u, script.find("HKCR")) << id;
  }
  EXPECT_NE(std::string::npos, Resource(L"REGISTRY", MAKEINTRESOURCEW(111)).find("'Morphalink.Step3D.1'"));
  EXPECT_FALSE(Resource(L"TYPELIB", MAKEINTRESOURCEW(1)).empty());
}

}  // namespace
