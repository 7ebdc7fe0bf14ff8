// Benchmark of a STEP import: the translator stand-in's read alone, the
// whole conversion in this process, and the conversion through the server,
// so that the flow's own share and the cross-process share can be read.
// Usage: morphalink_step_import_bench [shapes=2000] [runs=3]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ServerClient.h"
#include "StepSamples.h"
#include "TranslatorFlow.h"
#include "kqstep.h"
#include "testkit.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

// A client object without IJTransMessage: the in-process flow sends nothing.
class Silent : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

struct Best {
  double seconds = 1e30;
  void Take(double s) {
    if (s < seconds) seconds = s;
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int shapes = argc > 1 ? _wtoi(argv[1]) : 2000;
  int runs = argc > 2 ? _wtoi(argv[2]) : 3;
  if (shapes < 1) shapes = 1;
  if (runs < 1) runs = 1;
  qztest::ScratchDir dir(L"stepbench");
  std::wstring step = dir / L"many.stp", options = dir / L"options.ini", intermediate = dir / L"many.xmt";
  std::string text = flowtest::MakeStepFile(std::string(size_t(shapes), 'S'));
  qztest::WriteFileBytes(step, text);
  qztest::WriteFileBytes(options, "");
  std::printf("STEP file of %d shapes, %zu bytes; best of %d runs\n", shapes, text.size(), runs);

  Best read, inProcess, server;
  size_t messages = 0;
  HRESULT hr = S_OK;
  for (int run = 0; run < runs; ++run) {
    KqStepApi api;
    int count = 0;
    QK_PART_t* parts = nullptr;
    double t0 = Now();
    int code = api.Read(SPAIFile(step.c_str()), &count, &parts);
    read.Take(Now() - t0);
    if (code != 0 || count != shapes) std::printf("read gave 0x%X with %d parts\n", code, count);
    if (count) QK_ENTITY_delete(count, parts);
    if (parts) QK_MEMORY_free(parts);
  }
  for (int run = 0; run < runs; ++run) {
    Silent client;
    BSTR c = SysAllocString(options.c_str()), f = SysAllocString(step.c_str()),
         i = SysAllocString(intermediate.c_str()), l = SysAllocString(L"bench.log");
    double t0 = Now();
    hr = TranslatorImport(TranslatorKind::Step, &client, 0, 0, c, f, i, l);
    inProcess.Take(Now() - t0);
    SysFreeString(c);
    SysFreeString(f);
    SysFreeString(i);
    SysFreeString(l);
    if (FAILED(hr) && hr != E_NOINTERFACE) std::printf("in-process import: 0x%08lX\n", (unsigned long)hr);
  }

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  morphalink_test::RunServerSwitch(L"/RegServer");
  IUnknown* step3d = nullptr;
  hr = morphalink_test::CreateServerObject(CLSID_Step3D, IID_IUnknown, reinterpret_cast<void**>(&step3d));
  if (SUCCEEDED(hr)) {
    for (int run = 0; run < runs; ++run) {
      morphalink_test::RecordingSink sink;
      morphalink_test::ConversionArgs args;
      args.pTransUnk = &sink;
      args.config = options.c_str();
      args.foreign = step.c_str();
      args.intermediate = intermediate.c_str();
      args.log = L"bench.log";
      double t0 = Now();
      hr = morphalink_test::EarlyImport(step3d, IID_IStep3D, args);
      server.Take(Now() - t0);
      messages = sink.messages().size();
      if (FAILED(hr)) std::printf("server import: 0x%08lX\n", (unsigned long)hr);
    }
    step3d->Release();
  } else {
    std::printf("Step3D could not be created (0x%08lX): is the server registered?\n", (unsigned long)hr);
  }
  CoUninitialize();

  std::printf("translator read alone        %9.3f ms\n", read.seconds * 1e3);
  std::printf("conversion in this process   %9.3f ms  (flow, options, report and transmit: %.3f ms)\n",
              inProcess.seconds * 1e3, (inProcess.seconds - read.seconds) * 1e3);
  if (server.seconds < 1e29)
    std::printf("conversion through server    %9.3f ms  (%zu messages; beyond the in-process run: %.3f ms)\n",
                server.seconds * 1e3, messages, (server.seconds - inProcess.seconds) * 1e3);
  return 0;
}
