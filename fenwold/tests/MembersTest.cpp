// The automation object's members in process against the scripted double of
// the parts library: what reaches the library, what comes back to the
// client, the client's arrays, the busy state and allocation failures.
#include <gtest/gtest.h>
#include <windows.h>
#include <malloc.h>
#include <oleauto.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AllocationPlan.h"
#include "ConduitryDouble.h"
#include "DlgProxy.h"
#include "FenwoldClient.h"
#include "TestHost.h"
#include "classlib/ComObject.h"
#include "classlib/OleMessageFilter.h"

using namespace fenwold_test;
using conduitry_double::TheScript;
using fenwold::Allocation;

namespace {

const wchar_t kPresetSystem[] = L"{-1, -1, 0, 0, 0, \"\", \"\", \"\", \"\", 0, -1}";

// An object that answers IUnknown only.
class Plain : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  ULONG refs = 0;
};

class MembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conduitry_double::Reset();
    ClearAllocationFailures();
    ASSERT_EQ(S_OK, classlib::InitOle());
    ASSERT_EQ(S_OK, fenwold::CreateAutomationObject(nullptr, IID_IDispatch, reinterpret_cast<void**>(&server)));
    VariantInit(&out);
  }
  void TearDown() override {
    VariantClear(&out);
    if (server) {
      EXPECT_EQ(0u, server->Release());
    }
    ClearAllocationFailures();
    conduitry_double::Reset();
    classlib::TermOle();
  }
  static std::vector<std::wstring> Journal() { return conduitry_double::Journal(); }
  // The out VARIANT back to a marker value the members must not touch
  // unless they answer.
  void Mark() {
    VariantClear(&out);
    out = I4(123);
    count = 77;
  }

  IDispatch* server = nullptr;
  VARIANT out;
  long count = 77;
};

