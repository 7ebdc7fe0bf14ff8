// The result objects as clients read and write them, filled by the query
// members from the double's records.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "ConduitryDouble.h"
#include "DlgProxy.h"
#include "FenwoldClient.h"
#include "classlib/OleMessageFilter.h"

using namespace fenwold_test;
using conduitry_double::TheScript;

namespace {

// One expected reading of a result property: the member name, the VARTYPE its value must arrive
// in, and the text `Text` must give for it. A string is compared as it reads, so an unset string
// expects L"".
struct Property {
  const wchar_t* name;
  VARTYPE type;
  std::wstring text;  // the value as text
};

// Each property reads in its type with its value.
void ExpectProperties(IDispatch* object, const std::vector<Property>& properties, const char* what) {
  // Each property is read twice. `Get` checks the HRESULT and the arriving type. `Text` checks the
  // value. The VARIANT from `Get` is cleared between the two reads so that a BSTR or object it
  // carries is given back.
  for (const Property& p : properties) {
    // The result starts as a failure code, so a `Get` that never writes `hr` fails the S_OK check
    // instead of passing by accident.
    HRESULT hr = E_FAIL;
    VARIANT value = Get(object, p.name, &hr);
    // Each message carries the caller's label and the property name, so a failing row in a long
    // table says which object and which member it was.
    EXPECT_EQ(S_OK, hr) << what << " " << testing::PrintToString(std::wstring(p.name));
    EXPECT_EQ(p.type, V_VT(&value)) << what << " " << testing::PrintToString(std::wstring(p.name));
    VariantClear(&value);
    EXPECT_EQ(p.text, Text(object, p.name)) << what << " " << testing::PrintToString(std::wstring(p.name));
  }
}

// Gives each test an emptied double, initialised OLE and one automation object asked for as
// IDispatch. `out` is the by-reference variable that every query in these tests writes its answer
// into.
class ResultObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The double is reset before the server exists, so no record or answer left by an earlier test
    // can reach this one.
    conduitry_double::Reset();
    ASSERT_EQ(S_OK, classlib::InitOle());
    ASSERT_EQ(S_OK, fenwold::CreateAutomationObject(nullptr, IID_IDispatch, reinterpret_cast<void**>(&server)));
    // `out` starts as VT_EMPTY. The first query then writes into an empty variable, and TearDown's
    // VariantClear is harmless when no query ran.
    VariantInit(&out);
  }
  void TearDown() override {
    // Whatever the last query left in `out` is released before the server's count is checked. Only
    // then can the server's own reference be expected to be the last.
    VariantClear(&out);
    EXPECT_EQ(0u, server->Release());
    // The reset and TermOle come after the release and mirror SetUp in reverse order.
    conduitry_double::Reset();
    classlib::TermOle();
  }
  IDispatch* server = nullptr;
  VARIANT out;
};

// Fills one pipe record, reads every property of the one result object, and checks that lookups by
// name ignore case.
TEST_F(ResultObjectsTest, PipeResultsReadTheirRecord) {
  StandardPipeResult pipe;
  // 4000000000 is above the signed 32-bit range, so `DocId` must come back as VT_UI4 to read
  // "4000000000" rather than a negative number.
  pipe.DocID = 4000000000u;
  pipe.Status = 2;
  pipe.Diameter = 60.3;
  pipe.strDiameter = L"60.3";
  pipe.Uint = 1;
  pipe.strPartName = L"Tube 60.3 x 2.9";
  pipe.strGuid = L"{T}";
  pipe.NominalSize = 2;  // strWallThickness left null: reads empty
  // The double answers the pipe query with exactly this one record.
  TheScript().pipes.records = {pipe};
  ASSERT_EQ(S_OK, Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}));
  std::vector<IDispatch*> pipes = Objects(out);
  ASSERT_EQ(1u, pipes.size());
  // DocId/DocID and strGUID/strguid read the same value: member names resolve without regard to
  // case. NominalSize reads as VT_R8 "2" from the whole number stored.
  ExpectProperties(pipes[0],
                   {{L"DocId", VT_UI4, L"4000000000"},
                    {L"DocID", VT_UI4, L"4000000000"},
                    {L"Status", VT_UI4, L"2"},
                    {L"Diameter", VT_R8, L"60.3"},
                    {L"strDiameter", VT_BSTR, L"60.3"},
                    {L"Uint", VT_UI2, L"1"},
                    {L"strPartName", VT_BSTR, L"Tube 60.3 x 2.9"},
                    {L"strGUID", VT_BSTR, L"{T}"},
                    {L"strguid", VT_BSTR, L"{T}"},
                    {L"strWallThickness", VT_BSTR, L""},
                    {L"NominalSize", VT_R8, L"2"}},
                   "pipe");
  // Lookups in lower and upper case give the same ids the type library lists for DocId (1) and
  // strGUID (7).
  EXPECT_EQ(1, IdOf(pipes[0], L"docid"));
  EXPECT_EQ(7, IdOf(pipes[0], L"STRGUID"));
  // `count` is preset to 9, so a 0 afterwards proves the call wrote it: the result object offers
  // no type information.
  UINT count = 9;
  EXPECT_EQ(S_OK, pipes[0]->GetTypeInfoCount(&count));
  EXPECT_EQ(0u, count);
}

