// A client whose host object gives up the client's only reference to the
// server from inside the parts library's first callback (GetDatabaseFolder)
// during a query: every query member, once with an answer that holds
// something and once with one that holds nothing, each against a server of
// its own. Per case it prints the query's answer and what became of the
// call and of the server: a call that has not returned within 5 s, or a
// server still running 5 s after it, is ended by the server's process id.
// Usage: fenwold_release_client sta|mta <database folder without fittings>
#include <windows.h>
#include <ole2.h>
#include <tlhelp32.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Conduitry.h"
#include "Fenwold.h"
#include "FenwoldClient.h"
#include "TestHost.h"

using namespace fenwold_test;

namespace {

constexpr DWORD kLimitMs = 5000;

class ReleasingHost : public conduitry_test::TestHost {
 public:
  using TestHost::TestHost;
  STDMETHODIMP GetDatabaseFolder(BSTR* folder) override {
    if (IDispatch* last = static_cast<IDispatch*>(InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&server), nullptr)))
      left = last->Release();
    return TestHost::GetDatabaseFolder(folder);
  }
  IDispatch* server = nullptr;  // the client's reference, until the first callback
  volatile ULONG left = ~0u;             // what the release returned
};

// Waits for `handle` up to `ms`, serving the apartment's calls meanwhile.
bool WaitServing(HANDLE handle, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD spent = GetTickCount() - start;
    if (spent >= ms) return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    DWORD got = MsgWaitForMultipleObjects(1, &handle, FALSE, ms - spent, QS_ALLINPUT);
    if (got == WAIT_OBJECT_0) return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// Ends the server by its id when the call has not returned in time.
struct Watchdog {
  HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE server = nullptr;
  volatile LONG fired = 0;
  HANDLE thread = nullptr;

  explicit Watchdog(HANDLE process) : server(process) {
    thread = CreateThread(nullptr, 0, [](void* self) -> DWORD {
      auto* dog = static_cast<Watchdog*>(self);
      if (WaitForSingleObject(dog->returned, kLimitMs) != WAIT_OBJECT_0) {
        InterlockedExchange(&dog->fired, 1);
        TerminateProcess(dog->server, 1);
      }
      return 0;
    }, this, 0, nullptr);
  }
  ~Watchdog() {
    SetEvent(returned);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(returned);
  }
};

struct Case {
  const wchar_t* member;
  bool found;
  bool ownDatabase;  // the folder given; else the library's sample
  DISPID id;
  std::function<std::vector<VARIANT>(VARIANT* out, long* count)> args;
};

std::vector<Case> Cases() {
  const wchar_t* elbow = L"{CF8552DD-3D34-52C7-993E-E6C857F61D21}";
  auto checks = [](const wchar_t* standard, VARIANT* out) {
    return std::vector<VARIANT>{Str(standard), R8(21.3), R8(0.05), Strings({L"Elbows", L"Tees", L"Elbows", L"Caps"}),
                                Strings({L"3D", L"Equal", L"3D", L"3D"}), Longs({1, 1, 4, 1}), Ref(out), Str(L"2.0")};
  };
  auto fitting = [](const wchar_t* standard, VARIANT* out) {
    return std::vector<VARIANT>{Str(standard), Strings({L"Elbows"}), I4(PP_ELBOW_90), Doubles({21.3, 21.3}),
                                R8(0.05), Longs({ET_BUTT_WELD, ET_BUTT_WELD}), Ref(out), Str(L"2.0")};
  };
  auto bolts = [](const wchar_t* standard, VARIANT* out) {
    return std::vector<VARIANT>{Str(standard), I4(FT_HEX_SCREW), R8(12), R8(30), Bool(false), Str(L"M12"), R8(0),
                                R8(0),         R8(0),            R8(0),  Str(L"ISO 4017"), Ref(out)};
  };
  return {
      {L"GetStandards", true, false, kGetStandards,
       [](VARIANT* o, long* n) { return std::vector<VARIANT>{Ref(o), RefI4(n), I4(DBServer_Piping)}; }},
      {L"GetStandards", false, true, kGetStandards,
       [](VARIANT* o, long* n) { return std::vector<VARIANT>{Ref(o), RefI4(n), I4(DBServer_FrameWizard)}; }},
      {L"GetPipeFittingData", true, false, kGetPipeFittingData,
       [=](VARIANT* o, long*) { return std::vector<VARIANT>{I4(2001), Str(elbow), Ref(o)}; }},
      {L"GetPipeFittingData", false, false, kGetPipeFittingData,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{I4(2001), Str(L"{X}"), Ref(o)}; }},
      {L"GetAllPipes", true, false, kGetAllPipes,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"EN"), Ref(o)}; }},
      {L"GetAllPipes", false, false, kGetAllPipes,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"XX"), Ref(o)}; }},
      {L"GetPipeFittingType", true, false, kGetPipeFittingType,
       [](VARIANT*, long* n) { return std::vector<VARIANT>{I4(PP_ELBOW_90), R8(45), I4(2), R8(1), RefI4(n)}; }},
      {L"GetPipeFittingType", false, false, kGetPipeFittingType,
       [](VARIANT*, long* n) { return std::vector<VARIANT>{I4(PP_ELBOW_90), R8(33), I4(2), R8(0.5), RefI4(n)}; }},
      {L"GetFrameWorkProfiles", true, false, kGetFrameWorkProfiles,
       [](VARIANT* o, long* n) { return std::vector<VARIANT>{Str(L"EN"), Ref(o), RefI4(n)}; }},
      {L"GetFrameWorkProfiles", false, false, kGetFrameWorkProfiles,
       [](VARIANT* o, long* n) { return std::vector<VARIANT>{Str(L"XX"), Ref(o), RefI4(n)}; }},
      {L"GetAllBoltsOrScrews", true, false, kGetAllBoltsOrScrews, [=](VARIANT* o, long*) { return bolts(L"ISO", o); }},
      {L"GetAllBoltsOrScrews", false, false, kGetAllBoltsOrScrews, [=](VARIANT* o, long*) { return bolts(L"XX", o); }},
      {L"GetWasher", true, false, kGetWasher,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"ISO"), R8(12), R8(0), Str(L""), Ref(o)}; }},
      {L"GetWasher", false, false, kGetWasher,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"XX"), R8(12), R8(0), Str(L""), Ref(o)}; }},
      {L"GetNut", true, false, kGetNut,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"ISO"), Str(L"M12"), Str(L""), Ref(o)}; }},
      {L"GetNut", false, false, kGetNut,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"ISO"), Str(L"M99"), Str(L""), Ref(o)}; }},
      {L"GetPipeFitting", true, false, kGetPipeFitting, [=](VARIANT* o, long*) { return fitting(L"EN", o); }},
      {L"GetPipeFitting", false, false, kGetPipeFitting, [=](VARIANT* o, long*) { return fitting(L"XX", o); }},
      {L"GetCheckPipeFittingAvailability", true, false, kGetCheckPipeFittingAvailability,
       [=](VARIANT* o, long*) { return checks(L"EN", o); }},
      {L"GetCheckPipeFittingAvailability", false, true, kGetCheckPipeFittingAvailability,
       [=](VARIANT* o, long*) { return checks(L"EN", o); }},
      {L"GetAllPipesEx", true, false, kGetAllPipesEx,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"EN"), Ref(o)}; }},
      {L"GetAllPipesEx", false, false, kGetAllPipesEx,
       [](VARIANT* o, long*) { return std::vector<VARIANT>{Str(L"XX"), Ref(o)}; }},
  };
}

