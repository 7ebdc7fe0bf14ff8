// IDispatch from a table of members: name lookup, calls with converted and
// given-back arguments, properties, the standard failure codes and
// exceptions.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <vector>

#include "classlib/ComObject.h"
#include "classlib/DispatchTable.h"

using classlib::DispatchMember;
using classlib::DispatchTable;

namespace {

// Its IDispatch comes from TableDispatch driven by DispatchMap. FindInterface answers only
// IID_IDispatch and yields null for every other IID.
class Sample : public classlib::TableDispatch<Sample> {
 public:
  static const DispatchTable& DispatchMap();
  void* FindInterface(REFIID riid) { return IsEqualIID(riid, IID_IDispatch) ? static_cast<IDispatch*>(this) : nullptr; }

  // sum = a + b; returns the number of calls so far.
  long Add(long a, double b, long* sum) {
    *sum = a + static_cast<long>(b);
    return ++calls;
  }
  // Puts `text` into *slot unless it is empty; *count untouched.
  long Fill(VARIANT* slot, BSTR text, long* count) {
    // Empty text leaves *slot as passed. Otherwise the old contents are cleared before an owned
    // copy of `text` goes in.
    if (SysStringLen(text) != 0) {
      VariantClear(slot);
      V_VT(slot) = VT_BSTR;
      V_BSTR(slot) = SysAllocString(text);
    }
    (void)count;
    return 0;
  }
  // Changes its argument, then raises what `kind` names.
  void Raise(long kind, long* changed) {
    *changed = 99;
    if (kind == 1) throw classlib::InvalidArgException();
    if (kind == 2) throw std::bad_alloc();
    if (kind == 3) throw 42;
  }
  // Writes `value` to *out unless it is negative.
  long Report(long value, classlib::Out<long> out) {
    // Assigning through Out both stores the value and sets its written flag, so negative values
    // leave the caller's variable alone.
    if (value >= 0) out = value;
    return 0;
  }
  long GetId() { return 7; }
  // Drops the old host and takes a reference on the new one; null clears it.
  void SetHost(IUnknown* value) {
    if (host) host->Release();
    host = value;
    if (host) host->AddRef();
  }

  long m_count = 0;
  std::wstring m_name;
  int m_flag = 0;
  unsigned short m_small = 0;
  long calls = 0;
  IUnknown* host = nullptr;
};

// Each entry binds a member to a name, a DISPID, and the declared VARTYPEs of its parameters or of
// its property. Invoke converts arguments to those types and reads or writes properties in them.
const DispatchMember kSampleMembers[] = {
    classlib::DispMethod<&Sample::Add, VT_I4, VT_R8, VT_BYREF | VT_I4>(L"Add", 1),
    classlib::DispMethod<&Sample::Fill, VT_BYREF | VT_VARIANT, VT_BSTR, VT_BYREF | VT_I4>(L"Fill", 2),
    classlib::DispMethod<&Sample::Raise, VT_I4, VT_BYREF | VT_I4>(L"Raise", 3),
    classlib::DispProperty<&Sample::m_count, VT_I4>(L"Count", 4),
    classlib::DispProperty<&Sample::m_name, VT_BSTR>(L"Name", 5),
    classlib::DispProperty<&Sample::m_flag, VT_BOOL>(L"Flag", 6),
    classlib::DispProperty<&Sample::m_small, VT_UI2>(L"Small", 7),
    classlib::DispPropertyGet<&Sample::GetId, VT_I4>(L"Id", 8),
    classlib::DispPropertyPut<&Sample::SetHost, VT_UNKNOWN>(L"Host", 9),
    classlib::DispMethod<&Sample::Report, VT_I4, VT_BYREF | VT_I4>(L"Report", 10),
};
const DispatchTable kSampleTable = classlib::MakeDispatchTable(kSampleMembers);
const DispatchTable& Sample::DispatchMap() { return kSampleTable; }

using SampleObject = classlib::ComObject<Sample, classlib::NoModuleLock>;

VARIANT I4(LONG v) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_I4; V_I4(&x) = v; return x; }
VARIANT I2(SHORT v) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_I2; V_I2(&x) = v; return x; }
VARIANT Text(const wchar_t* t) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_BSTR; V_BSTR(&x) = SysAllocString(t); return x; }
VARIANT Bool(bool b) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_BOOL; V_BOOL(&x) = b ? VARIANT_TRUE : VARIANT_FALSE; return x; }
VARIANT Ref(VARTYPE type, void* where) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_BYREF | type; V_BYREF(&x) = where; return x; }
// A reference to a whole VARIANT, as a script passes its variables.
VARIANT VarRef(VARIANT* where) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_BYREF | VT_VARIANT; V_VARIANTREF(&x) = where; return x; }

