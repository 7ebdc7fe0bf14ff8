// Benchmark of a STEP import. For one shape and for files from 1 MiB up,
// sizes doubling, each round times in turn: the translator stand-in's read
// alone, the read with the kernel's transmit, the whole conversion in this
// process and the conversion through the server (for a client without
// IJTransMessage, as in this process, and for one that takes the messages).
// The shares are ratios of the times of one round, shown as min/median of
// the rounds; the flow's fixed cost is what the conversion in this process
// takes beyond the read and transmit of the one-shape file.
// Then rows of files whose shapes share one shell, sizes doubling: import and
// bulk export through a server started for the row, with the files' sizes
// and that server's peak memory, so that growth with the input can be read.
// Usage: morphalink_step_import_bench [largest MiB=4] [rounds=31] [largest shared row=8000]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "MessageResources.h"
#include "ServerClient.h"
#include "StepSamples.h"
#include "kqstep.h"
#include "BenchSupport.h"
#include "testkit.h"

namespace {

// Peak working set of a process, in MiB; -1 when it cannot be asked.
double PeakMiB(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return -1;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  BOOL ok = GetProcessMemoryInfo(process, &counters, sizeof counters);
  CloseHandle(process);
  return ok ? double(counters.PeakWorkingSetSize) / 1048576.0 : -1;
}

double FileKiB(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return double((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 1024.0;
}

// Waits until the process ends (at most timeoutMs); false when it does not.
bool WaitForEnd(DWORD pid, DWORD timeoutMs) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;  // already gone
  bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Rows of shared-geometry files, each converted by a server of its own (the
// last object released, the server ends before the next row starts one), so
// that a row's peak is that row's alone.
void SharedRows(const qztest::ScratchDir& dir, int largest) {
  std::printf("\nshapes sharing one shell (as many points as shapes), through a fresh server per row\n");
  std::printf("%7s %10s %10s %13s %10s %12s %14s\n", "shapes", "file KiB", "import ms", "intermediate", "export ms",
              "output KiB", "server peak MiB");
  std::wstring options = dir / L"options.ini", step = dir / L"shared.stp", intermediate = dir / L"shared.xmt",
               out = dir / L"shared-out.stp";
  for (int shapes = 250; shapes <= largest; shapes *= 2) {
    qztest::WriteFileBytes(step, flowtest::MakeSharedStepFile(shapes, shapes));
    IUnknown* step3d = nullptr;
    HRESULT created = morphalink_test::CreateServerObject(CLSID_Step3D, IID_IUnknown, reinterpret_cast<void**>(&step3d));
    if (FAILED(created)) {
      std::printf("Step3D could not be created (0x%08lX)\n", (unsigned long)created);
      return;
    }
    int pid = 0;
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(step3d->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      morphalink_test::LateGetPID(dispatch, &pid);
      dispatch->Release();
    }
    double start = PeakMiB(DWORD(pid));
    morphalink_test::RecordingSink sink;
    morphalink_test::ConversionArgs args;
    args.pTransUnk = &sink;
    args.bIsBulk = 1;
    args.config = options.c_str();
    args.foreign = step.c_str();
    args.intermediate = intermediate.c_str();
    args.log = L"bench.log";
    double t0 = qztest::Seconds();
    HRESULT imported = morphalink_test::EarlyImport(step3d, IID_IStep3D, args);
    double importMs = (qztest::Seconds() - t0) * 1e3;
    args.foreign = out.c_str();
    t0 = qztest::Seconds();
    HRESULT exported = morphalink_test::EarlyExport(step3d, IID_IStep3D, args);
    double exportMs = (qztest::Seconds() - t0) * 1e3;
    std::printf("%7d %10.1f %10.1f %13.1f %10.1f %12.1f %14.1f", shapes, FileKiB(step), importMs, FileKiB(intermediate),
                exportMs, FileKiB(out), PeakMiB(DWORD(pid)));
    if (FAILED(imported) || FAILED(exported))
      std::printf("  (import 0x%08lX, export 0x%08lX)", (unsigned long)imported, (unsigned long)exported);
    std::printf("  (at start %.1f)\n", start);
    step3d->Release();
    DeleteFileW(intermediate.c_str());
    DeleteFileW(out.c_str());
    if (pid && !WaitForEnd(DWORD(pid), 60000)) {
      std::printf("the server did not end: later rows would share it\n");
      return;
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int largestMiB = argc > 1 ? _wtoi(argv[1]) : 4;
  int rounds = argc > 2 ? _wtoi(argv[2]) : morphalink_test::kDefaultRounds;
  int largestShared = argc > 3 ? _wtoi(argv[3]) : 8000;
  if (largestMiB < 1) largestMiB = 1;
  if (rounds < 1) rounds = 1;
  // The numbered texts are loaded as the server loads them.
  if (!GetMessageModule()) AttachMessageResources(GetModuleHandleW(L"wexley.dll"));
  qztest::ScratchDir dir(L"stepbench");

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  morphalink_test::RunServerSwitch(L"/RegServer");
  IUnknown* step3d = nullptr;
  HRESULT hr = morphalink_test::CreateServerObject(CLSID_Step3D, IID_IUnknown, reinterpret_cast<void**>(&step3d));
  if (FAILED(hr)) std::printf("Step3D could not be created (0x%08lX): is the server registered?\n", (unsigned long)hr);

  morphalink_test::ImportBench bench{TranslatorKind::Step, &IID_IStep3D, step3d, dir / L"many.stp",
                                     dir / L"options.ini", dir / L"many.xmt", nullptr, nullptr};
  bench.read = [&](int* count, QK_PART_t** parts) { return KqStepApi().Read(SPAIFile(bench.foreign.c_str()), count, parts); };
  bench.readSucceeded = [](int code) { return code == 0; };
  qztest::WriteFileBytes(bench.options, "");
  auto row = [&](int shapes, int rowRounds, bool fixedCost) {
    std::string text = flowtest::MakeStepFile(std::string(size_t(shapes), 'S'));
    qztest::WriteFileBytes(bench.foreign, text);
    morphalink_test::ImportRow(bench, shapes, double(text.size()) / 1024.0, rowRounds, fixedCost);
  };
  size_t empty = flowtest::MakeStepFile("").size();
  size_t perShape = (flowtest::MakeStepFile(std::string(1000, 'S')).size() - empty) / 1000;
  int oneMiB = int((1048576 - empty + perShape - 1) / perShape);
  morphalink_test::PrintImportHead("STEP import", "shapes", rounds, 5 * rounds);
  row(1, 5 * rounds, true);
  for (int shapes = oneMiB; shapes <= oneMiB * largestMiB; shapes *= 2) row(shapes, rounds, false);

  if (step3d) {
    // The import rows' server ends before the shared rows start their own.
    int pid = 0;
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(step3d->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      morphalink_test::LateGetPID(dispatch, &pid);
      dispatch->Release();
    }
    step3d->Release();
    if (pid && !WaitForEnd(DWORD(pid), 60000))
      std::printf("the server did not end: the shared rows' peaks are not their own\n");
    SharedRows(dir, largestShared);
  }
  CoUninitialize();
  return 0;
}
