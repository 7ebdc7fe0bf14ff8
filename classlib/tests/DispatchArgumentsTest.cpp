// Conversion of IDispatch arguments to declared types, and the write-back of
// by-reference ones.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classlib/DispatchArguments.h"
#include "classlib/Out.h"

using classlib::DispatchArguments;
using classlib::ParamDirection;
using classlib::ParamType;

namespace {

// Test double whose AddRef and Release only move `refs` and never delete the object, so it can
// live on the stack while the tests read how many references a conversion took and gave back.
// `refs` starts at 1 for that stack owner, and QueryInterface hands out the object only for
// IUnknown and IDispatch.
class Counted : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ULONG refs = 1;
};

// Each helper returns a VARIANT by value. Text allocates a BSTR that the receiver must clear,
// while Ref and Object only store the pointer they are given, so Object takes no reference on the
// interface.
VARIANT I2(SHORT v) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_I2; V_I2(&x) = v; return x; }
VARIANT I4(LONG v) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_I4; V_I4(&x) = v; return x; }
VARIANT R8(double v) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_R8; V_R8(&x) = v; return x; }
VARIANT Null() { VARIANT x; VariantInit(&x); V_VT(&x) = VT_NULL; return x; }
VARIANT Empty() { VARIANT x; VariantInit(&x); return x; }
VARIANT Text(const wchar_t* t) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_BSTR; V_BSTR(&x) = SysAllocString(t); return x; }
VARIANT Ref(VARTYPE type, void* where) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_BYREF | type; V_BYREF(&x) = where; return x; }
VARIANT Object(IDispatch* d) { VARIANT x; VariantInit(&x); V_VT(&x) = VT_DISPATCH; V_DISPATCH(&x) = d; return x; }

// One argument converted to one declared type.
HRESULT ConvertOne(DispatchArguments& args, ParamType type, VARIANT& arg, UINT* argError = nullptr) {
  // One positional argument and no named ones, so rgvarg[0] is parameter 0.
  DISPPARAMS params = {&arg, nullptr, 1, 0};
  // 99 is a sentinel: a failing case that expects 0 proves that Convert itself set the failing
  // argument's index.
  UINT error = 99;
  HRESULT hr = args.Convert(&params, &type, 1, &error);
  if (argError) *argError = error;
  return hr;
}

// Builds an in-only parameter of the given type.
const ParamType kIn(VARTYPE type) { return ParamType{type, ParamDirection::In}; }

}  // namespace