TEST_F(MembersTest, EachQueryHandsTheLibraryTheClientsValues) {
  std::wstring presets;
  for (int i = 0; i < 4; ++i) presets += (i ? L", " : L"") + std::wstring(kPresetSystem);
  std::vector<const wchar_t*> twelve = {L"C1", L"C2", L"C3", L"C4", L"C5", L"C6",
                                        L"C7", L"C8", L"C9", L"C10", L"C11", L"C12"};
  struct Case {
    const char* what;
    DISPID id;
    std::vector<VARIANT> args;
    std::wstring line;
  } cases[] = {
      {"kind 0 is piping", kGetStandards, {Ref(&out), RefI4(&count), I4(0)},
       L"FindInstalledStandards(host=null, standards=null, count=0, application=1)"},
      {"kind 4 is piping", kGetStandards, {Ref(&out), RefI4(&count), I4(4)},
       L"FindInstalledStandards(host=null, standards=null, count=0, application=1)"},
      {"kind -1 is piping", kGetStandards, {Ref(&out), RefI4(&count), I4(-1)},
       L"FindInstalledStandards(host=null, standards=null, count=0, application=1)"},
      {"kind 2", kGetStandards, {Ref(&out), RefI4(&count), I4(2)},
       L"FindInstalledStandards(host=null, standards=null, count=0, application=2)"},
      {"kind 3", kGetStandards, {Ref(&out), RefI4(&count), I4(3)},
       L"FindInstalledStandards(host=null, standards=null, count=0, application=3)"},
      {"a preset record", kGetPipeFittingData, {I4(-294967296), Str(L"{G}"), Ref(&out)},
       L"FindPipeFittingData(host=null, docId=4000000000, guid=\"{G}\", record={part=2, docId=0, status=0, "
       L"reserved=0, priority=0, filePath=null, sourceFilePath=null, partName=null, guid=null, numCS=0, cs=[" +
           presets + L"]})"},
      {"pipes", kGetAllPipes, {Str(L"EN"), Ref(&out)}, L"FindAllPipes(host=null, standard=\"EN\", pipes=0)"},
      {"fitting type", kGetPipeFittingType, {I4(3), R8(44.5), I4(2), R8(0.1), RefI4(&count)},
       L"FindPipeFittingType(host=null, partIn=3, angle=44.5, numOpenings=2, tolerance=0.1)"},
      {"profiles", kGetFrameWorkProfiles, {Str(L"EN"), Ref(&out), RefI4(&count)},
       L"FindFrameWorkProfiles(host=null, standard=\"EN\", families=null, familyCount=0, profiles=null, "
       L"profileCount=0)"},
      {"bolts, kind widened from 16 bits", kGetAllBoltsOrScrews,
       {Str(L"ISO"), UI2(65535), R8(12), R8(40), Bool(true), Str(L"M12"), R8(30), R8(90), R8(18.5), R8(12),
        Str(L"ISO 4762"), Ref(&out)},
       L"FindAllBoltsOrScrews(host=null, standard=\"ISO\", type=65535, shankDiameter=12, shankLength=40, "
       L"returnLargerShankLength=true, threadDefinition=\"M12\", threadLength=30, csinkAngle=90, "
       L"cboreDiameter=18.5, cboreDepth=12, family=\"ISO 4762\", results=0)"},
      {"bolts, flag off", kGetAllBoltsOrScrews,
       {Str(L"ISO"), I4(1), R8(8), R8(0), Bool(false), Str(L"M8"), R8(0), R8(0), R8(0), R8(0), Str(L""),
        Ref(&out)},
       L"FindAllBoltsOrScrews(host=null, standard=\"ISO\", type=1, shankDiameter=8, shankLength=0, "
       L"returnLargerShankLength=false, threadDefinition=\"M8\", threadLength=0, csinkAngle=0, "
       L"cboreDiameter=0, cboreDepth=0, family=\"\", results=0)"},
      {"washers", kGetWasher, {Str(L"ISO"), R8(12), R8(0), Str(L"ISO 7089"), Ref(&out)},
       L"FindWasher(host=null, standard=\"ISO\", innerDiameter=12, csinkAngle=0, family=\"ISO 7089\", results=0)"},
      {"nuts", kGetNut, {Str(L"ISO"), Str(L"M12"), Str(L"ISO 4032"), Ref(&out)},
       L"FindNut(host=null, standard=\"ISO\", threadDefinition=\"M12\", family=\"ISO 4032\", results=0)"},
      {"fittings: twelve categories in order, ends from the lower bound, open slots 0", kGetPipeFitting,
       {Str(L"EN"), Strings(twelve), UI2(65535), Doubles({114.3, 88.9}, 1), R8(0.5), Longs({1, 4}, -3), Ref(&out),
        Str(L"6.3")},
       L"FindPipeFitting(host=null, standard=\"EN\", categories=[\"C1\", \"C2\", \"C3\", \"C4\", \"C5\", \"C6\", "
       L"\"C7\", \"C8\", \"C9\", \"C10\", \"C11\", \"C12\"], part=65535, diameters=[114.3, 88.9, 0, 0], "
       L"tolerance=0.5, endTreatments=[1, 4, 0, 0], results=0, wallThickness=\"6.3\")"},
      {"fittings: elements converted to their slots, unreadable ones left out", kGetPipeFitting,
       {Str(L"EN"), Vector(VT_VARIANT, {Str(L"Elbows"), Null(), I4(7)}), I4(2),
        Vector(VT_VARIANT, {Str(L"76.1"), Str(L"wide"), I4(60), R8(1.5)}), R8(0),
        Doubles({2.0, 4.4, 1e12}), Ref(&out), Str(L"")},
       L"FindPipeFitting(host=null, standard=\"EN\", categories=[\"Elbows\", \"7\"], part=2, "
       L"diameters=[76.1, 0, 60, 1.5], tolerance=0, endTreatments=[2, 4, 0, 0], results=0, wallThickness=\"\")"},
      {"availability: four ends from 1-based arrays", kGetCheckPipeFittingAvailability,
       {Str(L"EN"), R8(60.3), R8(0.1), Strings({L"a", L"b", L"c", L"d"}, 1), Strings({L"w", L"x", L"y", L"z"}, 1),
        Longs({1, 2, 3, 4}, 1), Ref(&out), Str(L"2.9")},
       L"CheckPipeFittingAvailability(host=null, standard=\"EN\", diameter=60.3, tolerance=0.1, "
       L"checks=[{\"a\", \"w\", 1, false}, {\"b\", \"x\", 2, false}, {\"c\", \"y\", 3, false}, "
       L"{\"d\", \"z\", 4, false}], wallThickness=\"2.9\")"},
      {"availability: unreadable elements keep the presets", kGetCheckPipeFittingAvailability,
       {Str(L"EN"), R8(0), R8(0), Vector(VT_VARIANT, {Null(), Str(L"b"), I4(7), R8(2.5)}),
        Strings({nullptr, L"x", L"", L"z"}), Vector(VT_VARIANT, {Str(L"x"), R8(2.6), Null(), I4(4)}), Ref(&out),
        Str(L"")},
       L"CheckPipeFittingAvailability(host=null, standard=\"EN\", diameter=0, tolerance=0, "
       L"checks=[{\"\", null, 0, false}, {\"b\", \"x\", 3, false}, {\"7\", \"\", 0, false}, "
       L"{\"2.5\", \"z\", 4, false}], wallThickness=\"\")"},
      {"pipe rows", kGetAllPipesEx, {Str(L"EN"), Ref(&out)}, L"FindAllPipesEx(host=null, standard=\"EN\", pipes=null)"},
  };
  for (Case& c : cases) {
    conduitry_double::Reset();
    Outcome done = Invoke(server, c.id, DISPATCH_METHOD, c.args);
    EXPECT_EQ(S_OK, done.invoke) << c.what;
    std::vector<std::wstring> journal = Journal();
    ASSERT_EQ(1u, journal.size()) << c.what;
    EXPECT_EQ(c.line, journal[0]) << c.what;
    for (VARIANT& arg : c.args) VariantClear(&arg);
    VariantClear(&out);
  }
}

