// A reading of the option file answers every key as the platform's profile
// reader answers it, read key by key, on the same file.
#include <gtest/gtest.h>

#include <string>

#include "OptionRows.h"
#include "Wexley.h"
#include "testkit.h"

using optionrows::OptionFile;
using namespace std::string_literals;

namespace {

struct Lookup {
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* defaultText;
  DWORD size;
};

// What the profile reader gives, key by key.
std::wstring ByKey(const std::wstring& path, const Lookup& l) {
  wchar_t buffer[300];
  wmemset(buffer, L'#', 300);
  QZGetPrivateProfileString(l.section, l.key, l.defaultText, buffer, l.size, path.c_str());
  return buffer;
}

std::wstring ByReading(OptionFile& file, const Lookup& l) {
  wchar_t buffer[300];
  wmemset(buffer, L'#', 300);
  file.GetString(l.section, l.key, l.defaultText, buffer, l.size);
  return buffer;
}

class OptionFileReading : public ::testing::Test {
 protected:
  qztest::ScratchDir dir_{L"optfile"};
  std::wstring path_ = dir_ / L"options.ini";
};

}  // namespace

TEST_F(OptionFileReading, AnswersAsTheProfileReaderKeyByKey) {
  const std::string big = [] {
    std::string s = "[Big]\n";
    for (int i = 0; i < 3000; ++i) s += "Filler Key " + std::to_string(i) + "=some value\n";
    return s + "Last=found\n";
  }();
  struct Case {
    std::string file;
    Lookup lookup;
  } cases[] = {
      {"[S]\nKey=Value\n", {L"S", L"Key", L"d", 260}},
      {"[S]\n  Key  =   Value with blanks  \n", {L"S", L"Key", L"d", 260}},
      {"[S]\n\tKey\t=\tTabbed\t\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKEY=Upper\n", {L"S", L"Key", L"d", 260}},
      {"[s]\nKey=Lower section\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=first\nKey=second\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey\nKey=after a line without equals\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=a=b\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\"double quoted\"\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey='single quoted'\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\"open only\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\"\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\"cut quoted\"\n", {L"S", L"Key", L"d", 5}},
      {"[S]\nKey=ABCDEF\n", {L"S", L"Key", L"d", 3}},
      {"[S]\nKey=ABCDEF\n", {L"S", L"Key", L"d", 1}},
      {"[S]\nOther=x\n", {L"S", L"Key", L"default", 260}},
      {"[S]\nOther=x\n", {L"S", L"Key", L"default  ", 260}},
      {"[S]\nOther=x\n", {L"S", L"Key", L"long default", 5}},
      {"[S]\nOther=x\n", {L"S", L"Key", nullptr, 260}},
      {"[T]\nKey=other section\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nA=1\n[S]\nKey=second section of the name\n", {L"S", L"Key", L"d", 260}},
      {"[S]\n;Key=comment\n", {L"S", L"Key", L"d", 260}},
      {"Key=before any section\n[S]\n", {L"S", L"Key", L"d", 260}},
      {"[ S ]\nKey=blanks in the brackets\n", {L"S", L"Key", L"d", 260}},
      {"\xEF\xBB\xBF[S]\r\nKey=after a byte-order mark\r\n", {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=caf\xE9\n", {L"S", L"Key", L"d", 260}},
      {"", {L"S", L"Key", L"empty file", 260}},
      {big, {L"Big", L"Last", L"d", 260}},
      {big, {L"Big", L"Filler Key 7", L"d", 260}},
      // NUL bytes: in a name, in a value, after blanks, on a line of its own.
      {"[S]\nKey=On  \0\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKey  \0=On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKe\0y=On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKe\0y=On\n"s, {L"S", L"Ke", L"d", 260}},
      {"[S]\n\0Key=On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\n  \0  Key=On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=O\0n\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\0On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=  \0  On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=On\n\0\nOther=x\n"s, {L"S", L"Other", L"d", 260}},
      {"[S\0]\nKey=On\n"s, {L"S", L"Key", L"d", 260}},
      {"\0[S]\nKey=On\n"s, {L"S", L"Key", L"d", 260}},
      {"[S]\nKey=\"On\0\"\n"s, {L"S", L"Key", L"d", 260}},
      {big + "Tail=On  \0\n"s, {L"Big", L"Tail", L"d", 260}},  // far into the file
      // UTF-16 with its byte-order mark: NUL bytes in every character.
      {"\xFF\xFE[\0S\0]\0\n\0K\0e\0y\0=\0O\0n\0\n\0"s, {L"S", L"Key", L"d", 260}},
  };
  for (const Case& c : cases) {
    std::string shown = c.file.substr(0, 60);
    for (char& ch : shown)
      if (ch == '\0') ch = '@';
    SCOPED_TRACE(shown + " / " + qztest::ToUtf8(c.lookup.key) + " / " + std::to_string(c.lookup.size));
    ASSERT_TRUE(qztest::WriteFileBytes(path_, c.file));
    std::wstring expected = ByKey(path_, c.lookup);
    OptionFile file(path_.c_str());
    EXPECT_EQ(expected, ByReading(file, c.lookup));
    EXPECT_EQ(expected, ByReading(file, c.lookup));  // a section read once answers again
  }
  // No file, and no path at all: the defaults.
  OptionFile missing((dir_ / L"missing.ini").c_str());
  EXPECT_EQ(L"d", ByReading(missing, {L"S", L"Key", L"d", 260}));
  OptionFile none(L"");
  EXPECT_EQ(L"d", ByReading(none, {L"S", L"Key", L"d", 260}));
}

TEST_F(OptionFileReading, WholeSectionsAsThePlatformGivesThem) {
  ASSERT_TRUE(qztest::WriteFileBytes(path_, "[Read Linestyles]\n1 = solid\n2=dashed\n[Empty]\n[Other]\nx=1\n"));
  wchar_t expected[64] = {};
  DWORD n = GetPrivateProfileSectionW(L"Read Linestyles", expected, 64, path_.c_str());
  ASSERT_GT(n, 0u);
  OptionFile file(path_.c_str());
  wchar_t* copy = file.CopySection(L"read linestyles");
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(0, wmemcmp(expected, copy, n + 1));
  delete[] copy;
  EXPECT_EQ(nullptr, file.CopySection(L"Empty"));
  EXPECT_EQ(nullptr, file.CopySection(L"Missing"));
}

TEST_F(OptionFileReading, EveryReadingReadsTheFileAnew) {
  ASSERT_TRUE(qztest::WriteFileBytes(path_, "[S]\nKey=before\n"));
  {
    OptionFile file(path_.c_str());
    EXPECT_EQ(L"before", ByReading(file, {L"S", L"Key", L"d", 260}));
  }
  ASSERT_TRUE(qztest::WriteFileBytes(path_, "[S]\nKey=after, and longer\n[New]\nKey=new section\n"));
  OptionFile file(path_.c_str());
  EXPECT_EQ(L"after, and longer", ByReading(file, {L"S", L"Key", L"d", 260}));
  EXPECT_EQ(L"new section", ByReading(file, {L"New", L"Key", L"d", 260}));
}
