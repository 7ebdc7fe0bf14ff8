// The user schema written for a set of collected properties.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomProperties.h"
#include "PropertyDescriptions.h"
#include "TallowenSteps.h"
#include "testkit.h"

namespace {

class ComApartment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }
};
const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComApartment);

const std::string kFormatId = "{4747E840-3C0C-49B5-A827-CAC24D3E4E97}";

std::string Description(int id, const std::string& mnemonic, const std::string& type, const std::string& label) {
  return "<propertyDescription name=\"Quarlin.Custom." + std::to_string(id) + "\" formatID=\"" + kFormatId +
         "\" propID=\"" + std::to_string(id) +
         "\"><searchInfo inInvertedIndex=\"true\" isColumn=\"true\" columnIndexType=\"OnDisk\" mnemonics=\"QZ" +
         mnemonic + "\"/><typeInfo type=\"" + type + "\" isViewable=\"true\"/><labelInfo label=\"" + label +
         "\"/></propertyDescription>";
}

std::string Schema(const std::string& descriptions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<schema xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns=\"http://schemas.microsoft.com/windows/2006/propertydescription\" schemaVersion=\"1.0\">"
         "<propertyDescriptionList publisher=\"Brindlow.PLM\" product=\"Quarlin\">" +
         descriptions + "</propertyDescriptionList></schema>\n";
}

struct Written {
  HRESULT hr;
  std::string text;
};

class SchemaWriter : public ::testing::Test {
 protected:
  void TearDown() override {
    CustomPropertyMap.clear();
    GeneratedDescriptions.clear();
  }
  Written Generate(const std::vector<std::pair<std::wstring, VARTYPE>>& entries) {
    CustomPropertyMap.clear();
    for (const auto& e : entries) AddCustomProperty(e.first.c_str(), e.second);
    std::wstring path = dir_ / L"QZUser.propdesc";
    DeleteFileW(path.c_str());
    Written w{GeneratePropDesc(path.c_str()), ""};
    qztest::ReadFileBytes(path, &w.text);
    return w;
  }
  qztest::ScratchDir dir_{L"schema"};
};

TEST_F(SchemaWriter, ExactShapeForSetsOfProperties) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::wstring, VARTYPE>> entries;
    std::string descriptions;
  };
  const Case cases[] = {
      {"one text property", {{L"Part Number", VT_LPWSTR}}, Description(2, "PartNumber", "String", "Part Number")},
      {"ids follow the name order",
       {{L"gamma", VT_I4}, {L"Alpha", VT_R8}, {L"beta", VT_BOOL}},
       Description(2, "Alpha", "Double", "Alpha") + Description(3, "beta", "Boolean", "beta") +
           Description(4, "gamma", "Int32", "gamma")},
      {"types", {{L"a", VT_EMPTY}, {L"b", VT_FILETIME}, {L"c", VT_DATE}, {L"d", VT_UI4}},
       Description(2, "a", "String", "a") + Description(3, "b", "DateTime", "b") +
           Description(4, "c", "DateTime", "c") + Description(5, "d", "String", "d")},
      // The tab stays, as a character reference that keeps it through
      // attribute normalisation.
      {"only blanks leave the mnemonic", {{L"  Tab\there ", VT_LPWSTR}},
       Description(2, "Tab&#9;here", "String", "  Tab&#9;here ")},
      {"escaped", {{L"R&D <x>", VT_LPWSTR}}, Description(2, "R&amp;D&lt;x&gt;", "String", "R&amp;D &lt;x&gt;")},
      {"outside ASCII", {{L"L\u00e4nge \u4e2d", VT_I4}},
       Description(2, "L\xC3\xA4nge\xE4\xB8\xAD", "Int32", "L\xC3\xA4nge \xE4\xB8\xAD")},
  };
  for (const Case& c : cases) {
    Written w = Generate(c.entries);
    EXPECT_EQ(w.hr, S_OK) << c.what;
    EXPECT_EQ(w.text, Schema(c.descriptions)) << c.what;
  }
}

TEST_F(SchemaWriter, RecordsOfTheWrittenDescriptions) {
  ASSERT_EQ(Generate({{L"gamma", VT_I4}, {L"Alpha", VT_LPWSTR}, {L"beta", VT_DATE}}).hr, S_OK);
  struct Expected {
    const wchar_t* label;
    const wchar_t* canonical;
    unsigned id;
    int type;
  };
  const Expected expected[] = {{L"Alpha", L"Quarlin.Custom.2", 2, kPropertyTypeText},
                               {L"beta", L"Quarlin.Custom.3", 3, kPropertyTypeDate},
                               {L"gamma", L"Quarlin.Custom.4", 4, kPropertyTypeNumber}};
  ASSERT_EQ(GeneratedDescriptions.size(), 3u);
  auto it = GeneratedDescriptions.begin();
  for (const Expected& e : expected) {
    EXPECT_STREQ(static_cast<const wchar_t*>(it->first), e.label);
    EXPECT_STREQ(static_cast<const wchar_t*>(it->second.label), e.label);
    EXPECT_STREQ(static_cast<const wchar_t*>(it->second.canonicalName), e.canonical);
    EXPECT_EQ(it->second.propId, e.id);
    EXPECT_EQ(it->second.type, e.type) << e.label;
    ++it;
  }
  // A second generation numbers from 2 again and refills the records.
  Written again = Generate({{L"zeta", VT_BOOL}});
  EXPECT_EQ(again.text, Schema(Description(2, "zeta", "Boolean", "zeta")));
  ASSERT_EQ(GeneratedDescriptions.size(), 1u);
  EXPECT_EQ(GeneratedDescriptions.begin()->second.type, kPropertyTypeBoolean);
}

TEST_F(SchemaWriter, NothingToWriteAndSaveFailure) {
  ASSERT_EQ(Generate({{L"x", VT_I4}}).hr, S_OK);
  Written empty = Generate({});
  EXPECT_EQ(empty.hr, E_UNEXPECTED);
  EXPECT_TRUE(empty.text.empty());
  EXPECT_TRUE(GeneratedDescriptions.empty());

  AddCustomProperty(L"x", VT_I4);
  std::wstring missing = dir_ / L"no\\such\\folder\\QZUser.propdesc";
  EXPECT_EQ(GeneratePropDesc(missing.c_str()), E_FAIL);
  EXPECT_FALSE(qztest::FileExists(missing));
}

TEST(PropertyTypes, ToPropertyTypeEnumTable) {
  const std::pair<VARTYPE, int> cases[] = {
      {VT_I1, 0},     {VT_I2, 0},       {VT_I4, 0},       {VT_I8, 0},   {VT_UI1, 0},      {VT_UI2, 0},
      {VT_UI4, 0},    {VT_UI8, 0},      {VT_R4, 0},       {VT_R8, 0},   {VT_LPSTR, 1},    {VT_LPWSTR, 1},
      {VT_BOOL, 2},   {VT_DATE, 3},     {VT_FILETIME, 3}, {VT_CY, 4},   {VT_BSTR, 4},     {VT_EMPTY, 4},
      {VT_INT, 4},    {VT_VECTOR | VT_I4, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(ToPropertyTypeEnum(c.first), c.second) << c.first;
}

}  // namespace