TEST_F(MembersTest, EachOutVariantTakesAPlainValueALiteralOrALeftOutArgument) {
  // Every member writes its out VARIANT here; given by value (a script's
  // "(k)"), as a literal, or left out, the member runs, answers its
  // HRESULT and the caller's value stays as it was, bit for bit.
  TheScript().standards.strings = {L"EN"};
  TheScript().profiles.strings = {L"{P}"};
  TheScript().pipes.records.resize(1);
  TheScript().nuts.records.resize(1);
  TheScript().fittings.records.resize(1);
  TheScript().pipesEx.rows = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  TheScript().availability.result = CONDUITRY_E_NOT_FOUND;  // an answer without objects
  VARIANT missing;
  VariantInit(&missing);
  V_VT(&missing) = VT_ERROR;
  V_ERROR(&missing) = DISP_E_PARAMNOTFOUND;
  struct Given {
    const char* what;
    VARIANT value;
  } givens[] = {
      {"a number by value", I4(5)}, {"a text literal", Str(L"keep")}, {"empty", VARIANT{}}, {"left out", missing}};
  struct Case {
    const char* member;
    DISPID id;
    std::function<std::vector<VARIANT>(VARIANT o)> args;
    HRESULT result;
  } cases[] = {
      {"GetStandards", kGetStandards, [&](VARIANT o) { return std::vector<VARIANT>{o, RefI4(&count), I4(1)}; }, S_OK},
      {"GetPipeFittingData", kGetPipeFittingData,
       [](VARIANT o) { return std::vector<VARIANT>{I4(1), Str(L"{G}"), o}; }, S_OK},
      {"GetAllPipes", kGetAllPipes, [](VARIANT o) { return std::vector<VARIANT>{Str(L"EN"), o}; }, S_OK},
      {"GetFrameWorkProfiles", kGetFrameWorkProfiles,
       [&](VARIANT o) { return std::vector<VARIANT>{Str(L"EN"), o, RefI4(&count)}; }, S_OK},
      {"GetNut", kGetNut, [](VARIANT o) { return std::vector<VARIANT>{Str(L"ISO"), Str(L"M12"), Str(L""), o}; },
       S_OK},
      {"GetPipeFitting", kGetPipeFitting,
       [](VARIANT o) {
         return std::vector<VARIANT>{Str(L"EN"), Strings({L"Elbows"}), I4(2), Doubles({21.3}), R8(0), Longs({1}),
                                     o, Str(L"")};
       },
       S_OK},
      {"GetCheckPipeFittingAvailability", kGetCheckPipeFittingAvailability,
       [](VARIANT o) {
         return std::vector<VARIANT>{Str(L"EN"), R8(0), R8(0), Strings({L"a", L"b", L"c", L"d"}),
                                     Strings({L"a", L"b", L"c", L"d"}), Longs({1, 1, 1, 1}), o, Str(L"")};
       },
       CONDUITRY_E_NOT_FOUND},
      {"GetAllPipesEx", kGetAllPipesEx, [](VARIANT o) { return std::vector<VARIANT>{Str(L"EN"), o}; }, S_OK},
  };
  for (Case& c : cases) {
    for (Given& g : givens) {
      SCOPED_TRACE(std::string(c.member) + ", " + g.what);
      VARIANT value = g.value;
      if (V_VT(&g.value) == VT_BSTR) V_BSTR(&value) = SysAllocString(V_BSTR(&g.value));
      const VARIANT before = value;
      std::vector<VARIANT> args = c.args(value);
      Outcome outcome = Invoke(server, c.id, DISPATCH_METHOD, args);
      EXPECT_EQ(S_OK, outcome.invoke);
      EXPECT_EQ(c.result, outcome.value());
      bool unchanged = false;
      for (VARIANT& arg : args) {
        if (std::memcmp(&arg, &before, sizeof(VARIANT)) == 0)
          unchanged = true;
        else
          VariantClear(&arg);
      }
      EXPECT_TRUE(unchanged);
      VariantClear(&outcome.result);
      VariantClear(&value);
    }
    // A script's variable gets the value where the member writes it.
    Mark();
    EXPECT_EQ(c.result, Query(server, c.id, c.args(Ref(&out)))) << c.member;
    if (c.result == S_OK)
      EXPECT_NE(VT_I4, V_VT(&out)) << c.member;
    else
      EXPECT_EQ(VT_I4, V_VT(&out)) << c.member;
    VariantClear(&out);
  }
  VariantClear(&givens[1].value);
}