TEST(DispatchArguments, ValuesBecomeOwnedCopiesOfTheDeclaredTypes) {
  VARIANT inner = Text(L"inner");
  // 3e9 is above a long's maximum of 2147483647 and also above 65535, so reached through a VARIANT
  // reference it overflows VT_UI2.
  VARIANT large = R8(3e9);
  struct Case {
    const char* what;
    VARTYPE declared;
    VARIANT given;
    HRESULT hr;
    std::wstring text;  // the converted value as text (VT_BSTR)
  } cases[] = {
      {"short to long", VT_I4, I2(5), S_OK, L"5"},
      {"digits to long", VT_I4, Text(L"12"), S_OK, L"12"},
      {"long to text", VT_BSTR, I4(7), S_OK, L"7"},
      {"text by a scripting host's reference", VT_BSTR, Ref(VT_VARIANT, &inner), S_OK, L"inner"},
      {"long to int", VT_INT, I4(-3), S_OK, L"-3"},
      {"variant by reference copied", VT_VARIANT, Ref(VT_VARIANT, &inner), S_OK, L"inner"},
      {"null to text", VT_BSTR, Null(), DISP_E_TYPEMISMATCH, L""},
      {"text that is no number", VT_I4, Text(L"ten"), DISP_E_TYPEMISMATCH, L""},
      // A number out of the type's range: the conversion's own code.
      {"too large for a long", VT_I4, R8(1e20), DISP_E_OVERFLOW, L""},
      {"3e9 for a long", VT_I4, R8(3e9), DISP_E_OVERFLOW, L""},
      {"70000 for an unsigned short", VT_UI2, I4(70000), DISP_E_OVERFLOW, L""},
      {"-1 for an unsigned short", VT_UI2, I4(-1), DISP_E_OVERFLOW, L""},
      {"digits too large for a short", VT_I2, Text(L"40000"), DISP_E_OVERFLOW, L""},
      {"an overflowing script variable", VT_UI2, Ref(VT_VARIANT, &large), DISP_E_OVERFLOW, L""},
  };
  // For each case, Convert runs on fresh arguments. On success, exactly one value must be there,
  // in the declared type, with the expected text, and a BSTR must be a copy. On failure nothing is
  // kept and the error index is 0, the only argument's place in rgvarg.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    DispatchArguments args;
    UINT argError = 99;
    EXPECT_EQ(c.hr, ConvertOne(args, kIn(c.declared), c.given, &argError));
    if (c.hr == S_OK) {
      ASSERT_EQ(1u, args.Count());
      VARIANT& value = args.Value(0);
      // A VT_VARIANT parameter keeps whatever the referenced VARIANT held (text here), so a BSTR
      // value counts as matching a declared VT_VARIANT; any other declared type must equal the
      // stored VARTYPE.
      EXPECT_EQ(c.declared, V_VT(&value) == VT_BSTR && c.declared == VT_VARIANT ? VT_VARIANT : V_VT(&value));
      VARIANT text;
      VariantInit(&text);
      // A shallow copy that is never cleared, because `value` still owns its contents. VT_INT is
      // relabelled VT_I4 before the text conversion; both are 32 bits on Windows.
      VARIANT typed = value;
      if (V_VT(&typed) == VT_INT) V_VT(&typed) = VT_I4;
      ASSERT_EQ(S_OK, VariantChangeType(&text, &typed, 0, VT_BSTR));
      EXPECT_EQ(c.text, V_BSTR(&text));
      VariantClear(&text);
      // When both the argument and the value are BSTRs, the pointers must differ. Otherwise
      // clearing `c.given` below would free the text the arguments still hold.
      if (V_VT(&value) == VT_BSTR && V_VT(&c.given) == VT_BSTR) {
        EXPECT_NE(V_BSTR(&c.given), V_BSTR(&value)) << "a copy";
      }
    } else {
      EXPECT_EQ(0u, args.Count());
      EXPECT_EQ(0u, argError);
    }
    // Frees each case's own BSTR. The Ref cases only point at `inner`, which is cleared once after
    // the loop.
    VariantClear(&c.given);
  }
  VariantClear(&inner);
}

TEST(DispatchArguments, AFailedConversionKeepsNothingOfTheCaller) {
  Counted object;
  // Import-like: an interface, a number, then a text that is not one.
  ParamType types[] = {kIn(VT_UNKNOWN), kIn(VT_I4), kIn(VT_BSTR), kIn(VT_BSTR)};
  VARIANT argv[4] = {Text(L"last"), Null(), I4(1), Object(&object)};  // reverse order
  DISPPARAMS params = {argv, nullptr, 4, 0};
  DispatchArguments args;
  UINT argError = 99;
  // Parameters convert in declared order, so the object has already been converted when the null
  // fails as a BSTR. The failure is reported at its rgvarg index 1, not at its parameter number 2.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, args.Convert(&params, types, 4, &argError));
  EXPECT_EQ(1u, argError) << "the index in rgvarg";
  EXPECT_EQ(0u, args.Count());
  // Back to the owner's single reference: the reference the VT_UNKNOWN conversion took was given
  // up when the whole conversion failed.
  EXPECT_EQ(1u, object.refs) << "the interface converted first is released";
  // rgvarg[2] is parameter 1, so the overflow now stops conversion before the null is reached and
  // is reported at index 2. An I4 holds no resource, so overwriting it frees nothing.
  argv[2] = R8(3e9);  // out of a long's range, ahead of the text
  EXPECT_EQ(DISP_E_OVERFLOW, args.Convert(&params, types, 4, &argError));
  EXPECT_EQ(2u, argError) << "the index in rgvarg";
  EXPECT_EQ(0u, args.Count());
  EXPECT_EQ(1u, object.refs);
  argv[2] = I4(1);

  // VT_EMPTY converts to a BSTR where VT_NULL does not, so all four parameters now succeed.
  V_VT(&argv[1]) = VT_EMPTY;  // an empty text is a text
  ASSERT_EQ(S_OK, args.Convert(&params, types, 4, &argError));
  // The converted VT_UNKNOWN value holds the second reference.
  EXPECT_EQ(2u, object.refs) << "held while the arguments are";
  EXPECT_EQ(VT_UNKNOWN, V_VT(&args.Value(0)));
  // Clear drops the converted values and their references.
  args.Clear();
  EXPECT_EQ(1u, object.refs);
  { DispatchArguments scoped; ASSERT_EQ(S_OK, scoped.Convert(&params, types, 4, &argError)); }
  EXPECT_EQ(1u, object.refs) << "released when the arguments go";
  // Only rgvarg[0] owns memory. The Object entry never took a reference of its own, so it is not
  // cleared.
  VariantClear(&argv[0]);
}

