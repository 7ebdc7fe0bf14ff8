// IDispatch answered from a table of members, for objects that have no
// method table of their own behind their dispinterface (a pure dispinterface
// cannot be served by the type information's Invoke). Each entry names a
// member, its dispatch id and how to call it:
//
//   const classlib::DispatchMember kMembers[] = {
//       classlib::DispMethod<&Server::Query, VT_BSTR, VT_BYREF | VT_VARIANT>(L"Query", 1),
//       classlib::DispProperty<&Server::m_count, VT_I4>(L"Count", 2),
//       classlib::DispPropertyGet<&Server::GetId, VT_I4>(L"Id", 3),
//       classlib::DispPropertyPut<&Server::SetHost, VT_UNKNOWN>(L"Host", 4),
//   };
//
// The listed types are the automation types of the parameters; each must
// fit the C++ parameter it goes to (checked at compile time).
//
// - Names are found without regard to case (the first name of a lookup; the
//   members have no parameter names).
// - Arguments are converted by DispatchArguments: by-reference parameters
//   take a typed reference or a reference to a VARIANT (as scripting hosts
//   pass variables). A parameter the member takes as a classlib::Out<T>
//   (listed as VT_BYREF | its type) is out only: the caller's value is not
//   read, and it goes back (as the listed type) exactly when the member
//   assigned it. Every other by-reference parameter is in and out and gets
//   back what the member changed.
// - Methods answer DISPATCH_METHOD and DISPATCH_PROPERTYGET; properties
//   answer DISPATCH_PROPERTYGET (no arguments) and DISPATCH_PROPERTYPUT or
//   DISPATCH_PROPERTYPUTREF (one argument, positional or named
//   DISPID_PROPERTYPUT). A read of a property without a get, a write of one
//   without a put, and every other kind of call give DISP_E_MEMBERNOTFOUND,
//   as does an unknown id.
// - An exception that leaves a member ends the call with DISP_E_EXCEPTION:
//   the EXCEPINFO's scode is the DispatchException's code, E_OUTOFMEMORY for
//   std::bad_alloc, the _com_error's code, or E_FAIL for anything else.
//   By-reference arguments then get nothing back.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "classlib/DispatchArguments.h"
#include "classlib/Out.h"

namespace classlib {

// Thrown by a member to end its call as DISP_E_EXCEPTION with `code`.
class DispatchException {
 public:
  explicit DispatchException(HRESULT code) : code_(code) {}
  HRESULT code() const { return code_; }