TEST_F(MembersTest, NullStringsReachTheLibraryWithoutText) {
  // Called on the object itself: through IDispatch the platform's copy of a
  // null string is an empty one.
  using Proxy = classlib::ComObject<CFenwoldDlgAutoProxy, classlib::NoModuleLock>;
  Proxy* proxy = nullptr;
  ASSERT_EQ(S_OK, Proxy::CreateReferenced(&proxy));
  bool written = false;
  EXPECT_EQ(S_OK, proxy->GetNut(nullptr, nullptr, nullptr, classlib::Out<VARIANT>(out, written)));
  EXPECT_EQ(L"FindNut(host=null, standard=null, threadDefinition=null, family=null, results=0)", Journal().back());
  EXPECT_EQ(0u, proxy->Release());
}

TEST_F(MembersTest, TheHostObjectReachesEveryQueryAsHandedOver) {
  conduitry_test::TestHost host(L"A");
  LONG during = -1;
  TheScript().duringCall = [&](const wchar_t*) { during = host.references(); };
  ASSERT_EQ(S_OK, SetHost(server, &host));
  EXPECT_EQ(1, host.references());
  EXPECT_EQ(S_OK, Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}));
  EXPECT_EQ(L"FindAllPipes(host=\"A\", standard=\"EN\", pipes=0)", Journal().back());
  EXPECT_EQ(2, during) << "the library gets a reference of its own";
  EXPECT_EQ(1, host.references());

  // A null value keeps the host; an object without the host interface
  // clears it, without an error.
  EXPECT_EQ(S_OK, SetHost(server, nullptr));
  Query(server, kGetWasher, {Str(L"ISO"), R8(12), R8(0), Str(L""), Ref(&out)});
  EXPECT_EQ(0u, Journal().back().find(L"FindWasher(host=\"A\""));
  Plain plain;
  EXPECT_EQ(S_OK, SetHost(server, &plain));
  EXPECT_EQ(0, host.references());
  EXPECT_EQ(0u, plain.refs);
  Query(server, kGetWasher, {Str(L"ISO"), R8(12), R8(0), Str(L""), Ref(&out)});
  EXPECT_EQ(0u, Journal().back().find(L"FindWasher(host=null"));

  // The property cannot be read.
  Outcome read = Invoke(server, kSetPFComPtr, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, read.invoke);

  // The object releases the host when it goes.
  ASSERT_EQ(S_OK, SetHost(server, &host));
  EXPECT_EQ(1, host.references());
  EXPECT_EQ(0u, server->Release());
  server = nullptr;
  EXPECT_EQ(0, host.references());
}

TEST_F(MembersTest, StringListsComeBackOnlyOnSuccessWithStrings) {
  struct Member {
    const char* name;
    conduitry_double::StringListAnswer conduitry_double::Script::*answer;
    std::function<long()> call;
  } members[] = {
      {"standards", &conduitry_double::Script::standards,
       [&] { return Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(1)}); }},
      {"profiles", &conduitry_double::Script::profiles,
       [&] { return Query(server, kGetFrameWorkProfiles, {Str(L"EN"), Ref(&out), RefI4(&count)}); }},
  };
  struct Case {
    const char* what;
    conduitry_double::StringListAnswer answer;
    std::vector<std::wstring> texts;  // empty: out arguments untouched
  } cases[] = {
      {"found", {S_OK, {_bstr_t(L"EN"), _bstr_t(), _bstr_t(L"ISO")}}, {L"EN", L"<null>", L"ISO"}},
      {"found, a success code", {S_FALSE, {_bstr_t(L"{P}")}}, {L"{P}"}},
      {"a failure", {E_FAIL, {_bstr_t(L"EN")}}, {}},
      {"none", {S_OK, {}}, {}},
      {"an empty list", {S_OK, {}, true, false, 0}, {}},
      {"a count without a list", {S_OK, {_bstr_t(L"EN")}, false, true, 3}, {}},
  };
  for (Member& m : members) {
    for (const Case& c : cases) {
      conduitry_double::Reset();
      TheScript().*m.answer = c.answer;
      Mark();
      EXPECT_EQ(c.answer.result, m.call()) << m.name << ": " << c.what;
      if (c.texts.empty()) {
        EXPECT_EQ(VT_I4, V_VT(&out)) << m.name << ": " << c.what;
        EXPECT_EQ(77, count) << m.name << ": " << c.what;
        continue;
      }
      EXPECT_EQ(VT_ARRAY | VT_BSTR, V_VT(&out)) << m.name << ": " << c.what;
      EXPECT_EQ(c.texts, Texts(out)) << m.name << ": " << c.what;
      LONG lower = -1, upper = -1;
      EXPECT_TRUE(Bounds(out, &lower, &upper));
      EXPECT_EQ(0, lower);
      EXPECT_EQ(static_cast<long>(c.texts.size()), count) << m.name << ": " << c.what;
    }
  }
}

