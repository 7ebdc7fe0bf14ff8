// The module of a COM local server: the object map, the lock count that
// keeps the process alive, registration of the class objects, the
// registrar scripts and the type library.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>

namespace classlib {

// Creates an instance (optionally inside an aggregate) for a class factory.
using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

struct ObjectEntry {
  const CLSID* clsid;
  UINT scriptId;              // registrar script, resource type "REGISTRY"
  InstanceCreator createInstance;
  IUnknown* classObject;      // held while registered
  DWORD cookie;               // 0 while not registered
};

class LocalServerModule {
 public:
  LocalServerModule();
  virtual ~LocalServerModule();
  LocalServerModule(const LocalServerModule&) = delete;
  LocalServerModule& operator=(const LocalServerModule&) = delete;

  // `map` ends with an entry whose clsid is null.
  HRESULT Init(ObjectEntry* map, HINSTANCE instance, const GUID* libid);
  // Releases the kept interfaces (without waiting on any call), the class
  // objects and the cached type information.
  void Term();

  virtual LONG Lock();
  virtual LONG Unlock();
  LONG GetLockCount() const { return lockCount_.load(); }

  // Once stopping, the class factories create nothing more (the process is
  // ending); Lock and Unlock go on counting.
  void SetStopping(bool stopping) { stopping_.store(stopping); }
  bool IsStopping() const { return stopping_.load(); }

  HINSTANCE GetModuleInstance() const { return instance_; }
  const GUID& GetTypeLibId() const { return *libid_; }

  // Applies the script `id` with the replacements "Module" (the program's
  // path in double quotes) and "Module_Raw" (the path alone).
  HRESULT UpdateRegistryFromResource(UINT id, bool registering);
  // Applies every class script of the map in order, then registers the type
  // library from the program's TYPELIB resource 1. First failure wins.
  HRESULT RegisterServer();
  HRESULT UnregisterServer();

  // Registers the class objects. First, once, it marshals IUnknown,
  // IDispatch and every interface of the program's type library (a small
  // object of its own, table-strong) and keeps them so until Term: the
  // platform gives up an interface's registration with the last stub of
  // that interface in the process and waits there for the interface's
  // calls to end, so a client's last release that arrives while a call of
  // the same interface waits on that client (a release inside a callback)
  // would never end. Kept, no last stub ever goes while the server runs.
  HRESULT RegisterClassObjects(DWORD context, DWORD flags);
  HRESULT RevokeClassObjects();

  // The module of the process (the last one constructed).
  static LocalServerModule* Current();

 protected:
  std::atomic<LONG> lockCount_{0};

 private:
  // The class scripts of the map in order; the first failure ends it.
  HRESULT ApplyClassScripts(bool registering);
  void KeepInterfacesMarshalled();
  void ReleaseKeptInterfaces();

  ObjectEntry* map_ = nullptr;
  HINSTANCE instance_ = nullptr;
  const GUID* libid_ = nullptr;
  std::atomic<bool> stopping_{false};
  class MarshalKeeper* keeper_ = nullptr;  // the interfaces kept marshalled
};

// Path of a module as the registrar and the type library registration use it.
HRESULT GetModulePath(HINSTANCE instance, wchar_t* path, DWORD size);

}  // namespace classlib