 private:
  HRESULT code_;
};

// The layer's invalid-argument exception: a dispatch exception carrying
// E_INVALIDARG.
inline DispatchException InvalidArgException() { return DispatchException(E_INVALIDARG); }

struct DispatchMember {
  enum class Kind : unsigned char { Method, Property };
  const wchar_t* name;
  DISPID id;
  Kind kind;
  // A method's parameters; for a property its one value.
  const ParamType* params;
  UINT paramCount;
  // A method's call; result may be null.
  void (*call)(void* object, DispatchArguments& args, VARIANT* result);
  // A property's read (into an empty VARIANT) and write (from a value of
  // the property's type); null where it has none.
  void (*get)(void* object, VARIANT* value);
  void (*put)(void* object, VARIANT& value);
};

struct DispatchTable {
  const DispatchMember* members;
  size_t count;
};

template <size_t N>
constexpr DispatchTable MakeDispatchTable(const DispatchMember (&members)[N]) {
  return DispatchTable{members, N};
}

// The member with this name (no case) or id, or null.
const DispatchMember* FindDispatchMember(const DispatchTable& table, const wchar_t* name);
const DispatchMember* FindDispatchMember(const DispatchTable& table, DISPID id);

// IDispatch::GetIDsOfNames and IDispatch::Invoke over a table; `object` is
// the object whose members the table lists.
HRESULT TableGetIDsOfNames(const DispatchTable& table, REFIID riid, LPOLESTR* names, UINT count,
                           DISPID* ids);
HRESULT TableInvoke(const DispatchTable& table, void* object, DISPID id, REFIID riid, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

// The IDispatch of class T, which provides
//   static const classlib::DispatchTable& DispatchMap();
// whose members are members of T. No type information is offered.
template <class T>
class TableDispatch : public IDispatch {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    return DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return TableGetIDsOfNames(T::DispatchMap(), riid, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    return TableInvoke(T::DispatchMap(), static_cast<T*>(this), id, riid, flags, params, result, exception,
                       argError);
  }
};

namespace dispatch_detail {

template <class T>
struct OutValue {
  static constexpr bool is = false;
};
template <class T>
struct OutValue<Out<T>> {
  static constexpr bool is = true;
  using Value = T;
};

// Which automation types a C++ parameter or value takes.
// A VARIANT goes to a member by reference only (a copy would not own what
// it holds).
template <class A>
constexpr bool Fits(VARTYPE type) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (std::is_same_v<A, VARIANT>) return false;
  else if constexpr (OutValue<T>::is) return Fits<typename OutValue<T>::Value*>(type);
  else if constexpr (std::is_same_v<T, long>) return type == VT_I4;
  else if constexpr (std::is_same_v<T, unsigned long>) return type == VT_UI4;
  else if constexpr (std::is_same_v<T, int>) return type == VT_BOOL || type == VT_INT;
  else if constexpr (std::is_same_v<T, short>) return type == VT_I2 || type == VT_BOOL;
  else if constexpr (std::is_same_v<T, unsigned short>) return type == VT_UI2;
  else if constexpr (std::is_same_v<T, double>) return type == VT_R8;
  else if constexpr (std::is_same_v<T, BSTR>) return type == VT_BSTR;
  else if constexpr (std::is_same_v<T, std::wstring>) return type == VT_BSTR;
  else if constexpr (std::is_same_v<T, IUnknown*>) return type == VT_UNKNOWN;
  else if constexpr (std::is_same_v<T, IDispatch*>) return type == VT_DISPATCH;
  else if constexpr (std::is_same_v<T, VARIANT>) return type == VT_VARIANT;
  else if constexpr (std::is_same_v<T, VARIANT*>) return type == (VT_BYREF | VT_VARIANT);
  else if constexpr (std::is_same_v<T, long*>) return type == (VT_BYREF | VT_I4);
  else if constexpr (std::is_same_v<T, double*>) return type == (VT_BYREF | VT_R8);
  else if constexpr (std::is_same_v<T, BSTR*>) return type == (VT_BYREF | VT_BSTR);
  else return false;
}

// A converted argument (a VARIANT of the declared type) as the C++
// parameter.
template <class A>
A ArgAs(VARIANT& v) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (std::is_same_v<T, long>) return V_I4(&v);
  else if constexpr (std::is_same_v<T, unsigned long>) return V_UI4(&v);
  else if constexpr (std::is_same_v<T, int>) return V_VT(&v) == VT_BOOL ? V_BOOL(&v) : V_INT(&v);
  else if constexpr (std::is_same_v<T, short>) return V_I2(&v);
  else if constexpr (std::is_same_v<T, unsigned short>) return V_UI2(&v);
  else if constexpr (std::is_same_v<T, double>) return V_R8(&v);
  else if constexpr (std::is_same_v<T, BSTR>) return V_BSTR(&v);
  else if constexpr (std::is_same_v<T, IUnknown*>) return V_UNKNOWN(&v);
  else if constexpr (std::is_same_v<T, IDispatch*>) return V_DISPATCH(&v);
  else if constexpr (std::is_same_v<T, VARIANT>) return v;
  else if constexpr (std::is_same_v<T, VARIANT*>) return V_VARIANTREF(&v);
  else if constexpr (std::is_same_v<T, long*>) return V_I4REF(&v);
  else if constexpr (std::is_same_v<T, double*>) return V_R8REF(&v);
  else if constexpr (std::is_same_v<T, BSTR*>) return V_BSTRREF(&v);
}

// A value into an empty VARIANT of the automation type. Raises
// std::bad_alloc when a copy cannot be made.
template <class T>
void Store(const T& value, VARTYPE type, VARIANT* out) {
  V_VT(out) = type;
  if constexpr (std::is_same_v<T, long>) V_I4(out) = value;
  else if constexpr (std::is_same_v<T, unsigned long>) V_UI4(out) = value;
  else if constexpr (std::is_same_v<T, int>) {
    if (type == VT_BOOL) V_BOOL(out) = value ? VARIANT_TRUE : VARIANT_FALSE;
    else V_INT(out) = value;
  } else if constexpr (std::is_same_v<T, short>) {
    if (type == VT_BOOL) V_BOOL(out) = value ? VARIANT_TRUE : VARIANT_FALSE;
    else V_I2(out) = value;
  } else if constexpr (std::is_same_v<T, unsigned short>) V_UI2(out) = value;
  else if constexpr (std::is_same_v<T, double>) V_R8(out) = value;
  else if constexpr (std::is_same_v<T, std::wstring>) {
    V_BSTR(out) = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    if (!V_BSTR(out)) {
      V_VT(out) = VT_EMPTY;
      throw std::bad_alloc();
    }
  } else if constexpr (std::is_same_v<T, VARIANT>) {
    V_VT(out) = VT_EMPTY;
    if (FAILED(VariantCopy(out, const_cast<VARIANT*>(&value)))) throw std::bad_alloc();
  } else {
    static_assert(!sizeof(T*), "no automation form for this type");
  }
}

// A converted value (of the automation type) into a data member.
template <class T>
void Load(T& member, VARIANT& value) {
  if constexpr (std::is_same_v<T, std::wstring>) {
    BSTR text = V_BSTR(&value);
    member.assign(text ? text : L"", text ? SysStringLen(text) : 0);
  } else if constexpr (std::is_same_v<T, VARIANT>) {
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantCopy(&copy, &value))) throw std::bad_alloc();
    VariantClear(&member);
    member = copy;
  } else if constexpr (std::is_same_v<T, int>) {
    member = V_VT(&value) == VT_BOOL ? (V_BOOL(&value) != VARIANT_FALSE ? 1 : 0) : V_INT(&value);
  } else {
    member = ArgAs<T>(value);
  }
}