TEST_F(MembersTest, OnlyGetAllPipesBuildsItsArrayOnAFailure) {
  StandardPipeResult pipe;
  pipe.DocID = 5;
  StandardFastenerResult nut;
  nut.FastenerType = FT_NUT;
  struct Case {
    const char* what;
    HRESULT library;
    size_t records;
    HRESULT result;
    long length;  // -1: out argument untouched
  } cases[] = {
      {"pipes: failure, none", E_FAIL, 0, E_FAIL, 0},
      {"pipes: failure with records: the hand-over's result", E_FAIL, 2, S_OK, 2},
      {"pipes: success, none", S_OK, 0, S_OK, 0},
      {"pipes: a success code, records", S_FALSE, 1, S_OK, 1},
  };
  for (const Case& c : cases) {
    conduitry_double::Reset();
    TheScript().pipes = {c.library, std::vector<StandardPipeResult>(c.records, pipe)};
    Mark();
    EXPECT_EQ(c.result, Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)})) << c.what;
    ASSERT_EQ(VT_ARRAY | VT_DISPATCH, V_VT(&out)) << c.what;
    EXPECT_EQ(static_cast<size_t>(c.length), Objects(out).size()) << c.what;
  }
  // The fastener members build nothing on a failure.
  conduitry_double::Reset();
  TheScript().nuts = {CONDUITRY_E_NOT_FOUND, {nut}};
  Mark();
  EXPECT_EQ(CONDUITRY_E_NOT_FOUND, Query(server, kGetNut, {Str(L"ISO"), Str(L"M12"), Str(L""), Ref(&out)}));
  EXPECT_EQ(VT_I4, V_VT(&out));
  TheScript().nuts = {S_OK, {}};
  EXPECT_EQ(S_OK, Query(server, kGetNut, {Str(L"ISO"), Str(L"M12"), Str(L""), Ref(&out)}));
  EXPECT_EQ(VT_ARRAY | VT_DISPATCH, V_VT(&out));
  EXPECT_TRUE(Objects(out).empty());
}

TEST_F(MembersTest, GetAllPipesExHandsOverTheLibrarysArray) {
  // No array: E_OUTOFMEMORY whatever the library said, nothing set.
  for (HRESULT library : {S_OK, CONDUITRY_E_DAMAGED_TABLE}) {
    conduitry_double::Reset();
    TheScript().pipesEx.result = library;
    Mark();
    EXPECT_EQ(E_OUTOFMEMORY, Query(server, kGetAllPipesEx, {Str(L"EN"), Ref(&out)}));
    EXPECT_EQ(VT_I4, V_VT(&out));
  }
  // An array: the client's, with the library's result.
  for (HRESULT library : {S_OK, S_FALSE, E_FAIL}) {
    conduitry_double::Reset();
    VARIANT rows = Vector(VT_VARIANT, {Str(L"row 0"), I4(1)});
    TheScript().pipesEx = {library, V_ARRAY(&rows)};
    Mark();
    EXPECT_EQ(library, Query(server, kGetAllPipesEx, {Str(L"EN"), Ref(&out)}));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&out));
    VARIANT first = Element(out, 0), second = Element(out, 1);
    EXPECT_EQ(VT_BSTR, V_VT(&first));
    EXPECT_STREQ(L"row 0", V_BSTR(&first));
    EXPECT_EQ(1, V_I4(&second));
    VariantClear(&first);
  }
}

TEST_F(MembersTest, GetPipeFittingTypeAlwaysWritesThePartOut) {
  struct Case {
    HRESULT library;
    bool write;
    PIPINGPARTS part;
    long expected;
  } cases[] = {
      {S_OK, true, PP_TEE_EQUAL, 5},
      {CONDUITRY_E_NOT_FOUND, true, PP_ELBOW_45, 3},
      {S_OK, false, PP_CAP, 0},  // not written by the library: 0
  };
  for (const Case& c : cases) {
    conduitry_double::Reset();
    TheScript().fittingType = {c.library, c.write, c.part};
    VARIANT partOut = I4(7);  // a script's variable
    EXPECT_EQ(c.library, Query(server, kGetPipeFittingType, {I4(2), R8(90), I4(2), R8(1), Ref(&partOut)}));
    EXPECT_EQ(VT_I4, V_VT(&partOut));
    EXPECT_EQ(c.expected, V_I4(&partOut));
    long typed = 7;
    Query(server, kGetPipeFittingType, {I4(2), R8(90), I4(2), R8(1), RefI4(&typed)});
    EXPECT_EQ(c.expected, typed);
  }
}

