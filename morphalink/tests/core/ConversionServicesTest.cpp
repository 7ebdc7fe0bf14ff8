#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ConversionServices.h"
#include "testkit.h"

TEST(CopyBstrArgument, TakesTheTextUpToTheFirstZero) {
  GUserText text(L"kept");
  EXPECT_EQ(E_INVALIDARG, CopyBstrArgument(nullptr, text));
  EXPECT_STREQ(L"kept", text);

  BSTR empty = SysAllocString(L"");
  EXPECT_EQ(S_OK, CopyBstrArgument(empty, text));
  EXPECT_STREQ(L"", text);
  SysFreeString(empty);

  const wchar_t withZero[] = L"c:\\a.stp\0tail";
  BSTR inner = SysAllocStringLen(withZero, 13);
  EXPECT_EQ(S_OK, CopyBstrArgument(inner, text));
  EXPECT_STREQ(L"c:\\a.stp", text);
  SysFreeString(inner);
}

TEST(AnsiToWide, ConvertsTheWholeTextThenCuts) {
  wchar_t out[kWideTextSize];
  wcscpy(out, L"untouched");
  EXPECT_FALSE(AnsiToWide(nullptr, out));
  EXPECT_STREQ(L"untouched", out);

  EXPECT_TRUE(AnsiToWide("", out));
  EXPECT_STREQ(L"", out);

  EXPECT_TRUE(AnsiToWide("Caf\xE9 M\xFCller", out));  // code page 1252
  EXPECT_STREQ(L"Caf\u00E9 M\u00FCller", out);

  std::string longText(400, 'x');
  longText[258] = 'y';
  longText[259] = 'z';
  EXPECT_TRUE(AnsiToWide(longText.c_str(), out));
  EXPECT_EQ(259u, wcslen(out));
  EXPECT_EQ(L'y', out[258]);
}

namespace {

class LocaleGuard {
 public:
  LocaleGuard() : m_thread(GetThreadLocale()), m_runtime(_wsetlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() {
    SetThreadLocale(m_thread);
    _wsetlocale(LC_ALL, m_runtime.c_str());
  }

 private:
  LCID m_thread;
  std::wstring m_runtime;
};

std::wstring Category(int category) { return _wsetlocale(category, nullptr); }

}  // namespace

TEST(RuntimeLocale, NameFromTheLocalesEnglishNames) {
  EXPECT_STREQ(L"English_United States.1252", RuntimeLocaleName(MAKELCID(0x0409, SORT_DEFAULT)));
  EXPECT_STREQ(L"German_Germany.1252", RuntimeLocaleName(MAKELCID(0x0407, SORT_DEFAULT)));
}

TEST(RuntimeLocale, FollowsTheThreadAndForcesThePointOnlyWhenNeeded) {
  LocaleGuard guard;
  struct Case {
    LANGID language;
    const wchar_t* categories;
    const wchar_t* numeric;
  } cases[] = {
      {0x0407, L"German_Germany.1252", L"C"},                        // comma: forced
      {0x0409, L"English_United States.1252", L"English_United States.1252"},  // point: left
      {0x040C, L"French_France.1252", L"C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(SetThreadLocale(MAKELCID(c.language, SORT_DEFAULT)));
    SetRuntimeLocaleFromThread();
    EXPECT_EQ(c.categories, Category(LC_CTYPE));
    EXPECT_EQ(c.categories, Category(LC_COLLATE));
    EXPECT_EQ(c.categories, Category(LC_MONETARY));
    EXPECT_EQ(c.numeric, Category(LC_NUMERIC));
    EXPECT_STREQ(".", localeconv()->decimal_point);
  }
}

TEST(RuntimeLocale, ForceNumericLeavesOtherCategories) {
  LocaleGuard guard;
  ASSERT_NE(nullptr, _wsetlocale(LC_ALL, L"German_Germany.1252"));
  ASSERT_STREQ(",", localeconv()->decimal_point);
  ForceNumericLocaleC();
  EXPECT_EQ(L"C", Category(LC_NUMERIC));
  EXPECT_EQ(L"German_Germany.1252", Category(LC_TIME));
  EXPECT_STREQ(".", localeconv()->decimal_point);

  ASSERT_NE(nullptr, _wsetlocale(LC_ALL, L"C"));
  ForceNumericLocaleC();
  EXPECT_EQ(L"C", Category(LC_ALL));
}

TEST(NameTheSameFile, ByIdentityNotByText) {
  qztest::ScratchDir dir(L"same");
  std::wstring model = dir / L"Model.stp", other = dir / L"other.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(model, "model"));
  ASSERT_TRUE(qztest::WriteFileBytes(other, "model"));
  ASSERT_TRUE(CreateDirectoryW((dir / L"sub").c_str(), nullptr));
  ASSERT_TRUE(qztest::MakeFolderLink(dir / L"link", dir.path()));
  ASSERT_TRUE(qztest::MakeFileLink(dir / L"file-link.stp", model));
  std::wstring unix = L"Z:" + qztest::FromUtf8(qztest::UnixPath(model));
  for (wchar_t& c : unix)
    if (c == L'/') c = L'\\';
  struct Case {
    std::wstring second;
    bool same;
  } cases[] = {
      {model, true},
      {dir / L"MODEL.STP", true},
      {dir / L"sub\\..\\Model.stp", true},
      {dir / L"link\\Model.stp", true},
      {dir / L"file-link.stp", true},
      {unix, true},
      {other, false},  // the same bytes in another file
      {dir / L"missing.stp", false},
      {dir.path(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.second));
    EXPECT_EQ(c.same, NameTheSameFile(model.c_str(), c.second.c_str()));
    EXPECT_EQ(c.same, NameTheSameFile(c.second.c_str(), model.c_str()));
  }
  EXPECT_FALSE(NameTheSameFile((dir / L"missing.stp").c_str(), (dir / L"missing.stp").c_str()));
  qztest::RemoveFolderLink(dir / L"link");
  qztest::RemoveFileLink(dir / L"file-link.stp");
}