// Parameter i of a member as its C++ parameter: an out one as a view of
// its storage and of its written flag.
template <class A>
A Arg(DispatchArguments& args, UINT i) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (OutValue<T>::is) {
    using V = typename OutValue<T>::Value;
    return T(*static_cast<V*>(args.Storage(i)), args.Written(i));
  } else {
    return ArgAs<A>(args.Value(i));
  }
}

template <class A>
constexpr ParamDirection DirectionOf(VARTYPE type) {
  if constexpr (OutValue<std::remove_cv_t<std::remove_reference_t<A>>>::is) return ParamDirection::Out;
  else return (type & VT_BYREF) ? ParamDirection::InOut : ParamDirection::In;
}

template <VARTYPE... Types>
struct Params {
  // One more than needed: a method may have none.
  static constexpr ParamType list[sizeof...(Types) + 1] = {
      ParamType{Types, (Types & VT_BYREF) ? ParamDirection::InOut : ParamDirection::In}...,
      ParamType{VT_EMPTY, ParamDirection::In}};
};

template <auto Fn>
struct MethodOf;
template <class C, class R, class... A, R (C::*Fn)(A...)>
struct MethodOf<Fn> {
  using Class = C;

  // The parameters' types and directions (out for a classlib::Out).
  template <VARTYPE... Types>
  struct Params {
    static constexpr ParamType list[sizeof...(Types) + 1] = {ParamType{Types, DirectionOf<A>(Types)}...,
                                                             ParamType{VT_EMPTY, ParamDirection::In}};
  };