TEST_F(MembersTest, GetPipeFittingChecksItsArraysBeforeAnythingIsQueried) {
  VARIANT none;
  VariantInit(&none);
  struct Case {
    const char* what;
    VARIANT categories, diameters, ends;
    HRESULT result;
  } cases[] = {
      {"no categories", none, Doubles({1}), Longs({1}), S_OK},
      {"categories not an array", Str(L"Elbows"), Doubles({1}), Longs({1}), S_OK},
      {"no diameters: the last read's status", Strings({L"Elbows"}), none, Longs({1}), S_OK},
      {"no diameters after an unreadable category", Vector(VT_VARIANT, {Str(L"Elbows"), Null()}), none, none,
       DISP_E_TYPEMISMATCH},
      {"no end treatments", Strings({L"Elbows"}), Doubles({60.3}), none, S_OK},
      {"two-dimensional categories", Matrix(VT_BSTR, 2), Doubles({1}), Longs({1}), E_INVALIDARG},
      {"two-dimensional diameters", Strings({L"Elbows"}), Matrix(VT_R8, 2), Longs({1}), E_INVALIDARG},
      {"five diameters", Strings({L"Elbows"}), Doubles({1, 2, 3, 4, 5}), Longs({1}), E_INVALIDARG},
      {"five end treatments", Strings({L"Elbows"}), Doubles({1}), Longs({1, 1, 1, 1, 1}), E_INVALIDARG},
      {"five end treatments, no diameters", Strings({L"Elbows"}), none, Longs({1, 1, 1, 1, 1}), E_INVALIDARG},
      {"categories of objects", Vector(VT_UNKNOWN, {}), Doubles({1}), Longs({1}), E_INVALIDARG},
      {"diameters of objects", Strings({L"Elbows"}), Vector(VT_DISPATCH, {}), Longs({1}), E_INVALIDARG},
  };
  for (Case& c : cases) {
    conduitry_double::Reset();
    Mark();
    EXPECT_EQ(c.result, Query(server, kGetPipeFitting,
                              {Str(L"EN"), c.categories, I4(2), c.diameters, R8(0), c.ends, Ref(&out), Str(L"")}))
        << c.what;
    EXPECT_TRUE(Journal().empty()) << c.what;
    EXPECT_EQ(VT_I4, V_VT(&out)) << c.what;
  }
  // Four of each, from any lower bound, are queried.
  Mark();
  VARIANT categories = Strings({L"Tees"}), diameters = Doubles({1, 2, 3, 4}, 7), ends = Longs({4, 3, 2, 1}, -1);
  EXPECT_EQ(S_OK, Query(server, kGetPipeFitting,
                        {Str(L"EN"), categories, I4(5), diameters, R8(0), ends, Ref(&out), Str(L"")}));
  EXPECT_EQ(L"FindPipeFitting(host=null, standard=\"EN\", categories=[\"Tees\"], part=5, diameters=[1, 2, 3, 4], "
            L"tolerance=0, endTreatments=[4, 3, 2, 1], results=0, wallThickness=\"\")",
            Journal().back());
  EXPECT_EQ(VT_ARRAY | VT_DISPATCH, V_VT(&out));
}