// Runs once for each of NumCS 0, 1 and 2. CoordSystemData always holds four objects, each filled
// from its own slot of the record.
TEST_F(ResultObjectsTest, PartResultsHoldFourCoordinateSystemsWhateverNumCSSays) {
  for (long numCS : {0L, 1L, 2L}) {
    // Each pass starts from an emptied double, so no state from the previous pass reaches this
    // one.
    conduitry_double::Reset();
    StandardPartQueryResult& record = TheScript().partData.record;
    record.Part = static_cast<PIPINGPARTS>(0x10005);  // the low 16 bits: 5
    record.DocID = 7001;
    // A negative status comes back signed: dwStatus is VT_I4 "-3".
    record.Status = -3;
    // Reserved is set but dwID_Cat is expected to read "0", so the test requires that Reserved
    // does not surface through that property.
    record.Reserved = 99;
    record.Priority = 4;
    record.FilePath = L"Fittings\\Elbow.qzpart";
    record.PartName = L"Elbow 90";
    record.Guid = L"{E}";
    record.NumCS = numCS;
    // All four slots are filled whatever NumCS says. If the server stopped at NumCS, a missing
    // system would show as a null element or a wrong value.
    for (int i = 0; i < 4; ++i) {
      StandardCSystemData& cs = record.CSystems[i];
      cs.IdCsInput = i + 1;
      cs.IdCsOutput = i + 11;
      // Diameters 60.3, 61.3, 62.3 and 63.3. The expectation builds "61.3" as to_wstring(61) plus
      // ".3", because to_wstring of a double would print six decimals.
      cs.Diameter = 60.3 + i;
      cs.EtInput = ET_BUTT_WELD;
      cs.EtOutput = ET_FLANGED;
      cs.NameInput = (L"in " + std::to_wstring(i)).c_str();
      cs.strWallThickness = L"2.9";
      cs.NSDiameter = 50;
      cs.lSequenceNumber = i * 10;
    }
    // The arguments are the DocID 7001, the GUID and the by-reference out. This query yields one
    // object, not an array.
    ASSERT_EQ(S_OK, Query(server, kGetPipeFittingData, {I4(7001), Str(L"{E}"), Ref(&out)}));
    ASSERT_EQ(VT_DISPATCH, V_VT(&out));
    IDispatch* part = V_DISPATCH(&out);
    ExpectProperties(part,
                     {{L"Part", VT_UI2, L"5"},
                      {L"dwDocID", VT_I4, L"7001"},
                      {L"dwStatus", VT_I4, L"-3"},
                      {L"dwID_Cat", VT_I4, L"0"},
                      {L"dwPriority", VT_I4, L"4"},
                      {L"strFilePath", VT_BSTR, L"Fittings\\Elbow.qzpart"},
                      {L"strSourceFilePath", VT_BSTR, L""},
                      {L"strPartName", VT_BSTR, L"Elbow 90"},
                      {L"strGUID", VT_BSTR, L"{E}"},
                      {L"dwNumCS", VT_I4, std::to_wstring(numCS)}},
                     "part");
    // CoordSystemData arrives as a SAFEARRAY of IDispatch, checked as VT_ARRAY | VT_DISPATCH
    // before the elements are taken.
    VARIANT systems = Get(part, L"CoordSystemData");
    ASSERT_EQ(VT_ARRAY | VT_DISPATCH, V_VT(&systems));
    std::vector<IDispatch*> cs = Objects(systems);
    ASSERT_EQ(4u, cs.size()) << numCS;
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(nullptr, cs[i]);
      ExpectProperties(cs[i],
                       {{L"IdCsInput", VT_I4, std::to_wstring(i + 1)},
                        {L"IdCsOutput", VT_I4, std::to_wstring(i + 11)},
                        {L"Diameter", VT_R8, i == 0 ? L"60.3" : std::to_wstring(60 + i) + L".3"},
                        {L"NSDiameter", VT_R8, L"50"},
                        {L"EtInput", VT_I4, L"1"},
                        {L"EtOutput", VT_I4, L"4"},
                        {L"NameInput", VT_BSTR, L"in " + std::to_wstring(i)},
                        {L"NameOutput", VT_BSTR, L""},
                        {L"strDiameter", VT_BSTR, L""},
                        {L"strWallThickness", VT_BSTR, L"2.9"},
                        {L"lSequenceNumber", VT_I4, std::to_wstring(i * 10)}},
                       "coordinate system");
    }
    // Both the array copy and the part are cleared each pass, so the next query writes into an
    // empty `out` and each pass's objects are given back.
    VariantClear(&systems);
    VariantClear(&out);
  }
}

