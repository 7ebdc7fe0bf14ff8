// Reference counting, interface lookup and aggregation for an object class
// T. T derives from its interfaces and provides
//   void* FindInterface(REFIID riid);   // the interface pointer, or null
// By default each instance holds one lock on the module from construction to
// destruction; with NoModuleLock it holds none (objects that must not keep
// the server running). The count is a plain counter: objects live in one
// apartment. The last release deletes the object through the delete policy:
// at once by default (DeleteOnAppThread in Application.h carries it to the
// application's thread).
#pragma once

#include <windows.h>
#include <ole2.h>

#include <new>

#include "classlib/ServerModule.h"

namespace classlib {

// A lock on the module of the process, when there is one.
struct ModuleLock {
  static void Lock() {
    if (LocalServerModule* module = LocalServerModule::Current()) module->Lock();
  }
  static void Unlock() {
    if (LocalServerModule* module = LocalServerModule::Current()) module->Unlock();
  }
};

struct NoModuleLock {
  static void Lock() {}
  static void Unlock() {}
};

struct DeleteNow {
  template <class Object>
  static void Delete(Object* object) {
    delete object;
  }
};

template <class T, class LockPolicy = ModuleLock, class DeletePolicy = DeleteNow>
class ComObject final : public T {
 public:
  // Matches InstanceCreator. Inside an aggregate only IUnknown may be asked.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    ComObject* self = new (std::nothrow) ComObject(outer);
    if (!self) return E_OUTOFMEMORY;
    self->inner_.AddRef();
    HRESULT hr = self->inner_.QueryInterface(riid, object);
    self->inner_.Release();
    return hr;
  }

  // A new object, not aggregated, with one reference that the caller
  // releases (through Release of any of its interfaces); E_OUTOFMEMORY and
  // null when it cannot be made.
  static HRESULT CreateReferenced(ComObject** object) {
    if (!object) return E_POINTER;
    *object = new (std::nothrow) ComObject(nullptr);
    if (!*object) return E_OUTOFMEMORY;
    (*object)->inner_.AddRef();
    return S_OK;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return outer_->QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

 private:
  // The object's own IUnknown: the controlling one unless aggregated.
  class Inner final : public IUnknown {
   public:
    explicit Inner(ComObject* self) : self_(self) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
      if (!object) return E_POINTER;
      if (IsEqualIID(riid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
      }
      void* found = self_->FindInterface(riid);
      *object = found;
      if (!found) return E_NOINTERFACE;
      static_cast<IUnknown*>(found)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
      ULONG refs = --refs_;
      if (refs == 0) DeletePolicy::Delete(self_);
      return refs;
    }

   private:
    ComObject* self_;
    ULONG refs_ = 0;
  };

  friend DeletePolicy;

  explicit ComObject(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) { LockPolicy::Lock(); }
  ~ComObject() { LockPolicy::Unlock(); }

  Inner inner_;
  IUnknown* outer_;
};

}  // namespace classlib