TEST(DispatchArguments, CountsAndNamedArguments) {
  ParamType types[] = {kIn(VT_I4), kIn(VT_BSTR)};
  VARIANT argv[2] = {Text(L"value"), I4(4)};
  DispatchArguments args;
  UINT argError = 99;
  // One argument for two declared parameters is a bad count, and so is a null DISPPARAMS, unless
  // no parameters are declared at all.
  DISPPARAMS one = {argv + 1, nullptr, 1, 0};
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, args.Convert(&one, types, 2, &argError));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, args.Convert(nullptr, types, 2, &argError));
  EXPECT_EQ(S_OK, args.Convert(nullptr, types, 0, &argError));
  // A property put names its value DISPID_PROPERTYPUT: the last parameter.
  DISPID put = DISPID_PROPERTYPUT;
  // rgvarg[0], named DISPID_PROPERTYPUT, fills the last parameter (the text), and the positional
  // rgvarg[1] fills parameter 0 (the long 4).
  DISPPARAMS named = {argv, &put, 2, 1};
  ASSERT_EQ(S_OK, args.Convert(&named, types, 2, &argError));
  EXPECT_EQ(4, V_I4(&args.Value(0)));
  EXPECT_STREQ(L"value", V_BSTR(&args.Value(1)));
  // Named by position: parameter 0 by name, parameter 1 left out is 1 too many.
  DISPID names[2] = {1, 7};
  // The names are 1 for rgvarg[0] and 7 for rgvarg[1]. Two parameters have no id 7, so the call
  // fails and argError is 1, the rgvarg index of that name.
  DISPPARAMS wrong = {argv, names, 2, 2};
  EXPECT_EQ(DISP_E_PARAMNOTFOUND, args.Convert(&wrong, types, 2, &argError));
  EXPECT_EQ(1u, argError);
  DISPID twice[2] = {0, 0};
  // Naming the same parameter twice is refused with the same code.
  DISPPARAMS same = {argv, twice, 2, 2};
  EXPECT_EQ(DISP_E_PARAMNOTFOUND, args.Convert(&same, types, 2, &argError));
  // Only the BSTR in argv[0] needs freeing.
  VariantClear(&argv[0]);
}