// One record is served for bolts, washers and nuts alike. Each kind of query must fill only the
// fields it owns and leave the others at zero or empty.
TEST_F(ResultObjectsTest, FastenerResultsHoldTheFieldsOfTheirKindOfQuery) {
  StandardFastenerResult record;
  // FastenerType reads as VT_I4 "3" from 0x20003, so only the low 16 bits of the kind reach the
  // property.
  record.FastenerType = static_cast<FASTNERTYPE>(0x20003);
  record.Guid = L"{F}";
  record.DocID = 3001;
  record.Status = 1;
  record.Reserved = 9;
  record.NominalDiameter = 12;
  record.HeadHeight = 7.5;
  record.HeadDiameter = 18;
  record.Length = 40;
  record.Thickness = 10.8;
  record.InnerDiameter = 13;
  record.OuterDiameter = 24;
  record.PartName = L"Part";
  record.FilePath = L"File";
  record.Family = L"Family";
  record.ThreadDefinition = L"M12";
  record.Category = L"Category";
  record.Branch = L"Branch";
  record.SourceFilePath = L"Source";
  TheScript().bolts.records = {record};
  TheScript().washers.records = {record};
  TheScript().nuts.records = {record};

  // The bool flags say which kinds of query copy this field into their result.
  struct Row {
    const wchar_t* name;
    VARTYPE type;
    const wchar_t* value;
    bool bolt, washer, nut;  // filled by that kind of query
  } rows[] = {
      {L"FastenerType", VT_I4, L"3", true, true, true},
      {L"strGUID", VT_BSTR, L"{F}", true, true, true},
      {L"dwDocID", VT_I4, L"3001", true, true, true},
      {L"dwStatus", VT_I4, L"1", true, true, true},
      {L"dwCatID", VT_I4, L"", false, false, false},
      {L"NominalDiameter", VT_R8, L"12", true, false, false},
      {L"HeadHeight", VT_R8, L"7.5", true, false, false},
      {L"HeadDiameter", VT_R8, L"18", true, false, false},
      {L"Length", VT_R8, L"40", true, false, false},
      {L"Thickness", VT_R8, L"10.8", false, true, true},
      {L"InnerDiameter", VT_R8, L"13", false, true, false},
      {L"OuterDiameter", VT_R8, L"24", false, true, true},
      {L"strPartName", VT_BSTR, L"Part", true, true, true},
      {L"strFilePath", VT_BSTR, L"File", true, true, true},
      {L"strFamily", VT_BSTR, L"Family", true, true, true},
      {L"strThreadDefinition", VT_BSTR, L"M12", true, false, false},
      {L"strCategory", VT_BSTR, L"Category", true, false, false},
      {L"strBranch", VT_BSTR, L"Branch", true, true, true},
      {L"strSourceFilePath", VT_BSTR, L"Source", true, true, true},
  };
  // A kind pairs a query's dispid and arguments with a pointer to the Row flag it owns. `filled`
  // selects bolt, washer or nut for the expectation loop.
  struct Kind {
    const char* name;
    DISPID id;
    std::vector<VARIANT> args;
    bool Row::*filled;
  } kinds[] = {
      {"bolts", kGetAllBoltsOrScrews,
       {Str(L"ISO"), I4(0), R8(0), R8(0), Bool(false), Str(L""), R8(0), R8(0), R8(0), R8(0), Str(L""), Ref(&out)},
       &Row::bolt},
      {"washers", kGetWasher, {Str(L"ISO"), R8(0), R8(0), Str(L""), Ref(&out)}, &Row::washer},
      {"nuts", kGetNut, {Str(L"ISO"), Str(L""), Str(L""), Ref(&out)}, &Row::nut},
  };
  // The queries are made one after another into the same `out`. Each must return exactly one
  // result object.
  for (Kind& kind : kinds) {
    ASSERT_EQ(S_OK, Query(server, kind.id, kind.args)) << kind.name;
    std::vector<IDispatch*> results = Objects(out);
    ASSERT_EQ(1u, results.size()) << kind.name;
    std::vector<Property> expected;
    for (const Row& row : rows) {
      // An unfilled field reads "" for strings and "0" for numbers. For example, a washer's
      // NominalDiameter expects "0". dwCatID is filled by no kind, so its written value "" is
      // never used and it always expects "0".
      const wchar_t* unfilled = row.type == VT_BSTR ? L"" : L"0";
      // `row.*kind.filled` reads the bolt, washer or nut flag of this row through the member
      // pointer.
      expected.push_back({row.name, row.type, row.*kind.filled ? row.value : unfilled});
    }
    ExpectProperties(results[0], expected, kind.name);
    // Cleared before the next kind writes its array into the same variable.
    VariantClear(&out);
  }
}

