// Benchmark of an IGES import. For the smallest model (one group of fourteen
// entities) and for files from 1 MiB up, sizes doubling, each round times
// in turn: the translator stand-in's read alone, the read with the kernel's
// transmit, the whole conversion in this process and the conversion through
// the server (for a client without IJTransMessage, as in this process, and
// for one that takes the messages). The shares are ratios of the times of
// one round, shown as min/median of the rounds.
// Usage: morphalink_iges_import_bench [largest MiB=4] [rounds=31]
#include <windows.h>

#include <cstdio>
#include <string>

#include "IgesFiles.h"
#include "MessageResources.h"
#include "ServerClient.h"
#include "kqiges.h"
#include "BenchSupport.h"
#include "testkit.h"

int wmain(int argc, wchar_t** argv) {
  int largestMiB = argc > 1 ? _wtoi(argv[1]) : 4;
  int rounds = argc > 2 ? _wtoi(argv[2]) : morphalink_test::kDefaultRounds;
  if (largestMiB < 1) largestMiB = 1;
  if (rounds < 1) rounds = 1;
  // The numbered texts are loaded as the server loads them.
  if (!GetMessageModule()) AttachMessageResources(GetModuleHandleW(L"wexley.dll"));
  qztest::ScratchDir dir(L"igesbench");

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  morphalink_test::RunServerSwitch(L"/RegServer");
  IUnknown* iges3d = nullptr;
  HRESULT created = morphalink_test::CreateServerObject(CLSID_Iges3D, IID_IUnknown, reinterpret_cast<void**>(&iges3d));
  if (FAILED(created)) std::printf("Iges3D could not be created (0x%08lX)\n", (unsigned long)created);

  morphalink_test::ImportBench bench{TranslatorKind::Iges, &IID_IIges3D, iges3d, dir / L"many.igs",
                                     dir / L"options.ini", dir / L"many.xmt", nullptr, nullptr};
  bench.read = [&](int* count, QK_PART_t** parts) { return KqIgesApi().Read(SPAIFile(bench.foreign.c_str()), count, parts); };
  bench.readSucceeded = [](int code) { return code == 0 || code == KQIGES_RESULT_warning; };
  // Every root admitted: one part per solid, free surface, curve and point.
  qztest::WriteFileBytes(bench.options, "[Import Options 3D]\nImport Free Curves=On\nImport Free Surfaces=On\n");
  auto row = [&](int entities, int rowRounds, bool fixedCost) {
    std::string text = flowtest::IgesModelOfSize(entities);
    qztest::WriteFileBytes(bench.foreign, text);
    morphalink_test::ImportRow(bench, entities, double(text.size()) / 1024.0, rowRounds, fixedCost);
  };
  // Entities per MiB, from a model of 7,000.
  int oneMiB = int(7000.0 * 1048576.0 / double(flowtest::IgesModelOfSize(7000).size())) + 1;
  morphalink_test::PrintImportHead("IGES import", "entities", rounds, 5 * rounds);
  row(14, 5 * rounds, true);
  for (int entities = oneMiB; entities <= oneMiB * largestMiB; entities *= 2) row(entities, rounds, false);
  if (iges3d) iges3d->Release();
  CoUninitialize();
  return 0;
}
