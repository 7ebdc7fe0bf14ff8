#include <gtest/gtest.h>

#include <windows.h>
#include <malloc.h>
#include <oleauto.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Conduitry.h"
#include "TestHost.h"
#include "devicepaths.h"
#include "testkit.h"

using classlib::CPtrArray;
using conduitry_test::TestHost;

namespace {

std::wstring Text(const _bstr_t& text) {
  const wchar_t* wide = static_cast<const wchar_t*>(text);
  return wide ? std::wstring(wide, text.length()) : L"<null>";
}

// Strings handed out by the library, released with delete[] as its callers do.
struct StringList {
  _bstr_t* items = nullptr;
  int count = 0;
  ~StringList() { delete[] items; }
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < count; ++i) out.push_back(Text(items[i]));
    return out;
  }
};

template <class Record>
std::vector<const Record*> Records(const CPtrArray& list) {
  std::vector<const Record*> out;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(static_cast<const Record*>(list[i]));
  return out;
}

std::vector<std::wstring> PartNames(const CPtrArray& list) {
  std::vector<std::wstring> names;
  for (const StandardPartQueryResult* part : Records<StandardPartQueryResult>(list)) names.push_back(Text(part->PartName));
  return names;
}

std::wstring Description() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return L"<none>";
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::wstring out = text ? text : L"";
  SysFreeString(text);
  info->Release();
  return out;
}

class Conduitry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }

  // A database folder of its own with the given tables.
  std::wstring Folder(const std::vector<std::pair<std::wstring, std::string>>& tables) {
    for (const auto& table : tables) EXPECT_TRUE(qztest::WriteFileBytes(scratch_ / table.first, table.second));
    return scratch_.path();
  }

  qztest::ScratchDir scratch_{L"cdb"};
  _bstr_t empty_;
};

const char kPipesHeader[] = "Standard\tSeries\tNominalSize\tUnit\tDiameter\tWallThickness\tDocID\tGUID\tPartName\n";

}  // namespace