// The Invoke HRESULT, its result, the scode from EXCEPINFO (0 unless an exception was filled in),
// and the argument error index.
struct Outcome {
  HRESULT hr;
  VARIANT result;
  HRESULT scode;
  UINT argError;
};

// Invokes with the arguments in declared order (they stay the caller's).
Outcome Call(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args, bool namedPut = false) {
  // rgvarg holds the last argument first, so the declared order is reversed. The VARIANTs are
  // bitwise copies, so their BSTRs stay the caller's.
  std::vector<VARIANT> argv(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  // With `namedPut`, rgvarg[0] (the last declared argument) is named DISPID_PROPERTYPUT.
  DISPPARAMS params = {argv.data(), namedPut ? &put : nullptr, static_cast<UINT>(argv.size()), namedPut ? 1u : 0u};
  Outcome out{};
  VariantInit(&out.result);
  EXCEPINFO exception = {};
  // ~0u marks an error index that Invoke did not set.
  out.argError = ~0u;
  out.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.result, &exception, &out.argError);
  out.scode = exception.scode;
  return out;
}

class DispatchTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CreateReferenced hands back one reference and QueryInterface adds a second. Releasing the
    // first leaves `dispatch` holding the only one.
    ASSERT_EQ(S_OK, SampleObject::CreateReferenced(&sample));
    ASSERT_EQ(S_OK, sample->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    sample->Release();
  }
  void TearDown() override {
    // A host that is the object itself (set in the property test) would otherwise keep the count
    // above zero.
    sample->SetHost(nullptr);
    // The last release must reach 0, which shows that no call leaked a reference to the object.
    EXPECT_EQ(0u, dispatch->Release());
  }
  SampleObject* sample = nullptr;
  IDispatch* dispatch = nullptr;
};

TEST_F(DispatchTableTest, NamesAreFoundWithoutRegardToCase) {
  struct Case {
    std::vector<const wchar_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
  } cases[] = {
      {{L"Add"}, S_OK, {1}},
      {{L"cOUNT"}, S_OK, {4}},
      {{L"HOST"}, S_OK, {9}},
      {{L"Missing"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{L"Add", L"a"}, DISP_E_UNKNOWNNAME, {1, DISPID_UNKNOWN}},  // members have no parameter names
  };
  for (const Case& c : cases) {
    // 12345 shows that each slot was overwritten, with DISPID_UNKNOWN where a name was not found.
    std::vector<DISPID> ids(c.names.size(), 12345);
    EXPECT_EQ(c.hr, dispatch->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(c.names.data()),
                                            static_cast<UINT>(c.names.size()), LOCALE_USER_DEFAULT, ids.data()))
        << c.names[0];
    EXPECT_EQ(c.ids, ids) << c.names[0];
  }
  DISPID id;
  LPOLESTR name = const_cast<LPOLESTR>(L"Add");
  // Any riid other than IID_NULL is refused.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, dispatch->GetIDsOfNames(IID_IDispatch, &name, 1, 0, &id));
  UINT count = 5;
  EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
  // No type information is offered.
  EXPECT_EQ(0u, count);
}