TEST_F(ResultObjectsTest, AvailabilityResultsReadOneEndEachInOrder) {
  StandardFittingCheck yes, no;
  yes.String1 = L"Elbows";
  yes.String2 = L"EN 10253-2";
  yes.EndTreatment = static_cast<ENDTREATMENT>(70000);  // the low 16 bits: 4464
  yes.Available = true;
  no.EndTreatment = ET_FLANGED;
  // The double hands out answers in order, one per end: yes, no, yes, no. So ends 0 and 2 are
  // available and ends 1 and 3 are not.
  TheScript().availability.answers = {yes, no, yes, no};
  // Four category, type and end-treatment entries ask about four ends. The out variable is the
  // seventh argument and a last string follows it.
  ASSERT_EQ(S_OK, Query(server, kGetCheckPipeFittingAvailability,
                        {Str(L"EN"), R8(60.3), R8(0), Strings({L"a", L"b", L"c", L"d"}),
                         Strings({L"a", L"b", L"c", L"d"}), Longs({1, 2, 3, 4}), Ref(&out), Str(L"")}));
  std::vector<IDispatch*> ends = Objects(out);
  ASSERT_EQ(4u, ends.size());
  for (size_t i = 0; i < 4; ++i) {
    // An even index matches a `yes` answer in the alternation above.
    const bool available = i % 2 == 0;
    ExpectProperties(ends[i],
                     {{L"strString1", VT_BSTR, available ? L"Elbows" : L""},
                      {L"strString2", VT_BSTR, available ? L"EN 10253-2" : L""},
                      {L"EndTreatment", VT_UI2, available ? L"4464" : L"4"}},
                     "end");
    // FittingAvailable is checked as a VARIANT_BOOL, so true must be VARIANT_TRUE and not some
    // other non-zero value.
    VARIANT flag = Get(ends[i], L"FittingAvailable");
    EXPECT_EQ(VT_BOOL, V_VT(&flag));
    EXPECT_EQ(available ? VARIANT_TRUE : VARIANT_FALSE, V_BOOL(&flag)) << i;
  }
}