// Only a VT_I4 or VT_INT reference, or a VARIANT reference holding a number, fits an in-and-out
// int*. A short reference and a plain value are refused, since neither has an int-sized place to
// give the result back to.
TEST(DispatchArguments, ReferencesAreGivenBackOnlyWhereTheMemberChangedThem) {
  // An int* parameter (in and out); the member writes `written` unless null.
  LONG typed = 5, fortyTwo = 42;
  VARIANT held;
  VariantInit(&held);
  struct Case {
    const char* what;
    VARIANT given;
    VARIANT before;     // what a script's variable held
    HRESULT hr;
    int seen;           // what the member finds
    const LONG* written;
    VARTYPE afterType;  // the variable afterwards (VT_EMPTY: a typed reference)
    LONG after;
  } cases[] = {
      {"a long reference", Ref(VT_I4, &typed), Empty(), S_OK, 5, &fortyTwo, VT_EMPTY, 42},
      {"an int reference", Ref(VT_INT, &typed), Empty(), S_OK, 5, &fortyTwo, VT_EMPTY, 42},
      {"a typed reference left alone", Ref(VT_I4, &typed), Empty(), S_OK, 5, nullptr, VT_EMPTY, 5},
      {"a script's empty variable, written", Ref(VT_VARIANT, &held), Empty(), S_OK, 0, &fortyTwo, VT_I4, 42},
      {"a script's variable left alone", Ref(VT_VARIANT, &held), I2(5), S_OK, 5, nullptr, VT_I2, 5},
      {"a script's variable holding no number", Ref(VT_VARIANT, &held), Text(L"x"), DISP_E_TYPEMISMATCH, 0,
       nullptr, VT_BSTR, 0},
      {"a short reference", Ref(VT_I2, &typed), Empty(), DISP_E_TYPEMISMATCH, 0, nullptr, VT_EMPTY, 5},
      {"a plain value, no place to give it back", I4(5), Empty(), DISP_E_TYPEMISMATCH, 0, nullptr, VT_EMPTY, 5},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the typed target. `held` is cleared from the previous case and then takes ownership
    // of this case's `before`, including its BSTR.
    typed = 5;
    VariantClear(&held);
    held = c.before;
    DispatchArguments args;
    ASSERT_EQ(c.hr, ConvertOne(args, ParamType{VT_BYREF | VT_INT, ParamDirection::InOut}, c.given));
    if (c.hr == S_OK) {
      EXPECT_EQ(VT_BYREF | VT_INT, V_VT(&args.Value(0)));
      // Storage(0) is the converted int the member works on; the caller's variable is reached only
      // through WriteBack.
      int* storage = static_cast<int*>(args.Storage(0));
      EXPECT_EQ(c.seen, *storage);
      // Only the cases that model a changing member write. WriteBack is expected to leave the
      // caller's variable as passed otherwise, so an unwritten I2 5 keeps VT_I2.
      if (c.written) *storage = *c.written;
      args.WriteBack();
    }
    // VT_EMPTY means the typed reference is checked, and in the failing typed cases it still holds
    // 5.
    if (c.afterType == VT_EMPTY) {
      EXPECT_EQ(c.after, typed);
    } else {
      EXPECT_EQ(c.afterType, V_VT(&held));
      // A written script variable becomes VT_I4. For the text case both sides are 0, so only the
      // type is really checked.
      EXPECT_EQ(c.after, c.afterType == VT_I4 ? V_I4(&held) : c.afterType == VT_I2 ? V_I2(&held) : 0);
    }
  }
  VariantClear(&held);
}

TEST(DispatchArguments, OwnedReferencesChangeHands) {
  // BSTR* in and out: the member replaces the text it got.
  BSTR callerText = SysAllocString(L"old");
  // The caller's BSTR* is given by reference, and `callerText` stays the caller's to free.
  VARIANT given = Ref(VT_BSTR, &callerText);
  DispatchArguments args;
  ASSERT_EQ(S_OK, ConvertOne(args, ParamType{VT_BYREF | VT_BSTR, ParamDirection::InOut}, given));
  BSTR* storage = static_cast<BSTR*>(args.Storage(0));
  EXPECT_STREQ(L"old", *storage);
  EXPECT_NE(callerText, *storage) << "the member works on a copy";
  // The member frees the copy it was handed and puts in a new BSTR, which the storage now owns.
  SysFreeString(*storage);
  *storage = SysAllocString(L"new");
  // WriteBack gives the new text back through the reference. After Clear the caller's variable
  // holds "new" and the caller frees it.
  args.WriteBack();
  args.Clear();
  EXPECT_STREQ(L"new", callerText);
  SysFreeString(callerText);

  // VARIANT* out: the caller's value stays unless the member sets one.
  VARIANT held = I4(3);
  VARIANT ref = Ref(VT_VARIANT, &held);
  ParamType out{VT_BYREF | VT_VARIANT, ParamDirection::Out};
  ASSERT_EQ(S_OK, ConvertOne(args, out, ref));
  // An out parameter's storage starts VT_EMPTY and does not read the caller's I4 3.
  EXPECT_EQ(VT_EMPTY, V_VT(static_cast<VARIANT*>(args.Storage(0)))) << "an out value starts empty";
  // Nothing was written, so `held` keeps 3.
  args.WriteBack();
  EXPECT_EQ(VT_I4, V_VT(&held));
  EXPECT_EQ(3, V_I4(&held));
  ASSERT_EQ(S_OK, ConvertOne(args, out, ref));
  VARIANT* value = static_cast<VARIANT*>(args.Storage(0));
  // The member stores an owned BSTR. WriteBack moves it into `held`, which frees it at the end.
  V_VT(value) = VT_BSTR;
  V_BSTR(value) = SysAllocString(L"result");
  args.WriteBack();
  args.Clear();
  EXPECT_EQ(VT_BSTR, V_VT(&held));
  EXPECT_STREQ(L"result", V_BSTR(&held));
  VariantClear(&held);
}

