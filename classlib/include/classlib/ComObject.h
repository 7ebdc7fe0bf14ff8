// Reference counting, interface lookup and aggregation for an object class
// T. T derives from its interfaces and provides
//   void* FindInterface(REFIID riid);   // the interface pointer, or null
// Each instance holds one lock on the module from construction to
// destruction. The count is a plain counter: objects live in one apartment.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <new>

#include "classlib/ServerModule.h"

namespace classlib {

template <class T>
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
      if (refs == 0) delete self_;
      return refs;
    }

   private:
    ComObject* self_;
    ULONG refs_ = 0;
  };

  explicit ComObject(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) {
    if (LocalServerModule* module = LocalServerModule::Current()) module->Lock();
  }
  ~ComObject() {
    if (LocalServerModule* module = LocalServerModule::Current()) module->Unlock();
  }

  Inner inner_;
  IUnknown* outer_;
};

}  // namespace classlib
