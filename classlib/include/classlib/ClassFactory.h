// The class object of a class: creates its instances. Class objects hold no
// lock on the module; LockServer takes and gives back one.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "classlib/ServerModule.h"

namespace classlib {

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(InstanceCreator creator) : creator_(creator) {}

  // A new class object with one reference.
  static HRESULT Create(InstanceCreator creator, IUnknown** classObject);

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // Refuses with CO_E_SERVER_STOPPING once the module is stopping.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ~ClassFactory() = default;
  InstanceCreator creator_;
  LONG refs_ = 1;
};

}  // namespace classlib