TEST(DispatchArguments, OutValuesReadNothingAndGoBackExactlyWhenWritten) {
  // A long* out parameter, whatever the caller's variable held. The member
  // writes `written` (saying so) or leaves the storage alone.
  Counted object;
  VARIANT held;
  VariantInit(&held);
  LONG typed = 5;
  const LONG zero = 0, fortyTwo = 42;
  struct Case {
    const char* what;
    // VT_ILLEGAL is only this table's marker for giving a typed long reference instead of a
    // VARIANT reference.
    VARIANT before;  // the variable (VT_ILLEGAL: a typed long reference)
    const LONG* written;
    VARTYPE afterType;
    LONG after;      // VT_I4 or VT_I2 value, or the typed reference's
  } cases[] = {
      {"empty, written 0", Empty(), &zero, VT_I4, 0},
      {"a number, written 0", I2(5), &zero, VT_I4, 0},
      {"text, written 0", Text(L"keep"), &zero, VT_I4, 0},
      {"null, written 42", Null(), &fortyTwo, VT_I4, 42},
      {"an object, written 0", Object(&object), &zero, VT_I4, 0},
      {"empty, left alone", Empty(), nullptr, VT_EMPTY, 0},
      {"a number, left alone", I2(5), nullptr, VT_I2, 5},
      {"text, left alone", Text(L"keep"), nullptr, VT_BSTR, 0},
      {"null, left alone", Null(), nullptr, VT_NULL, 0},
      {"an object, left alone", Object(&object), nullptr, VT_DISPATCH, 0},
      {"a typed reference, written 0", Empty(), &zero, VT_ILLEGAL, 0},
      {"a typed reference, left alone", Empty(), nullptr, VT_ILLEGAL, 5},
  };
  // Baseline of 5. Each object case adds one reference for `held`, which is given up either when
  // WriteBack overwrites the variable or when the next VariantClear runs, so the count returns to
  // 5.
  object.refs = 5;  // the variables' references, given up where overwritten
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    typed = 5;
    VariantClear(&held);
    held = c.before;
    if (V_VT(&held) == VT_DISPATCH) object.AddRef();
    // Either a typed VT_I4 reference to `typed` or a reference to the script variable `held`.
    VARIANT given = c.afterType == VT_ILLEGAL ? Ref(VT_I4, &typed) : Ref(VT_VARIANT, &held);
    const ULONG refsBefore = object.refs;
    DispatchArguments args;
    ASSERT_EQ(S_OK, ConvertOne(args, ParamType{VT_BYREF | VT_I4, ParamDirection::Out}, given));
    EXPECT_EQ(refsBefore, object.refs) << "the caller's value is not copied";
    LONG* storage = static_cast<LONG*>(args.Storage(0));
    // An out long starts at 0 whatever the variable held, even text or an object.
    EXPECT_EQ(0, *storage);
    if (c.written) {
      *storage = *c.written;
      // The Written flag, not the stored value, triggers the give-back: writing 0 over an empty
      // variable still leaves VT_I4 0.
      args.Written(0) = true;
    }
    args.WriteBack();
    args.Clear();
    // A typed reference gets 0 when written and keeps 5 when left alone.
    if (c.afterType == VT_ILLEGAL) {
      EXPECT_EQ(c.after, typed);
      continue;
    }
    // Left alone, the variable keeps its type and contents exactly, including the object pointer.
    ASSERT_EQ(c.afterType, V_VT(&held));
    switch (c.afterType) {
      case VT_I4: EXPECT_EQ(c.after, V_I4(&held)); break;
      case VT_I2: EXPECT_EQ(c.after, V_I2(&held)); break;
      case VT_BSTR: EXPECT_STREQ(L"keep", V_BSTR(&held)); break;
      case VT_DISPATCH: EXPECT_EQ(&object, V_DISPATCH(&held)); break;
      default: break;
    }
  }
  VariantClear(&held);
  // Net zero across all cases: every reference `held` took was released exactly once.
  EXPECT_EQ(5u, object.refs) << "each object the variable held was released once, by whoever held it last";

  // A plain value (a script's literal) takes the member's value and drops
  // it; a typed reference must be one of the type.
  VARIANT literal = I4(5);
  {
    DispatchArguments args;
    ASSERT_EQ(S_OK, ConvertOne(args, ParamType{VT_BYREF | VT_I4, ParamDirection::Out}, literal));
    *static_cast<LONG*>(args.Storage(0)) = 42;
    args.Written(0) = true;
    args.WriteBack();
  }
  EXPECT_EQ(VT_I4, V_VT(&literal));
  EXPECT_EQ(5, V_I4(&literal));
  SHORT small = 1;
  VARIANT shortRef = Ref(VT_I2, &small);
  DispatchArguments args;
  // A VT_I2 reference cannot hold a long, so the out parameter refuses it.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, ConvertOne(args, ParamType{VT_BYREF | VT_I4, ParamDirection::Out}, shortRef));
}