TEST_F(ResultObjectsTest, WritesChangeOnlyTheirObjectAndTheSequenceNumberIsReadOnly) {
  StandardPipeResult pipe;
  pipe.Diameter = 60.3;
  pipe.strPartName = L"Tube";
  // Two equal records make two result objects, so a write to the first can be checked against the
  // untouched second.
  TheScript().pipes.records = {pipe, pipe};
  ASSERT_EQ(S_OK, Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}));
  std::vector<IDispatch*> pipes = Objects(out);
  ASSERT_EQ(2u, pipes.size());
  // Text "88.9" written to the double Diameter succeeds and reads back as the number 88.9, so a
  // write is converted to the property's type.
  EXPECT_EQ(S_OK, Put(pipes[0], L"Diameter", Str(L"88.9")));
  EXPECT_EQ(S_OK, Put(pipes[0], L"strWallThickness", Str(L"3.2")));
  EXPECT_EQ(88.9, Number(pipes[0], L"Diameter"));
  EXPECT_EQ(L"3.2", Text(pipes[0], L"strWallThickness"));
  EXPECT_EQ(L"Tube", Text(pipes[0], L"strPartName"));
  EXPECT_EQ(60.3, Number(pipes[1], L"Diameter"));
  EXPECT_EQ(L"", Text(pipes[1], L"strWallThickness"));
  EXPECT_EQ(DISP_E_OVERFLOW, Put(pipes[0], L"Uint", I4(-1)));  // no 16-bit unsigned value
  // The refused write leaves Uint as it was; the record never set it, so it reads "0".
  EXPECT_EQ(L"0", Text(pipes[0], L"Uint"));
  VariantClear(&out);

  // No part record is set after the fixture's reset. The first coordinate system's sequence number
  // therefore reads "-1", the record's default.
  ASSERT_EQ(S_OK, Query(server, kGetPipeFittingData, {I4(1), Str(L"{E}"), Ref(&out)}));
  IDispatch* part = V_DISPATCH(&out);
  VARIANT systems = Get(part, L"CoordSystemData");
  IDispatch* cs = Objects(systems)[0];
  // lSequenceNumber has no put: writing it is DISP_E_MEMBERNOTFOUND and the value stays "-1".
  // IdCsInput next to it can be written.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Put(cs, L"lSequenceNumber", I4(5)));
  EXPECT_EQ(L"-1", Text(cs, L"lSequenceNumber"));
  EXPECT_EQ(S_OK, Put(cs, L"IdCsInput", I4(5)));
  EXPECT_EQ(L"5", Text(cs, L"IdCsInput"));
  // The type library's twelfth part property is not a member.
  for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_PROPERTYPUT)}) {
    std::vector<VARIANT> args;
    // Only the put carries a value argument; the get is made with none.
    if (flags == DISPATCH_PROPERTYPUT) args.push_back(Str(L"2.9"));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Invoke(part, 12, flags, args).invoke);
    for (VARIANT& arg : args) VariantClear(&arg);
  }
  // The name does not resolve either, so the member is neither callable by id nor findable by
  // name.
  EXPECT_EQ(DISPID_UNKNOWN, IdOf(part, L"strWallThickness"));
  // The part's coordinate systems can be replaced like any property.
  EXPECT_EQ(S_OK, Put(part, L"CoordSystemData", Str(L"none")));
  // The string written replaces the array: the property holds whatever VARIANT was put into it.
  // `systems` still holds the copy read earlier.
  EXPECT_EQ(L"none", Text(part, L"CoordSystemData"));
  VariantClear(&systems);
}

// A coordinate system the client still holds outlives the part that made it.
TEST_F(ResultObjectsTest, APartReleasesItsCoordinateSystemsUnlessTheClientHoldsThem) {
  ASSERT_EQ(S_OK, Query(server, kGetPipeFittingData, {I4(1), Str(L"{E}"), Ref(&out)}));
  IDispatch* part = V_DISPATCH(&out);
  VARIANT systems = Get(part, L"CoordSystemData");
  // The third of the four systems is kept.
  IDispatch* held = Objects(systems)[2];
  held->AddRef();
  VariantClear(&systems);  // the copy's references
  EXPECT_EQ(3u, held->AddRef()) << "the part's vector, the client and this";
  held->Release();
  VariantClear(&out);  // the part goes, and its vector
  // It still answers after the part is gone, with the record default "-1".
  EXPECT_EQ(L"-1", Text(held, L"IdCsInput"));
  // The client's reference was the last, so the count reaches 0.
  EXPECT_EQ(0u, held->Release());
}

}  // namespace