TEST_F(Conduitry, InstalledStandardsPerApplication) {
  struct Case {
    APPLICATIONS application;
    std::vector<std::wstring> standards;
  };
  const Case cases[] = {
      {APP_PIPING, {L"EN", L"ASME"}},
      {APP_BOLTED_CONNECTION, {L"ISO", L"DIN"}},
      {APP_FRAME_WIZARD, {L"EN"}},
      {static_cast<APPLICATIONS>(4), {}},
      {static_cast<APPLICATIONS>(0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.application);
    StringList list;
    EXPECT_EQ(S_OK, FindInstalledStandards(nullptr, &list.items, list.count, c.application));
    EXPECT_EQ(c.standards, list.texts());
    EXPECT_EQ(c.standards.empty(), list.items == nullptr);
  }
}

TEST_F(Conduitry, PipesOfAStandard) {
  CPtrArray pipes;
  _bstr_t en(L"EN");
  ASSERT_EQ(S_OK, FindAllPipes(nullptr, en, pipes));
  ASSERT_EQ(75, pipes.GetSize());  // EN 10220: 22 sizes, two walls; EN 10255: 31
  const StandardPipeResult* first = static_cast<const StandardPipeResult*>(pipes[0]);
  EXPECT_EQ(1001u, first->DocID);
  EXPECT_EQ(0u, first->Status);
  EXPECT_EQ(10.2, first->Diameter);
  EXPECT_EQ(L"10.2", Text(first->strDiameter));
  EXPECT_EQ(L"1.6", Text(first->strWallThickness));
  EXPECT_EQ(0, first->Uint);
  EXPECT_EQ(6.0, first->NominalSize);
  EXPECT_EQ(L"Tube EN 10220 10.2 x 1.6", Text(first->strPartName));
  EXPECT_EQ(38u, Text(first->strGuid).size());

  std::set<std::wstring> guids;
  for (const StandardPipeResult* pipe : Records<StandardPipeResult>(pipes)) guids.insert(Text(pipe->strGuid));
  EXPECT_EQ(75u, guids.size());

  CPtrArray asme;
  _bstr_t lower(L"asme");
  ASSERT_EQ(S_OK, FindAllPipes(nullptr, lower, asme));
  ASSERT_EQ(28, asme.GetSize());
  const StandardPipeResult* half = static_cast<const StandardPipeResult*>(asme[0]);
  EXPECT_EQ(L"Pipe ASME B36.10M NPS 1/2 Sch 40 (21.3 x 2.77)", Text(half->strPartName));
  EXPECT_EQ(1, half->Uint);
  EXPECT_EQ(0.5, half->NominalSize);

  CPtrArray all, none;
  _bstr_t unknown(L"JIS");
  EXPECT_EQ(S_OK, FindAllPipes(nullptr, empty_, all));
  EXPECT_EQ(103, all.GetSize());
  EXPECT_EQ(S_OK, FindAllPipes(nullptr, unknown, none));
  EXPECT_EQ(0, none.GetSize());
}

TEST_F(Conduitry, PipesAsRowsOfVariants) {
  _bstr_t asme(L"ASME");
  SAFEARRAY* rows = reinterpret_cast<SAFEARRAY*>(1);
  ASSERT_EQ(S_OK, FindAllPipesEx(nullptr, asme, rows));
  ASSERT_NE(nullptr, rows);
  VARTYPE type = VT_EMPTY;
  SafeArrayGetVartype(rows, &type);
  EXPECT_EQ(VT_VARIANT, type);
  EXPECT_EQ(1u, SafeArrayGetDim(rows));
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(rows, 1, &lower);
  SafeArrayGetUBound(rows, 1, &upper);
  EXPECT_EQ(0, lower);
  EXPECT_EQ(27, upper);

  // Row 7 is NPS 4 Sch 80, as the records tell it.
  CPtrArray pipes;
  ASSERT_EQ(S_OK, FindAllPipes(nullptr, asme, pipes));
  const StandardPipeResult* pipe = static_cast<const StandardPipeResult*>(pipes[17]);
  VARIANT row;
  VariantInit(&row);
  LONG index = 17;
  ASSERT_EQ(S_OK, SafeArrayGetElement(rows, &index, &row));
  ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&row));
  ASSERT_EQ(S_OK, SafeArrayGetUBound(V_ARRAY(&row), 1, &upper));
  EXPECT_EQ(PIPE_ROW_COLUMNS - 1, upper);
  VARIANT* v = nullptr;
  ASSERT_EQ(S_OK, SafeArrayAccessData(V_ARRAY(&row), reinterpret_cast<void**>(&v)));
  const VARTYPE types[] = {VT_I4, VT_I4, VT_R8, VT_BSTR, VT_I4, VT_BSTR, VT_BSTR, VT_BSTR, VT_R8};
  for (int i = 0; i < PIPE_ROW_COLUMNS; ++i) EXPECT_EQ(types[i], V_VT(&v[i])) << i;
  EXPECT_EQ(static_cast<LONG>(pipe->DocID), V_I4(&v[PIPE_ROW_DOCID]));
  EXPECT_EQ(0, V_I4(&v[PIPE_ROW_STATUS]));
  EXPECT_EQ(114.3, V_R8(&v[PIPE_ROW_DIAMETER]));
  EXPECT_EQ(std::wstring(L"114.3"), V_BSTR(&v[PIPE_ROW_STR_DIAMETER]));
  EXPECT_EQ(1, V_I4(&v[PIPE_ROW_UNIT]));
  EXPECT_EQ(Text(pipe->strPartName), V_BSTR(&v[PIPE_ROW_PART_NAME]));
  EXPECT_EQ(L"Pipe ASME B36.10M NPS 4 Sch 80 (114.3 x 8.56)", Text(pipe->strPartName));
  EXPECT_EQ(Text(pipe->strGuid), V_BSTR(&v[PIPE_ROW_GUID]));
  EXPECT_EQ(std::wstring(L"8.56"), V_BSTR(&v[PIPE_ROW_WALL_THICKNESS]));
  EXPECT_EQ(4.0, V_R8(&v[PIPE_ROW_NOMINAL_SIZE]));
  SafeArrayUnaccessData(V_ARRAY(&row));
  VariantClear(&row);
  EXPECT_EQ(S_OK, SafeArrayDestroy(rows));  // the caller's

  _bstr_t unknown(L"JIS");
  SAFEARRAY* none = nullptr;
  ASSERT_EQ(S_OK, FindAllPipesEx(nullptr, unknown, none));
  ASSERT_NE(nullptr, none);
  SafeArrayGetUBound(none, 1, &upper);
  EXPECT_EQ(-1, upper);
  SafeArrayDestroy(none);
}

TEST_F(Conduitry, FittingTypeForAConnection) {
  struct Case {
    PIPINGPARTS in;
    double angle;
    long openings;
    double tolerance;
    long result;
    PIPINGPARTS out;
  };
  const Case cases[] = {
      {PP_NONE, 90, 2, 1, S_OK, PP_ELBOW_90},
      {PP_NONE, 89.5, 2, 1, S_OK, PP_ELBOW_90},
      {PP_ELBOW_90, 44, 2, 2, S_OK, PP_ELBOW_45},  // the angle decides
      {PP_ELBOW_90, 180, 2, 0, S_OK, PP_RETURN_180},
      {PP_NONE, 0, 1, 0, S_OK, PP_CAP},
      {PP_NONE, 0, 2, 0, S_OK, PP_REDUCER_CONCENTRIC},
      {PP_REDUCER_ECCENTRIC, 0, 2, 0, S_OK, PP_REDUCER_ECCENTRIC},
      {PP_NONE, 90, 3, 0, S_OK, PP_TEE_EQUAL},
      {PP_TEE_REDUCING, 90, 3, 0, S_OK, PP_TEE_REDUCING},
      {PP_TEE_EQUAL, 90, 3, 0, S_OK, PP_TEE_EQUAL},
      {PP_NONE, 60, 2, 5, CONDUITRY_E_NOT_FOUND, PP_NONE},
      {PP_NONE, 90, 2, -1, CONDUITRY_E_NOT_FOUND, PP_NONE},
      {PP_NONE, 90, 4, 10, CONDUITRY_E_NOT_FOUND, PP_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " " << c.angle << " " << c.openings);
    PIPINGPARTS out = static_cast<PIPINGPARTS>(77);
    EXPECT_EQ(c.result, FindPipeFittingType(nullptr, c.in, c.angle, c.openings, c.tolerance, out));
    EXPECT_EQ(c.out, out);
  }
}