TEST_F(MembersTest, AvailabilityTakesThreeArraysOfFourAndGivesFourAnswers) {
  auto call = [&](VARIANT first, VARIANT second, VARIANT ends) {
    return Query(server, kGetCheckPipeFittingAvailability,
                 {Str(L"EN"), R8(60.3), R8(0.1), first, second, ends, Ref(&out), Str(L"")});
  };
  auto four = [] { return Strings({L"a", L"b", L"c", L"d"}); };
  VARIANT none;
  VariantInit(&none);
  struct Case {
    const char* what;
    std::function<long()> call;
    HRESULT result;
  } cases[] = {
      {"no first array", [&] { return call(none, four(), Longs({1, 2, 3, 4})); }, S_OK},
      {"no second array", [&] { return call(four(), Str(L"x"), Longs({1, 2, 3, 4})); }, S_OK},
      {"no end treatments", [&] { return call(four(), four(), none); }, S_OK},
      {"three first strings", [&] { return call(Strings({L"a", L"b", L"c"}), four(), Longs({1, 2, 3, 4})); },
       E_INVALIDARG},
      {"five second strings",
       [&] { return call(four(), Strings({L"a", L"b", L"c", L"d", L"e"}), Longs({1, 2, 3, 4})); }, E_INVALIDARG},
      {"three end treatments", [&] { return call(four(), four(), Longs({1, 2, 3})); }, E_INVALIDARG},
      {"two dimensions", [&] { return call(four(), Matrix(VT_BSTR, 2), Longs({1, 2, 3, 4})); }, E_INVALIDARG},
      {"objects", [&] { return call(four(), four(), Vector(VT_UNKNOWN, {none, none, none, none})); },
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    conduitry_double::Reset();
    Mark();
    EXPECT_EQ(c.result, c.call()) << c.what;
    EXPECT_TRUE(Journal().empty()) << c.what;
    EXPECT_EQ(VT_I4, V_VT(&out)) << c.what;
  }

  // A library failure is the result; nothing is set.
  conduitry_double::Reset();
  TheScript().availability.result = CONDUITRY_E_DAMAGED_TABLE;
  Mark();
  EXPECT_EQ(CONDUITRY_E_DAMAGED_TABLE, call(four(), four(), Longs({1, 2, 3, 4})));
  EXPECT_EQ(VT_I4, V_VT(&out));

  // Fewer than four checks back: the layer's invalid-argument exception.
  conduitry_double::Reset();
  TheScript().availability.keep = 3;
  Mark();
  std::vector<VARIANT> args = {Str(L"EN"), R8(60.3), R8(0.1), four(), four(), Longs({1, 2, 3, 4}), Ref(&out), Str(L"")};
  Outcome shortened = Invoke(server, kGetCheckPipeFittingAvailability, DISPATCH_METHOD, args);
  for (VARIANT& arg : args) VariantClear(&arg);
  EXPECT_EQ(DISP_E_EXCEPTION, shortened.invoke);
  EXPECT_EQ(E_INVALIDARG, shortened.scode);
  EXPECT_EQ(VT_I4, V_VT(&out));
  EXPECT_EQ(1u, Journal().size());
}

TEST_F(MembersTest, TheBusyStateHoldsForTheQueryAndEndsOnEveryWayOut) {
  classlib::OleMessageFilter* filter = classlib::GetThreadMessageFilter();
  ASSERT_NE(nullptr, filter);
  struct State {
    bool busy;
    DWORD retry, pending;
    bool busyDialog, notResponding;
    bool operator==(const State& o) const {
      return busy == o.busy && retry == o.retry && pending == o.pending && busyDialog == o.busyDialog &&
             notResponding == o.notResponding;
    }
  };
  auto now = [&] {
    return State{filter->IsBusy(), filter->GetRetryReply(), filter->GetMessagePendingDelay(),
                 filter->IsBusyDialogEnabled(), filter->IsNotRespondingDialogEnabled()};
  };
  const State busy{true, 1000000, 1000000, false, false};
  const State idle{false, 10000, 5000, true, true};
  StandardPipeResult pipe;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> call;
    bool queried;
  } cases[] = {
      {"answered", [] { TheScript().pipes.records = {StandardPipeResult()}; },
       [&] { Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}); }, true},
      {"a library failure", [] { TheScript().nuts.result = E_FAIL; },
       [&] { Query(server, kGetNut, {Str(L""), Str(L""), Str(L""), Ref(&out)}); }, true},
      {"an early return", [] {},
       [&] {
         Query(server, kGetPipeFitting,
               {Str(L"EN"), Strings({L"x"}), I4(2), Doubles({1, 2, 3, 4, 5}), R8(0), Longs({}), Ref(&out), Str(L"")});
       },
       false},
      {"an exception", [] { TheScript().availability.keep = 0; },
       [&] {
         Query(server, kGetCheckPipeFittingAvailability,
               {Str(L"EN"), R8(0), R8(0), Strings({L"a", L"b", L"c", L"d"}), Strings({L"a", L"b", L"c", L"d"}),
                Longs({1, 2, 3, 4}), Ref(&out), Str(L"")});
       },
       true},
      {"an allocation failure", [] { FailAllocation(Allocation::DispatchVector); },
       [&] { Query(server, kGetWasher, {Str(L""), R8(0), R8(0), Str(L""), Ref(&out)}); }, true},
  };
  for (const Case& c : cases) {
    conduitry_double::Reset();
    ClearAllocationFailures();
    c.arrange();
    std::vector<State> inside;
    TheScript().duringCall = [&](const wchar_t*) { inside.push_back(now()); };
    // Times of its own before the call: the exit values are fixed ones.
    filter->SetRetryReply(1);
    filter->SetMessagePendingDelay(2);
    filter->EnableBusyDialog(false);
    c.call();
    if (c.queried) {
      ASSERT_EQ(1u, inside.size()) << c.what;
      EXPECT_TRUE(inside[0] == busy) << c.what;
    }
    EXPECT_TRUE(now() == idle) << c.what;
  }
  // SetPFComPtr has no busy guard.
  filter->SetRetryReply(1);
  SetHost(server, nullptr);
  EXPECT_EQ(1u, filter->GetRetryReply());
}

