// A client whose host object gives up the client's only reference to the
// server from inside the parts library's first callback during a query
// (GetDatabaseFolder during GetAllPipes). Prints what the release left and
// the query's answer.
// Usage: fenwold_release_client <database folder>
#include <windows.h>
#include <ole2.h>

#include <cstdio>

#include "Fenwold.h"
#include "FenwoldClient.h"
#include "TestHost.h"

using namespace fenwold_test;

namespace {

class ReleasingHost : public conduitry_test::TestHost {
 public:
  using TestHost::TestHost;
  STDMETHODIMP GetDatabaseFolder(BSTR* folder) override {
    if (IDispatch* last = server) {
      server = nullptr;
      left = last->Release();
    }
    return TestHost::GetDatabaseFolder(folder);
  }
  IDispatch* server = nullptr;  // the client's reference, until the first callback
  ULONG left = ~0u;             // what the release returned
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int exitCode = 1;
  {
    ReleasingHost host(argv[1]);
    IDispatch* server = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Fenwold, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&server));
    if (FAILED(hr)) {
      std::printf("created %ls\n", Hex(hr).c_str());
    } else if (SUCCEEDED(hr = SetHost(server, &host))) {
      host.server = server;  // the call below runs on the reference the host gives up
      VARIANT pipes;
      VariantInit(&pipes);
      long result = Query(server, kGetAllPipes, {Str(L"T1"), Ref(&pipes)});
      std::printf("released in the callback: %s, %lu left\n", host.server ? "no" : "yes", host.left);
      // The objects are not called: the server ends with its object.
      std::printf("GetAllPipes %ld, %zu pipes\n", result, Objects(pipes).size());
      VariantClear(&pipes);
      if (host.server) host.server->Release();
      // The server's end gives back its reference to the host: a call into
      // this apartment, which takes it while it waits here.
      for (DWORD start = GetTickCount(); host.references() != 0 && GetTickCount() - start < 10000;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
      }
      std::printf("host references left: %ld\n", host.references());
      exitCode = 0;
    } else {
      std::printf("SetPFComPtr %ls\n", Hex(hr).c_str());
      server->Release();
    }
    std::fflush(stdout);
    CoUninitialize();  // while the host, which the apartment's stubs may still reach, lives
  }
  return exitCode;
}