TEST_F(Conduitry, FrameProfilesOfFamilies) {
  _bstr_t en(L"EN");
  StringList all;
  ASSERT_EQ(S_OK, FindFrameWorkProfiles(nullptr, en, nullptr, 0, &all.items, all.count));
  ASSERT_EQ(68, all.count);  // IPE 18, HEA 19, UPN 12, L 19
  std::set<std::wstring> distinct;
  for (const std::wstring& guid : all.texts()) {
    EXPECT_EQ(38u, guid.size());
    EXPECT_EQ(L'{', guid.front());
    distinct.insert(guid);
  }
  EXPECT_EQ(68u, distinct.size());

  _bstr_t families[] = {_bstr_t(L"IPE"), _bstr_t(L"upn")};
  StringList some;
  ASSERT_EQ(S_OK, FindFrameWorkProfiles(nullptr, en, families, 2, &some.items, some.count));
  ASSERT_EQ(30, some.count);
  EXPECT_EQ(all.texts()[0], some.texts()[0]);    // IPE 80
  EXPECT_EQ(all.texts()[37], some.texts()[18]);  // UPN 80

  _bstr_t din(L"DIN");
  StringList none;
  EXPECT_EQ(S_OK, FindFrameWorkProfiles(nullptr, din, nullptr, 0, &none.items, none.count));
  EXPECT_EQ(0, none.count);
  EXPECT_EQ(nullptr, none.items);
  EXPECT_EQ(E_INVALIDARG, FindFrameWorkProfiles(nullptr, en, nullptr, -1, &none.items, none.count));
  EXPECT_EQ(E_INVALIDARG, FindFrameWorkProfiles(nullptr, en, nullptr, 2, &none.items, none.count));
}