TEST_F(DispatchTableTest, MethodsTakeConvertedArgumentsAndGiveBackWhatTheyChanged) {
  // A typed reference and a reference to a VARIANT (a script's variable).
  long sum = -1;
  // The I2 40 becomes a long and the text "2" a double, so 40 + 2 = 42 goes into `sum`. The result
  // is 1, the first call.
  Outcome typed = Call(dispatch, 1, DISPATCH_METHOD, {I2(40), Text(L"2"), Ref(VT_I4, &sum)});
  EXPECT_EQ(S_OK, typed.hr);
  EXPECT_EQ(VT_I4, V_VT(&typed.result));
  EXPECT_EQ(1, V_I4(&typed.result));
  EXPECT_EQ(42, sum);
  VARIANT variable = Text(L"-1");
  // METHOD together with PROPERTYGET still calls the method. The variable's text "-1" is converted
  // in, and the member's 1 + 2 = 3 comes back as VT_I4.
  Outcome scripted = Call(dispatch, 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {I4(1), I4(2), VarRef(&variable)});
  EXPECT_EQ(S_OK, scripted.hr);
  EXPECT_EQ(2, V_I4(&scripted.result));
  EXPECT_EQ(VT_I4, V_VT(&variable));
  EXPECT_EQ(3, V_I4(&variable));

  // What the member leaves alone stays as passed, in either form.
  VARIANT slot = I4(5), count = Text(L"8");
  long typedCount = 17;
  // With empty text Fill changes nothing. The slot keeps I4 5, and `count`, converted to a long
  // for the call, keeps its text because the member never changed it.
  Outcome untouched = Call(dispatch, 2, DISPATCH_METHOD, {VarRef(&slot), Text(L""), VarRef(&count)});
  EXPECT_EQ(S_OK, untouched.hr);
  EXPECT_EQ(VT_I4, V_VT(&slot));
  EXPECT_EQ(5, V_I4(&slot));
  EXPECT_EQ(VT_BSTR, V_VT(&count)) << "converted in, not changed: stays as passed";
  Outcome filled = Call(dispatch, 2, DISPATCH_METHOD, {VarRef(&slot), Text(L"new"), Ref(VT_I4, &typedCount)});
  EXPECT_EQ(S_OK, filled.hr);
  ASSERT_EQ(VT_BSTR, V_VT(&slot));
  EXPECT_STREQ(L"new", V_BSTR(&slot));
  // The typed count was left alone by the member and still holds 17.
  EXPECT_EQ(17, typedCount);
  VariantClear(&slot);
  VariantClear(&variable);
  VariantClear(&count);
}

TEST_F(DispatchTableTest, AnOutParameterIsNotReadAndGoesBackExactlyWhenTheMemberWritesIt) {
  // A variable that held text: written 0, it holds VT_I4 0; left alone, the
  // text. In-process callers learn the same through the flag.
  struct Case {
    long value;
    VARTYPE type;
    long number;
  } cases[] = {{0, VT_I4, 0}, {7, VT_I4, 7}, {-1, VT_BSTR, 0}};
  for (const Case& c : cases) {
    VARIANT variable = Text(L"keep");
    Outcome out = Call(dispatch, 10, DISPATCH_METHOD, {I4(c.value), VarRef(&variable)});
    EXPECT_EQ(S_OK, out.hr) << c.value;
    ASSERT_EQ(c.type, V_VT(&variable)) << c.value;
    if (c.type == VT_I4) {
      EXPECT_EQ(c.number, V_I4(&variable));
    } else {
      EXPECT_STREQ(L"keep", V_BSTR(&variable));
    }
    VariantClear(&variable);

    long direct = 5;
    bool written = false;
    // Called directly, the same Out wrapper reports through `written` and leaves `direct` at 5
    // when not written.
    sample->Report(c.value, classlib::Out<long>(direct, written));
    EXPECT_EQ(c.value >= 0, written) << c.value;
    EXPECT_EQ(c.value >= 0 ? c.value : 5, direct);
  }
}

TEST_F(DispatchTableTest, CallsTheTableCannotServeGetTheStandardCodes) {
  long sum = 0;
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;
    HRESULT hr;
    // Expected argError values are rgvarg indexes. With arguments {1, "x", ref}, the text sits at
    // index 1; in the mistyped-reference case the text sits at index 0.
    UINT argError;  // ~0u: not set
  } cases[] = {
      {"unknown id", 77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"method written", 1, DISPATCH_PROPERTYPUT, {I4(1)}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"no kind of call", 1, 0, {I4(1), I4(2), Ref(VT_I4, &sum)}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"too few", 1, DISPATCH_METHOD, {I4(1)}, DISP_E_BADPARAMCOUNT, ~0u},
      {"mistyped", 1, DISPATCH_METHOD, {I4(1), Text(L"x"), Ref(VT_I4, &sum)}, DISP_E_TYPEMISMATCH, 1},
      {"mistyped reference", 1, DISPATCH_METHOD, {I4(1), I4(2), Text(L"x")}, DISP_E_TYPEMISMATCH, 0},
      {"property read with arguments", 4, DISPATCH_PROPERTYGET, {I4(1)}, DISP_E_BADPARAMCOUNT, ~0u},
      {"property called", 4, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"write-only read", 9, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"read-only written", 8, DISPATCH_PROPERTYPUT, {I4(3)}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"property written twice", 4, DISPATCH_PROPERTYPUT, {I4(3), I4(4)}, DISP_E_BADPARAMCOUNT, ~0u},
      {"overflowing value", 7, DISPATCH_PROPERTYPUT, {I4(70000)}, DISP_E_OVERFLOW, 0},
  };
  for (Case& c : cases) {
    Outcome out = Call(dispatch, c.id, c.flags, c.args);
    EXPECT_EQ(c.hr, out.hr) << c.what;
    EXPECT_EQ(c.argError, out.argError) << c.what;
    // No failure fills the result.
    EXPECT_EQ(VT_EMPTY, V_VT(&out.result)) << c.what;
    // Frees the case's own BSTRs, which Call only copied bitwise.
    for (VARIANT& v : c.args) VariantClear(&v);
  }
  // None of these calls reached a member or changed a property.
  EXPECT_EQ(0, sample->calls);
  EXPECT_EQ(0, sample->m_count);
  EXPECT_EQ(0, sample->m_small);
  VARIANT arg = I4(1);
  DISPPARAMS params = {&arg, nullptr, 1, 0};
  // A riid other than IID_NULL is refused, with no result, exception or error slots given.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
            dispatch->Invoke(4, IID_IDispatch, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
}