TEST_F(MembersTest, AllocationFailuresEndTheQueryWithOutOfMemoryAndNothingSet) {
  StandardPipeResult pipe;
  pipe.strPartName = L"Tube";
  StandardFittingCheck yes;
  yes.Available = true;
  struct Case {
    const char* what;
    Allocation allocation;
    int skip;
    std::function<void()> arrange;
    std::function<long()> call;
    bool queried;
  } cases[] = {
      {"the pipes' vector", Allocation::DispatchVector, 0, [&] { TheScript().pipes.records = {pipe, pipe}; },
       [&] { return Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}); }, true},
      {"the second pipe", Allocation::ResultObject, 1, [&] { TheScript().pipes.records = {pipe, pipe}; },
       [&] { return Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}); }, true},
      {"the standard's counted string", Allocation::CountedString, 0, [] {},
       [&] { return Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)}); }, false},
      {"a part's coordinate-system vector", Allocation::DispatchVector, 0, [] {},
       [&] { return Query(server, kGetPipeFittingData, {I4(1), Str(L"{G}"), Ref(&out)}); }, true},
      {"a coordinate-system object", Allocation::ResultObject, 3, [] {},
       [&] { return Query(server, kGetPipeFittingData, {I4(1), Str(L"{G}"), Ref(&out)}); }, true},
      {"the standards' vector", Allocation::StringVector, 0,
       [] { TheScript().standards.strings = {_bstr_t(L"EN")}; },
       [&] { return Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(1)}); }, true},
      {"a standard's copy", Allocation::CountedString, 1,
       [] { TheScript().standards.strings = {_bstr_t(L"EN"), _bstr_t(L"ISO")}; },
       [&] { return Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(1)}); }, true},
      {"the profiles' vector", Allocation::StringVector, 0,
       [] { TheScript().profiles.strings = {_bstr_t(L"{P}")}; },
       [&] { return Query(server, kGetFrameWorkProfiles, {Str(L"EN"), Ref(&out), RefI4(&count)}); }, true},
      {"the category list", Allocation::CategoryList, 0, [] {},
       [&] {
         return Query(server, kGetPipeFitting,
                      {Str(L"EN"), Strings({L"a"}), I4(2), Doubles({1}), R8(0), Longs({1}), Ref(&out), Str(L"")});
       },
       false},
      {"a category's counted string", Allocation::CountedString, 1, [] {},
       [&] {
         return Query(server, kGetPipeFitting,
                      {Str(L"EN"), Strings({L"a", L"b"}), I4(2), Doubles({1}), R8(0), Longs({1}), Ref(&out),
                       Str(L"")});
       },
       false},
      {"an availability answer", Allocation::ResultObject, 2, [&] { TheScript().availability.answers = {yes}; },
       [&] {
         return Query(server, kGetCheckPipeFittingAvailability,
                      {Str(L"EN"), R8(0), R8(0), Strings({L"a", L"b", L"c", L"d"}), Strings({L"a", L"b", L"c", L"d"}),
                       Longs({1, 2, 3, 4}), Ref(&out), Str(L"")});
       },
       true},
      {"the bolts' vector", Allocation::DispatchVector, 0, [] {},
       [&] {
         return Query(server, kGetAllBoltsOrScrews,
                      {Str(L""), I4(0), R8(0), R8(0), Bool(false), Str(L""), R8(0), R8(0), R8(0), R8(0), Str(L""),
                       Ref(&out)});
       },
       true},
  };
  for (const Case& c : cases) {
    conduitry_double::Reset();
    c.arrange();
    FailAllocation(c.allocation, c.skip);
    Mark();
    EXPECT_EQ(E_OUTOFMEMORY, c.call()) << c.what;
    EXPECT_TRUE(AllocationFailed()) << c.what;
    EXPECT_EQ(VT_I4, V_VT(&out)) << c.what;
    EXPECT_EQ(123, V_I4(&out)) << c.what;
    EXPECT_EQ(77, count) << c.what;
    EXPECT_EQ(c.queried ? 1u : 0u, Journal().size()) << c.what;
  }
}

// Bytes in use on the C heap.
size_t HeapInUse() {
  _HEAPINFO entry = {};
  size_t used = 0;
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) used += entry._size;
  return used;
}

TEST_F(MembersTest, RepeatedQueriesLeaveTheHeapAsItWas) {
  StandardPipeResult pipe;
  pipe.strPartName = L"Tube";
  StandardPartQueryResult part;
  part.PartName = L"Elbow";
  StandardFastenerResult nut;
  nut.Family = L"ISO 4032";
  auto round = [&] {
    conduitry_double::Reset();
    conduitry_double::Script& script = TheScript();
    script.standards.strings = {_bstr_t(L"EN"), _bstr_t(L"ISO")};
    script.profiles.strings = {_bstr_t(L"{P}")};
    script.pipes.records = {pipe, pipe};
    script.fittings.records = {part};
    script.nuts.records = {nut};
    script.availability.keep = 2;  // the exception's way out too
    Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(1)});
    Query(server, kGetFrameWorkProfiles, {Str(L"EN"), Ref(&out), RefI4(&count)});
    Query(server, kGetAllPipes, {Str(L"EN"), Ref(&out)});
    Query(server, kGetPipeFittingData, {I4(1), Str(L"{G}"), Ref(&out)});
    Query(server, kGetNut, {Str(L"ISO"), Str(L"M12"), Str(L""), Ref(&out)});
    Query(server, kGetPipeFitting,
          {Str(L"EN"), Strings({L"a", L"b"}), I4(2), Doubles({1}), R8(0), Longs({1}), Ref(&out), Str(L"")});
    Query(server, kGetCheckPipeFittingAvailability,
          {Str(L"EN"), R8(0), R8(0), Strings({L"a", L"b", L"c", L"d"}), Strings({L"a", L"b", L"c", L"d"}),
           Longs({1, 2, 3, 4}), Ref(&out), Str(L"")});
    VariantClear(&out);
    conduitry_double::Reset();
  };
  round();  // the first round's one-time allocations
  const size_t before = HeapInUse();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(before, HeapInUse());
}

}  // namespace