TEST_F(Conduitry, BoltsAndScrewsByTheirDimensions) {
  struct Case {
    const wchar_t* label;
    const wchar_t* standard;
    FASTNERTYPE type;
    double shank, length;
    bool larger;
    const wchar_t* thread;
    double threadLength, csink, cboreDiameter, cboreDepth;
    const wchar_t* family;
    int count;
    const wchar_t* first;
  };
  const Case cases[] = {
      {L"one screw", L"ISO", FT_HEX_SCREW, 12, 40, false, L"", 0, 0, 0, 0, L"", 1,
       L"Hexagon head screw ISO 4017 M12 x 40"},
      {L"longer ones of every kind", L"ISO", FT_NONE, 12, 50, true, L"", 0, 0, 0, 0, L"", 9,
       L"Hexagon head screw ISO 4017 M12 x 50"},
      {L"by thread and standard", L"din", FT_NONE, 0, 0, false, L"m10", 0, 0, 0, 0, L"", 5,
       L"Hexagon head screw DIN 933 M10 x 20"},
      {L"enough thread", L"ISO", FT_HEX_BOLT, 12, 0, false, L"", 30, 0, 0, 0, L"", 4,
       L"Hexagon head bolt ISO 4014 M12 x 60"},
      {L"too little thread", L"ISO", FT_HEX_BOLT, 12, 0, false, L"", 31, 0, 0, 0, L"", 0, nullptr},
      {L"countersunk heads", L"", FT_NONE, 0, 0, false, L"", 0, 90, 0, 0, L"", 26,
       L"Hexagon socket countersunk head screw ISO 10642 M4 x 10"},
      {L"head fits the counterbore", L"ISO", FT_SOCKET_CAP_SCREW, 8, 0, false, L"", 0, 0, 13, 8, L"", 6,
       L"Hexagon socket head cap screw ISO 4762 M8 x 16"},
      {L"counterbore too narrow", L"ISO", FT_SOCKET_CAP_SCREW, 8, 0, false, L"", 0, 0, 12.9, 8, L"", 0, nullptr},
      {L"counterbore too shallow", L"ISO", FT_SOCKET_CAP_SCREW, 8, 0, false, L"", 0, 0, 13, 7.9, L"", 0, nullptr},
      {L"family", L"ISO", FT_NONE, 24, 0, false, L"", 0, 0, 0, 0, L"ISO 4014", 4,
       L"Hexagon head bolt ISO 4014 M24 x 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    _bstr_t standard(c.standard), thread(c.thread), family(c.family);
    CPtrArray results;
    ASSERT_EQ(S_OK, FindAllBoltsOrScrews(nullptr, standard, c.type, c.shank, c.length, c.larger, thread,
                                         c.threadLength, c.csink, c.cboreDiameter, c.cboreDepth, family, results));
    ASSERT_EQ(c.count, results.GetSize());
    if (c.first) {
      EXPECT_EQ(c.first, Text(static_cast<const StandardFastenerResult*>(results[0])->PartName));
    }
  }

  _bstr_t iso(L"ISO"), m12(L"M12"), none;
  CPtrArray results;
  ASSERT_EQ(S_OK, FindAllBoltsOrScrews(nullptr, iso, FT_HEX_BOLT, 0, 80, false, m12, 0, 0, 0, 0, none, results));
  ASSERT_EQ(1, results.GetSize());
  const StandardFastenerResult* bolt = static_cast<const StandardFastenerResult*>(results[0]);
  EXPECT_EQ(FT_HEX_BOLT, bolt->FastenerType);
  EXPECT_EQ(12.0, bolt->NominalDiameter);
  EXPECT_EQ(80.0, bolt->Length);
  EXPECT_EQ(18.0, bolt->HeadDiameter);  // width across flats
  EXPECT_EQ(7.5, bolt->HeadHeight);
  EXPECT_EQ(0.0, bolt->Thickness);
  EXPECT_EQ(L"M12", Text(bolt->ThreadDefinition));
  EXPECT_EQ(L"ISO 4014", Text(bolt->Family));
  EXPECT_EQ(L"Hexagon head bolts", Text(bolt->Category));
  EXPECT_EQ(L"Bolts and screws", Text(bolt->Branch));
  EXPECT_EQ(L"Fasteners\\ISO 4014\\M12 x 80.qzpart", Text(bolt->FilePath));
  EXPECT_EQ(L"Templates\\ISO 4014.qzpart", Text(bolt->SourceFilePath));
  EXPECT_EQ(38u, Text(bolt->Guid).size());
  EXPECT_GT(bolt->DocID, 3000);
}

TEST_F(Conduitry, WashersAndNuts) {
  _bstr_t iso(L"ISO"), din(L"DIN"), any, m12(L"M12"), m13(L"M13"), family7089(L"ISO 7089");
  CPtrArray washers;
  ASSERT_EQ(S_OK, FindWasher(nullptr, iso, 12, 0, any, washers));
  ASSERT_EQ(1, washers.GetSize());
  const StandardFastenerResult* washer = static_cast<const StandardFastenerResult*>(washers[0]);
  EXPECT_EQ(FT_WASHER, washer->FastenerType);
  EXPECT_EQ(13.0, washer->InnerDiameter);
  EXPECT_EQ(24.0, washer->OuterDiameter);
  EXPECT_EQ(2.5, washer->Thickness);
  EXPECT_EQ(L"Plain washer ISO 7089 - 12 - 200 HV", Text(washer->PartName));
  EXPECT_EQ(L"ISO 7089", Text(washer->Family));

  CPtrArray both, countersunk, byFamily;
  EXPECT_EQ(S_OK, FindWasher(nullptr, any, 12, 0, any, both));
  EXPECT_EQ(2, both.GetSize());
  EXPECT_EQ(S_OK, FindWasher(nullptr, iso, 12, 90, any, countersunk));
  EXPECT_EQ(0, countersunk.GetSize());
  EXPECT_EQ(S_OK, FindWasher(nullptr, any, 0, 0, family7089, byFamily));
  EXPECT_EQ(13, byFamily.GetSize());

  CPtrArray nuts;
  ASSERT_EQ(S_OK, FindNut(nullptr, any, m12, any, nuts));
  ASSERT_EQ(2, nuts.GetSize());
  const StandardFastenerResult* isoNut = static_cast<const StandardFastenerResult*>(nuts[0]);
  const StandardFastenerResult* dinNut = static_cast<const StandardFastenerResult*>(nuts[1]);
  EXPECT_EQ(FT_NUT, isoNut->FastenerType);
  EXPECT_EQ(L"Hexagon nut ISO 4032 M12", Text(isoNut->PartName));
  EXPECT_EQ(10.8, isoNut->Thickness);
  EXPECT_EQ(18.0, isoNut->OuterDiameter);
  EXPECT_EQ(L"M12", Text(isoNut->ThreadDefinition));
  EXPECT_EQ(L"Hexagon nut DIN 934 M12", Text(dinNut->PartName));
  EXPECT_EQ(10.0, dinNut->Thickness);
  EXPECT_EQ(19.0, dinNut->OuterDiameter);

  CPtrArray dinNuts, unknown;
  EXPECT_EQ(S_OK, FindNut(nullptr, din, m12, any, dinNuts));
  EXPECT_EQ(1, dinNuts.GetSize());
  EXPECT_EQ(S_OK, FindNut(nullptr, any, m13, any, unknown));
  EXPECT_EQ(0, unknown.GetSize());
}

TEST_F(Conduitry, FittingsByCategoryKindAndEnds) {
  struct Case {
    const wchar_t* label;
    const wchar_t* standard;
    std::vector<const wchar_t*> categories;
    PIPINGPARTS part;
    double diameters[4];
    double tolerance;
    ENDTREATMENT ends[4];
    const wchar_t* wall;
    std::vector<std::wstring> names;
  };
  const Case cases[] = {
      {L"one elbow", L"EN", {L"Elbows"}, PP_ELBOW_90, {60.3, 0, 0, 0}, 0.1, {ET_BUTT_WELD, ET_NONE, ET_NONE, ET_NONE},
       L"2.9", {L"Elbow 90\u00B0 3D EN 10253-2 60.3 x 2.9, F 76"}},
      {L"wall thickness as a number", L"EN", {}, PP_ELBOW_45, {60.3, 0, 0, 0}, 0.1, {}, L"2.90",
       {L"Elbow 45\u00B0 3D EN 10253-2 60.3 x 2.9"}},
      {L"reducers by both ends", L"EN", {L"reducers"}, PP_NONE, {60.3, 42.4, 0, 0}, 0.01, {}, L"",
       {L"Concentric reducer EN 10253-2 60.3 x 2.9 / 42.4 x 2.6", L"Eccentric reducer EN 10253-2 60.3 x 2.9 / 42.4 x 2.6"}},
      {L"branch of a tee", L"EN", {L"Tees"}, PP_TEE_REDUCING, {0, 0, 21.3, 0}, 0.01, {}, L"",
       {L"Reducing tee EN 10253-2 26.9 x 2.3 / 21.3 x 2.0", L"Reducing tee EN 10253-2 33.7 x 2.6 / 21.3 x 2.0"}},
      {L"flanged second end", L"", {}, PP_NONE, {0, 168.3, 0, 0}, 0.01, {ET_NONE, ET_FLANGED, ET_NONE, ET_NONE}, L"",
       {L"Weld neck flange EN 1092-1/11/B1 PN 16 DN 150 (D 285, K 240) 168.3 x 4.5"}},
      {L"two categories", L"ASME", {L"Caps", L"Tees"}, PP_NONE, {60.3, 0, 0, 0}, 0.01, {}, L"",
       {L"Straight tee ASME B16.9 NPS 2 Sch 40, C 64", L"Cap ASME B16.9 NPS 2 Sch 40, E 38"}},
      {L"no fitting has a fourth end", L"", {}, PP_NONE, {0, 0, 0, 60.3}, 100, {}, L"", {}},
      {L"a cap has no second end", L"EN", {L"Caps"}, PP_NONE, {0, 0, 0, 0}, 0, {ET_NONE, ET_BUTT_WELD}, L"", {}},
      {L"outside the tolerance", L"EN", {L"Elbows"}, PP_ELBOW_90, {60.0, 0, 0, 0}, 0.1, {}, L"", {}},
      {L"category not listed", L"EN", {L"Bends"}, PP_NONE, {}, 0, {}, L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    _bstr_t standard(c.standard), wall(c.wall);
    std::vector<std::unique_ptr<_bstr_t>> strings;
    CPtrArray categories, results;
    for (const wchar_t* category : c.categories) {
      strings.emplace_back(new _bstr_t(category));
      categories.Add(strings.back().get());
    }
    ASSERT_EQ(S_OK, FindPipeFitting(nullptr, standard, categories, c.part, c.diameters, c.tolerance, c.ends,
                                    results, wall));
    EXPECT_EQ(c.names, PartNames(results));
  }

  // Of the 60.3 fittings of both standards: three elbows, tee, two reducing
  // tees, four reducers, cap and flange of EN; two elbows, tee and cap of ASME.
  const double diameters[4] = {60.3, 0, 0, 0};
  const ENDTREATMENT ends[4] = {};
  _bstr_t any;
  CPtrArray categories, results;
  ASSERT_EQ(S_OK, FindPipeFitting(nullptr, any, categories, PP_NONE, diameters, 0.05, ends, results, any));
  EXPECT_EQ(16, results.GetSize());
}

TEST_F(Conduitry, FittingRecordsCarryTheirEnds) {
  const double diameters[4] = {60.3, 42.4, 0, 0};
  const ENDTREATMENT ends[4] = {};
  _bstr_t en(L"EN"), any, reducers(L"Reducers");
  CPtrArray categories, results;
  categories.Add(&reducers);
  ASSERT_EQ(S_OK, FindPipeFitting(nullptr, en, categories, PP_REDUCER_CONCENTRIC, diameters, 0.01, ends, results, any));
  ASSERT_EQ(1, results.GetSize());
  const StandardPartQueryResult& part = *static_cast<const StandardPartQueryResult*>(results[0]);
  EXPECT_EQ(PP_REDUCER_CONCENTRIC, part.Part);
  EXPECT_EQ(0, part.Status);
  EXPECT_EQ(0, part.Priority);
  EXPECT_EQ(2, part.NumCS);
  EXPECT_EQ(L"Fittings\\EN 10253-2\\ConcentricReducer_60.3x2.9-42.4x2.6.qzpart", Text(part.FilePath));
  EXPECT_EQ(L"Templates\\EN 10253-2\\ConcentricReducer.qzpart", Text(part.SourceFilePath));
  struct End {
    long id;
    double diameter;
    const wchar_t* text;
    const wchar_t* wall;
    double nominal;
    ENDTREATMENT treatment;
    const wchar_t* name;
    long sequence;
  };
  const End expected[4] = {
      {1, 60.3, L"60.3", L"2.9", 50, ET_BUTT_WELD, L"End 1", 0},
      {2, 42.4, L"42.4", L"2.6", 32, ET_BUTT_WELD, L"End 2", 1},
      {-1, 0, L"", L"", 0, ET_NONE, L"", -1},  // unused ends keep their presets
      {-1, 0, L"", L"", 0, ET_NONE, L"", -1},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const StandardCSystemData& cs = part.CSystems[i];
    EXPECT_EQ(expected[i].id, cs.IdCsInput);
    EXPECT_EQ(-1, cs.IdCsOutput);
    EXPECT_EQ(expected[i].diameter, cs.Diameter);
    EXPECT_EQ(expected[i].text, Text(cs.strDiameter));
    EXPECT_EQ(expected[i].wall, Text(cs.strWallThickness));
    EXPECT_EQ(expected[i].nominal, cs.NSDiameter);
    EXPECT_EQ(expected[i].treatment, cs.EtInput);
    EXPECT_EQ(expected[i].treatment, cs.EtOutput);
    EXPECT_EQ(expected[i].name, Text(cs.NameInput));
    EXPECT_EQ(L"", Text(cs.NameOutput));
    EXPECT_EQ(expected[i].sequence, cs.lSequenceNumber);
  }

  // The same fitting by its GUID, into the caller's record.
  std::wstring guid = Text(part.Guid);
  unsigned long docId = part.DocID;
  std::wstring name = Text(part.PartName);
  for (unsigned long asked : {docId, 0ul}) {
    StandardPartQueryResult record;
    std::wstring lowerText = guid;
    CharLowerW(&lowerText[0]);
    _bstr_t lower(lowerText.c_str());
    ASSERT_EQ(S_OK, FindPipeFittingData(nullptr, asked, lower, record));
    EXPECT_EQ(name, Text(record.PartName));
    EXPECT_EQ(guid, Text(record.Guid));
    EXPECT_EQ(docId, record.DocID);
    EXPECT_EQ(2, record.NumCS);
    EXPECT_EQ(42.4, record.CSystems[1].Diameter);
    EXPECT_EQ(-1, record.CSystems[2].IdCsInput);
  }
  _bstr_t known(guid.c_str()), unknown(L"{00000000-0000-0000-0000-000000000000}"), none;
  for (auto [id, text] : {std::make_pair(docId + 1, &known), std::make_pair(0ul, &unknown), std::make_pair(0ul, &none)}) {
    StandardPartQueryResult record;
    EXPECT_EQ(CONDUITRY_E_NOT_FOUND, FindPipeFittingData(nullptr, id, *text, record));
    EXPECT_EQ(PP_ELBOW_90, record.Part);  // the caller's presets stay
    EXPECT_EQ(L"<null>", Text(record.PartName));
    EXPECT_EQ(0, record.NumCS);
  }
}

TEST_F(Conduitry, AvailabilityOfFittingEnds) {
  struct Check {
    const wchar_t* category;
    const wchar_t* series;
    ENDTREATMENT treatment;
    bool en, asme;
  };
  const Check checks[] = {
      {L"Elbows", L"3D", ET_BUTT_WELD, true, false},
      {L"Caps", L"", ET_NONE, true, true},
      {L"Flanges", L"PN 16", ET_FLANGED, true, false},  // the flanged end
      {L"Elbows", L"5D", ET_NONE, false, false},
      {L"Tees", L"Equal", ET_THREADED, false, false},
  };
  for (const wchar_t* standardName : {L"EN", L"ASME"}) {
    SCOPED_TRACE(standardName);
    bool en = std::wstring(standardName) == L"EN";
    std::vector<std::unique_ptr<StandardFittingCheck>> records;
    CPtrArray list;
    for (const Check& check : checks) {
      records.emplace_back(new StandardFittingCheck);
      records.back()->String1 = check.category;
      records.back()->String2 = check.series;
      records.back()->EndTreatment = check.treatment;
      records.back()->Available = true;  // reset by the library
      list.Add(records.back().get());
    }
    list.Add(nullptr);  // skipped
    _bstr_t standard(standardName), wall;
    ASSERT_EQ(S_OK, CheckPipeFittingAvailability(nullptr, standard, 60.3, 0.05, list, wall));
    ASSERT_EQ(6, list.GetSize());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(en ? checks[i].en : checks[i].asme, records[i]->Available);
      EXPECT_EQ(checks[i].category, Text(records[i]->String1));
      EXPECT_EQ(checks[i].treatment, records[i]->EndTreatment);
    }
  }

  // The wall thickness belongs to the end that matches.
  StandardFittingCheck elbow;
  elbow.String1 = L"Elbows";
  CPtrArray list;
  list.Add(&elbow);
  _bstr_t en(L"EN"), thin(L"2.9"), thick(L"4.5");
  ASSERT_EQ(S_OK, CheckPipeFittingAvailability(nullptr, en, 60.3, 0.05, list, thin));
  EXPECT_TRUE(elbow.Available);
  ASSERT_EQ(S_OK, CheckPipeFittingAvailability(nullptr, en, 60.3, 0.05, list, thick));
  EXPECT_FALSE(elbow.Available);
}

TEST_F(Conduitry, DatabaseFolderFromTheHost) {
  std::string pipes = std::string(kPipesHeader) +
                      "X\tS\t1\t0\t11.5\t1.25\t77\t{G}\tTest pipe \xC3\xA9\n";
  std::wstring folder = Folder({{L"pipes.tsv", pipes}});
  TestHost host(folder + L"\\");
  _bstr_t any;
  {
    CPtrArray list;
    ASSERT_EQ(S_OK, FindAllPipes(&host, any, list));
    ASSERT_EQ(1, list.GetSize());
    const StandardPipeResult* pipe = static_cast<const StandardPipeResult*>(list[0]);
    EXPECT_EQ(L"Test pipe \u00E9", Text(pipe->strPartName));
    EXPECT_EQ(11.5, pipe->Diameter);
    EXPECT_EQ(77u, pipe->DocID);
  }
  EXPECT_EQ(1, host.folderCalls());
  EXPECT_EQ(0, host.references());  // the library's reference went with the call

  // A host that names no folder: the sample.
  TestHost none;
  CPtrArray sample;
  ASSERT_EQ(S_OK, FindAllPipes(&none, any, sample));
  EXPECT_EQ(103, sample.GetSize());
  EXPECT_EQ(1, none.folderCalls());

  // A failing host fails the query and is named in the error information.
  TestHost failing(folder, E_ACCESSDENIED);
  CPtrArray unread;
  EXPECT_EQ(E_ACCESSDENIED, FindAllPipes(&failing, any, unread));
  EXPECT_EQ(0, unread.GetSize());
  EXPECT_EQ(L"The host names no database folder.", Description());
  PIPINGPARTS out = PP_CAP;
  EXPECT_EQ(E_ACCESSDENIED, FindPipeFittingType(&failing, PP_NONE, 90, 2, 1, out));
  EXPECT_EQ(PP_NONE, out);
  EXPECT_EQ(0, failing.references());

  // A table missing from the host's folder, or a folder that is missing.
  StringList standards;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
            FindInstalledStandards(&host, &standards.items, standards.count, APP_PIPING));
  EXPECT_EQ(folder + L"\\standards.tsv: the table cannot be opened.", Description());
  TestHost gone(folder + L"\\missing");
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
            FindInstalledStandards(&gone, &standards.items, standards.count, APP_PIPING));
  EXPECT_EQ(nullptr, standards.items);
}