TEST_F(DispatchTableTest, PropertiesAreReadAndWrittenInTheirTypes) {
  // Put and put-by-reference, positional or named, both write.
  EXPECT_EQ(S_OK, Call(dispatch, 4, DISPATCH_PROPERTYPUT, {Text(L"12")}, true).hr);
  EXPECT_EQ(12, sample->m_count);
  // PROPERTYPUTREF with a positional short also writes a plain property.
  EXPECT_EQ(S_OK, Call(dispatch, 4, DISPATCH_PROPERTYPUTREF, {I2(13)}).hr);
  EXPECT_EQ(13, sample->m_count);

  EXPECT_EQ(S_OK, Call(dispatch, 5, DISPATCH_PROPERTYPUT, {Text(L"pipe")}, true).hr);
  EXPECT_EQ(L"pipe", sample->m_name);
  Outcome name = Call(dispatch, 5, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(VT_BSTR, V_VT(&name.result));
  EXPECT_STREQ(L"pipe", V_BSTR(&name.result));
  VariantClear(&name.result);

  // A 32-bit member behind VT_BOOL reads VARIANT_TRUE or VARIANT_FALSE.
  for (bool on : {true, false}) {
    EXPECT_EQ(S_OK, Call(dispatch, 6, DISPATCH_PROPERTYPUT, {Bool(on)}, true).hr);
    EXPECT_EQ(on ? 1 : 0, sample->m_flag);
  }
  // Any nonzero int reads back as VARIANT_TRUE.
  sample->m_flag = 5;
  Outcome flag = Call(dispatch, 6, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
  EXPECT_EQ(VT_BOOL, V_VT(&flag.result));
  EXPECT_EQ(VARIANT_TRUE, V_BOOL(&flag.result));

  sample->m_small = 65535;
  Outcome small = Call(dispatch, 7, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(VT_UI2, V_VT(&small.result));
  // The full unsigned range comes back as VT_UI2.
  EXPECT_EQ(65535, V_UI2(&small.result));

  Outcome id = Call(dispatch, 8, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(VT_I4, V_VT(&id.result));
  EXPECT_EQ(7, V_I4(&id.result));

  // An object value written through its set function.
  VARIANT self;
  VariantInit(&self);
  V_VT(&self) = VT_DISPATCH;
  V_DISPATCH(&self) = dispatch;
  EXPECT_EQ(S_OK, Call(dispatch, 9, DISPATCH_PROPERTYPUTREF, {self}, true).hr);
  EXPECT_NE(nullptr, sample->host);
}

TEST_F(DispatchTableTest, ExceptionsOfAMemberBecomeDispatchExceptions) {
  struct Case {
    long kind;
    HRESULT scode;
  } cases[] = {{1, E_INVALIDARG}, {2, E_OUTOFMEMORY}, {3, E_FAIL}};
  for (const Case& c : cases) {
    long changed = 5;
    Outcome out = Call(dispatch, 3, DISPATCH_METHOD, {I4(c.kind), Ref(VT_I4, &changed)});
    EXPECT_EQ(DISP_E_EXCEPTION, out.hr) << c.kind;
    EXPECT_EQ(c.scode, out.scode) << c.kind;
    // The member had already written 99, but after an exception nothing reaches the caller.
    EXPECT_EQ(5, changed) << "nothing is given back after an exception";
  }
  long changed = 5;
  // Kind 0 throws nothing, so the 99 is given back.
  Outcome out = Call(dispatch, 3, DISPATCH_METHOD, {I4(0), Ref(VT_I4, &changed)});
  EXPECT_EQ(S_OK, out.hr);
  EXPECT_EQ(99, changed);
}

}  // namespace