  template <size_t... I>
  static void Run(C* self, DispatchArguments& args, VARIANT* result, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      (self->*Fn)(Arg<A>(args, static_cast<UINT>(I))...);
    } else {
      R value = (self->*Fn)(Arg<A>(args, static_cast<UINT>(I))...);
      if (result) Store(value, std::is_same_v<R, long> ? VT_I4 : VT_EMPTY, result);
    }
  }
  static void Call(void* object, DispatchArguments& args, VARIANT* result) {
    Run(static_cast<C*>(object), args, result, std::index_sequence_for<A...>());
  }
  template <VARTYPE... Types>
  static constexpr bool Matches() {
    if constexpr (sizeof...(Types) != sizeof...(A)) {
      return false;
    } else {
      return (Fits<A>(Types) && ...) && (std::is_void_v<R> || std::is_same_v<R, long>);
    }
  }
};

template <auto Field>
struct FieldOf;
template <class C, class T, T C::*Field>
struct FieldOf<Field> {
  template <VARTYPE Type>
  static void Get(void* object, VARIANT* value) {
    Store(static_cast<C*>(object)->*Field, Type, value);
  }
  static void Put(void* object, VARIANT& value) { Load(static_cast<C*>(object)->*Field, value); }
  using Value = T;
};

template <auto Fn>
struct GetterOf;
template <class C, class R, R (C::*Fn)()>
struct GetterOf<Fn> {
  template <VARTYPE Type>
  static void Get(void* object, VARIANT* value) {
    Store((static_cast<C*>(object)->*Fn)(), Type, value);
  }
  using Value = R;
};

template <auto Fn>
struct SetterOf;
template <class C, class A, void (C::*Fn)(A)>
struct SetterOf<Fn> {
  static void Put(void* object, VARIANT& value) { (static_cast<C*>(object)->*Fn)(ArgAs<A>(value)); }
  using Value = A;
};

}  // namespace dispatch_detail

// A method: its parameters' automation types in order.
template <auto Fn, VARTYPE... Types>
constexpr DispatchMember DispMethod(const wchar_t* name, DISPID id) {
  using M = dispatch_detail::MethodOf<Fn>;
  static_assert(M::template Matches<Types...>(), "parameter types do not fit the member");
  return DispatchMember{name, id, DispatchMember::Kind::Method, M::template Params<Types...>::list,
                        static_cast<UINT>(sizeof...(Types)), &M::Call, nullptr, nullptr};
}

// A data member, read and written.
template <auto Field, VARTYPE Type>
constexpr DispatchMember DispProperty(const wchar_t* name, DISPID id) {
  using F = dispatch_detail::FieldOf<Field>;
  static_assert(dispatch_detail::Fits<const typename F::Value&>(Type), "type does not fit the member");
  return DispatchMember{name, id, DispatchMember::Kind::Property, dispatch_detail::Params<Type>::list, 1, nullptr,
                        &F::template Get<Type>, &F::Put};
}

// A property read through a get function, not written.
template <auto Fn, VARTYPE Type>
constexpr DispatchMember DispPropertyGet(const wchar_t* name, DISPID id) {
  using G = dispatch_detail::GetterOf<Fn>;
  static_assert(dispatch_detail::Fits<typename G::Value>(Type), "type does not fit the member");
  return DispatchMember{name, id, DispatchMember::Kind::Property, dispatch_detail::Params<Type>::list, 1, nullptr,
                        &G::template Get<Type>, nullptr};
}

// A property written through a set function, not read.
template <auto Fn, VARTYPE Type>
constexpr DispatchMember DispPropertyPut(const wchar_t* name, DISPID id) {
  using S = dispatch_detail::SetterOf<Fn>;
  static_assert(dispatch_detail::Fits<typename S::Value>(Type), "type does not fit the member");
  return DispatchMember{name, id, DispatchMember::Kind::Property, dispatch_detail::Params<Type>::list, 1, nullptr,
                        nullptr, &S::Put};
}

}  // namespace classlib