// A table that is a pipe (named as a file of the host's folder): refused at
// once as a table that cannot be opened.
TEST_F(Conduitry, ATableThatIsAPipeCannotBeOpened) {
  qztest::Deadline deadline(L"a pipe as a table", 60000);
  qztest::SilentPipe table(L"table", L"pipes.tsv");
  ASSERT_TRUE(table.ok());
  TestHost host(table.folder());
  _bstr_t any;
  CPtrArray list;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED), FindAllPipes(&host, any, list));
  EXPECT_EQ(0, list.GetSize());
  EXPECT_EQ(table.path() + L": the table cannot be opened.", Description());
}

TEST_F(Conduitry, DamagedTablesFailEveryQuery) {
  // Each table with one bad row after a good one: the query fails, names the
  // table and line, and hands out nothing.
  std::wstring folder = Folder({
      {L"standards.tsv", "Application\tStandard\tTitle\n1\tEN\tt\nx\tEN\tt\n"},
      {L"pipes.tsv", std::string(kPipesHeader) + "EN\tS\t1\t0\t1\t1\t1\t{G}\tP\nEN\tS\t1\t0\t1\t1\t1\t{G}\n"},
      {L"fittings.tsv", "Standard\tCategory\n"},
      {L"fittingtypes.tsv", "PartIn\tOpenings\tAngle\tPartOut\n0\t2\t90\t2\n0\t2\t9O\t2\n"},
      {L"profiles.tsv",
       "Standard\tFamily\tDesignation\tHeight\tWidth\tWebThickness\tFlangeThickness\tRootRadius\tDocID\tGUID\n"
       "EN\tIPE\tIPE 80\t80\t46\t3.8\t5.2\t5\t1\t{G}\nEN\tIPE\tIPE \xFF\t80\t46\t3.8\t5.2\t5\t1\t{G}\n"},
      {L"bolts.tsv", "Standard\n"},
      {L"washers.tsv", ""},
      {L"nuts.tsv", std::string(5000, 'x')},
  });
  TestHost host(folder);
  _bstr_t any;
  const double diameters[4] = {};
  const ENDTREATMENT ends[4] = {};
  struct Case {
    const wchar_t* table;
    const wchar_t* fault;
    std::function<long()> query;
  };
  StringList strings;
  CPtrArray list, categories;
  SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(1);
  PIPINGPARTS part = PP_CAP;
  StandardPartQueryResult record;
  const Case cases[] = {
      {L"standards.tsv", L"line 3: Application \"x\" is not an integer",
       [&] { return FindInstalledStandards(&host, &strings.items, strings.count, APP_PIPING); }},
      {L"pipes.tsv", L"line 3: 8 fields, 9 expected", [&] { return FindAllPipes(&host, any, list); }},
      {L"pipes.tsv", L"line 3: 8 fields, 9 expected", [&] { return FindAllPipesEx(&host, any, array); }},
      {L"fittings.tsv", L"line 1: column \"Series\" is missing",
       [&] { return FindPipeFitting(&host, any, categories, PP_NONE, diameters, 0, ends, list, any); }},
      {L"fittings.tsv", L"line 1: column \"Series\" is missing",
       [&] { return FindPipeFittingData(&host, 0, any, record); }},
      {L"fittings.tsv", L"line 1: column \"Series\" is missing",
       [&] { return CheckPipeFittingAvailability(&host, any, 0, 0, list, any); }},
      {L"fittingtypes.tsv", L"line 3: Angle \"9O\" is not a number",
       [&] { return FindPipeFittingType(&host, PP_NONE, 90, 2, 1, part); }},
      {L"profiles.tsv", L"line 3: not UTF-8 text",
       [&] { return FindFrameWorkProfiles(&host, any, nullptr, 0, &strings.items, strings.count); }},
      {L"bolts.tsv", L"line 1: column \"Family\" is missing",
       [&] { return FindAllBoltsOrScrews(&host, any, FT_NONE, 0, 0, false, any, 0, 0, 0, 0, any, list); }},
      {L"washers.tsv", L"no line names the columns", [&] { return FindWasher(&host, any, 0, 0, any, list); }},
      {L"nuts.tsv", L"line 1: longer than 4096 bytes", [&] { return FindNut(&host, any, any, any, list); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(CONDUITRY_E_DAMAGED_TABLE, c.query());
    EXPECT_EQ(folder + L"\\" + c.table + L": " + c.fault + L".", Description());
    EXPECT_EQ(nullptr, strings.items);
    EXPECT_EQ(0, strings.count);
    EXPECT_EQ(0, list.GetSize());
  }
  EXPECT_EQ(nullptr, array);
  EXPECT_EQ(PP_NONE, part);
  EXPECT_EQ(L"<null>", Text(record.PartName));
}

TEST_F(Conduitry, OutListRecordsLastUntilTheNextCall) {
  _bstr_t any;
  CPtrArray first;
  ASSERT_EQ(S_OK, FindAllPipes(nullptr, any, first));
  ASSERT_EQ(103, first.GetSize());
  std::wstring name = Text(static_cast<const StandardPipeResult*>(first[102])->strPartName);
  first.RemoveAll();  // the caller releases its list only
  CPtrArray again;
  ASSERT_EQ(S_OK, FindAllPipes(nullptr, any, again));
  EXPECT_EQ(name, Text(static_cast<const StandardPipeResult*>(again[102])->strPartName));

  // The records of every call are freed by the next one: repeated queries
  // leave the heap as it was.
  auto inUse = [] {
    size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK)
      if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
  };
  _bstr_t iso(L"ISO");
  for (int i = 0; i < 3; ++i) {
    CPtrArray bolts;
    FindAllBoltsOrScrews(nullptr, iso, FT_NONE, 0, 0, false, any, 0, 0, 0, 0, any, bolts);
  }
  size_t before = inUse();
  for (int i = 0; i < 40; ++i) {
    CPtrArray pipes, bolts;
    ASSERT_EQ(S_OK, FindAllPipes(nullptr, any, pipes));
    ASSERT_EQ(S_OK, FindAllBoltsOrScrews(nullptr, iso, FT_NONE, 0, 0, false, any, 0, 0, 0, 0, any, bolts));
  }
  size_t after = inUse();
  EXPECT_LT(after, before + 64 * 1024) << before << " " << after;
}

TEST_F(Conduitry, HostReachesTheLibraryAcrossApartments) {
  // The registered type library lets the universal marshaller carry IPFCOM:
  // the host lives in this apartment and the query runs in another. Without
  // it the interface cannot leave the apartment.
  std::wstring bin = qztest::BinDir();
  ASSERT_EQ(S_OK, conduitry_test::RegisterHostTypeLibrary(bin));
  ASSERT_EQ(S_OK, conduitry_test::UnregisterHostTypeLibrary(bin));
  {
    TestHost unmarshalled;
    IStream* none = nullptr;
    HRESULT hr = CoMarshalInterThreadInterfaceInStream(__uuidof(IPFCOM), &unmarshalled, &none);
    EXPECT_EQ(E_NOINTERFACE, hr);
    if (none) none->Release();
    EXPECT_EQ(0, unmarshalled.references());
  }
  ASSERT_EQ(S_OK, conduitry_test::RegisterHostTypeLibrary(bin));
  std::wstring folder = Folder({{L"pipes.tsv", std::string(kPipesHeader) + "X\tS\t1\t0\t2\t1\t5\t{G}\tRemote\n"}});
  TestHost host(folder);
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(__uuidof(IPFCOM), &host, &stream));
  long result = E_FAIL;
  std::wstring name;
  bool proxy = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IPFCOM* remote = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, __uuidof(IPFCOM), reinterpret_cast<void**>(&remote)))) {
      proxy = remote != static_cast<IPFCOM*>(&host);
      _bstr_t any;
      CPtrArray list;
      result = FindAllPipes(IPFCOMPtr(remote), any, list);
      if (list.GetSize() == 1) name = Text(static_cast<const StandardPipeResult*>(list[0])->strPartName);
      remote->Release();
    }
    CoUninitialize();
    done = true;
  });
  // Serve the worker's calls into this apartment.
  while (!done) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  worker.join();
  EXPECT_TRUE(proxy);
  EXPECT_EQ(S_OK, result);
  EXPECT_EQ(L"Remote", name);
  EXPECT_EQ(1, host.folderCalls());
  EXPECT_EQ(0, host.references());
}
