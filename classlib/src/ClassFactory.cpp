#include "classlib/ClassFactory.h"

#include <new>

namespace classlib {

HRESULT ClassFactory::Create(InstanceCreator creator, IUnknown** classObject) {
  *classObject = nullptr;
  ClassFactory* factory = new (std::nothrow) ClassFactory(creator);
  if (!factory) return E_OUTOFMEMORY;
  *classObject = factory;
  return S_OK;
}

STDMETHODIMP ClassFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() { return InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) ClassFactory::Release() {
  LONG refs = InterlockedDecrement(&refs_);
  if (refs == 0) delete this;
  return refs;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  LocalServerModule* module = LocalServerModule::Current();
  if (!module) return E_UNEXPECTED;
  // The lock is taken before the stop flag is read: a monitor that decided
  // to end the process either sees this lock and stays, or has set the flag
  // that this creation then sees.
  module->Lock();
  HRESULT hr = module->IsStopping() ? CO_E_SERVER_STOPPING : creator_(outer, riid, object);
  module->Unlock();
  return hr;
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  LocalServerModule* module = LocalServerModule::Current();
  if (!module) return E_UNEXPECTED;
  if (lock) {
    module->Lock();
  } else {
    module->Unlock();
  }
  return S_OK;
}

}  // namespace classlib