// What the answer holds: its type and how many result objects.
std::string Held(const VARIANT& out) {
  size_t objects = V_VT(&out) == VT_DISPATCH ? 1 : Objects(out).size();
  return "type " + std::to_string(V_VT(&out)) + ", " + std::to_string(objects) + " objects";
}

void Run(const Case& c, const std::wstring& folder) {
  std::printf("%ls %s: ", c.member, c.found ? "found" : "none");
  // Kept for good when something still holds it (a server ended by force).
  ReleasingHost& host = *new ReleasingHost(c.ownDatabase ? folder : std::wstring());
  const std::set<DWORD> before = ServerProcesses();
  IDispatch* server = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_Fenwold, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&server));
  DWORD pid = 0;
  for (DWORD p : ServerProcesses())
    if (!before.count(p)) pid = pid ? ~0u : p;
  HANDLE process = pid && pid != ~0u ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr;
  if (FAILED(hr) || !process || FAILED(hr = SetHost(server, &host))) {
    std::printf("not started (%ls, server %lu)\n", Hex(hr).c_str(), pid);
    if (server) server->Release();
    if (process) CloseHandle(process);
    return;  // the host stays: the failed start may hold it
  }
  host.server = server;  // the call below runs on the reference the host gives up
  VARIANT out;
  VariantInit(&out);
  long count = 0;
  long result;
  bool held;
  {
    Watchdog dog(process);
    result = Query(server, c.id, c.args(&out, &count));
    held = dog.fired != 0;
  }
  std::printf("%ld, %s", result, Held(out).c_str());
  VariantClear(&out);
  if (IDispatch* left = host.server) {
    host.server = nullptr;
    left->Release();
    std::printf(", no callback");
  } else if (host.left != 0) {
    std::printf(", %lu left", host.left);
  }
  if (held) {
    std::printf(", the call did not return: server ended by its id\n");
  } else if (!WaitServing(process, kLimitMs)) {
    TerminateProcess(process, 1);
    std::printf(", the server stayed: ended by its id\n");
  } else {
    // The server's end gives back its reference to the host: a call into
    // this apartment, which takes it while it waits here.
    for (DWORD start = GetTickCount(); host.references() != 0 && GetTickCount() - start < kLimitMs;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(5);
    }
    std::printf(", server gone, %ld host references\n", host.references());
  }
  std::fflush(stdout);
  CloseHandle(process);
  if (host.references() == 0) delete &host;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const bool sta = _wcsicmp(argv[1], L"sta") == 0;
  if (FAILED(CoInitializeEx(nullptr, sta ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED))) return 2;
  for (const Case& c : Cases()) Run(c, argv[2]);
  CoUninitialize();
  return 0;
}