TEST(DispatchArguments, AnOutVariantTakesAPlainValueLiteralOrLeftOutArgumentAndDropsTheMembersValue) {
  // A VARIANT* out parameter given what a script passes by value, a literal,
  // or what a client passes for a left-out argument: the call goes on, the
  // caller's value is neither read nor changed, and the member's goes
  // nowhere. A script's variable (a VARIANT reference) gets it back.
  Counted object;
  // The reference the "an object by value" VARIANT owns, released when that case is cleared, which
  // brings the count back to 1 at the end.
  object.AddRef();  // the by-value object's reference, given up with it
  VARIANT missing;
  VariantInit(&missing);
  // VT_ERROR with DISP_E_PARAMNOTFOUND marks a left-out optional argument.
  V_VT(&missing) = VT_ERROR;
  V_ERROR(&missing) = DISP_E_PARAMNOTFOUND;
  struct Case {
    const char* what;
    VARIANT given;
  } cases[] = {
      {"a number by value", I4(5)},
      {"a text literal", Text(L"keep")},
      {"a null", Null()},
      {"an object by value", Object(&object)},
      {"left out: empty", Empty()},
      {"left out: the missing-argument error", missing},
  };
  const ParamType out{VT_BYREF | VT_VARIANT, ParamDirection::Out};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bitwise snapshot; the memcmp below proves no field of the argument changed, written or
    // not.
    const VARIANT before = c.given;  // bit for bit: not one pointer of it may change
    const ULONG refs = object.refs;
    for (bool write : {false, true}) {
      DispatchArguments args;
      ASSERT_EQ(S_OK, ConvertOne(args, out, c.given));
      // Converting an out parameter adds no reference to the by-value object.
      EXPECT_EQ(refs, object.refs) << "the caller's value is not copied";
      VARIANT* storage = static_cast<VARIANT*>(args.Storage(0));
      EXPECT_EQ(VT_EMPTY, V_VT(storage));
      if (write) {
        VARIANT value = Text(L"result");
        // Attach moves `value` into the storage and, since the Out wraps Written(0), marks it
        // written; `value` is left VT_EMPTY.
        classlib::Out<VARIANT>(*storage, args.Written(0)).Attach(value);
        EXPECT_EQ(VT_EMPTY, V_VT(&value)) << "taken over";
      }
      args.WriteBack();
      args.Clear();
      EXPECT_EQ(0, std::memcmp(&before, &c.given, sizeof(VARIANT)));
    }
    // Frees the case's own text and releases the by-value object reference.
    VariantClear(&c.given);
  }
  EXPECT_EQ(1u, object.refs);

  // A script's variable: back exactly when the member wrote it.
  VARIANT held = Text(L"before");
  VARIANT ref = Ref(VT_VARIANT, &held);
  // The first pass does not write, so `held` keeps "before". The second writes I4 7, which
  // WriteBack gives back.
  for (bool write : {false, true}) {
    DispatchArguments args;
    ASSERT_EQ(S_OK, ConvertOne(args, out, ref));
    if (write) {
      VARIANT value = I4(7);
      classlib::Out<VARIANT>(*static_cast<VARIANT*>(args.Storage(0)), args.Written(0)).Attach(value);
    }
    args.WriteBack();
  }
  EXPECT_EQ(VT_I4, V_VT(&held));
  EXPECT_EQ(7, V_I4(&held));
  // A typed reference of another type does not hold a VARIANT.
  LONG number = 1;
  VARIANT typed = Ref(VT_I4, &number);
  DispatchArguments args;
  // A VT_I4 reference has no room for a VARIANT, so the conversion fails.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, ConvertOne(args, out, typed));
}
