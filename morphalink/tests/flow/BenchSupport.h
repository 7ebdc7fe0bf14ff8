// What the conversion benchmarks share: a client object without
// IJTransMessage (the flow then sends nothing), and phases timed in turn
// inside each round so that a share is a ratio of two times of one round,
// never a difference of batches timed apart (on a loaded machine those
// drift apart by more than the share itself).
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "KernelExchange.h"
#include "ServerClient.h"
#include "TranslatorFlow.h"
#include "kqkernel.h"
#include "testkit.h"

namespace morphalink_test {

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

// Rounds of a run unless told: at 9, one run's median share of a 1 MiB file
// strayed past the 10% that runs of 11 and 41 rounds kept inside. A machine
// loaded by other work moves the medians more than rounds can steady them
// (the flow's many small platform calls wait longest): judge a share on a
// quiet machine.
constexpr int kDefaultRounds = 31;

struct Phase {
  const char* name;
  std::function<void()> run;
  std::vector<double> seconds;  // one per round
};

// Runs every phase once per round, the order turned by one each round so
// that no phase always runs first or after the same neighbour; one round
// before the timed ones warms the caches and loads what loads lazily.
inline void RunRounds(std::vector<Phase>& phases, int rounds) {
  for (Phase& p : phases) p.run();
  size_t n = phases.size();
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < n; ++k) {
      Phase& p = phases[(k + size_t(round)) % n];
      double t0 = qztest::Seconds();
      p.run();
      p.seconds.push_back(qztest::Seconds() - t0);
    }
}

struct Spread {
  double min = 0, median = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  s.min = values.front();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return s;
}

// The ratio of two phases' times round by round.
inline Spread RatioOf(const Phase& numerator, const Phase& denominator) {
  std::vector<double> ratios;
  for (size_t r = 0; r < numerator.seconds.size() && r < denominator.seconds.size(); ++r)
    if (denominator.seconds[r] > 0) ratios.push_back(numerator.seconds[r] / denominator.seconds[r]);
  return SpreadOf(ratios);
}

// The median of what one phase takes beyond another, round by round, in ms.
inline double MedianExcessMs(const Phase& phase, const Phase& base) {
  std::vector<double> excess;
  for (size_t r = 0; r < phase.seconds.size() && r < base.seconds.size(); ++r)
    excess.push_back((phase.seconds[r] - base.seconds[r]) * 1e3);
  return SpreadOf(excess).median;
}

inline Spread TimeMs(const Phase& phase) {
  Spread s = SpreadOf(phase.seconds);
  s.min *= 1e3;
  s.median *= 1e3;
  return s;
}

// "1.043/1.061": min/median.
inline std::string Shown(const Spread& s, const char* format = "%.3f") {
  char min[32], median[32];
  snprintf(min, sizeof min, format, s.min);
  snprintf(median, sizeof median, format, s.median);
  return std::string(min) + "/" + median;
}

// One import benchmark: the class, its server object (null: no server
// phases), the files, and the translator's own read (a result code; the
// parts it made are the caller's).
struct ImportBench {
  TranslatorKind kind;
  const IID* iid;
  IUnknown* server;
  std::wstring foreign, options, intermediate;
  std::function<int(int* count, QK_PART_t** parts)> read;
  std::function<bool(int code)> readSucceeded;
};

inline void PrintImportHead(const char* what, const char* sizeName, int rounds, int smallRounds) {
  std::printf("%s, %d rounds (the smallest file: %d), phases interleaved; times: median ms; shares: min/median of "
              "the rounds' ratios\n",
              what, rounds, smallRounds);
  std::printf("shares: transmit = read+transmit / read; flow = in process / read+transmit; server = server / in "
              "process;\n        messages = server with messages / server\n");
  std::printf("%8s %9s %9s %9s %10s %9s %9s  %13s %13s %13s %13s\n", sizeName, "file KiB", "read", "read+xmt",
              "in process", "server", "+messages", "transmit", "flow", "server", "messages");
}

// Times the phases of one file in rounds and prints its row; with fixedCost
// also what the conversion in this process takes beyond read and transmit.
inline void ImportRow(const ImportBench& bench, int size, double fileKiB, int rounds, bool fixedCost) {
  auto read = [&](bool transmit) {
    int count = 0;
    QK_PART_t* parts = nullptr;
    int code = bench.read(&count, &parts);
    if (!bench.readSucceeded(code)) std::printf("read gave 0x%X with %d parts\n", code, count);
    if (transmit) {
      QK_PART_transmit_o_t options = MakeTransmitOptions();
      int sent = QK_PART_transmit_u(count, parts, bench.intermediate.c_str(), &options);
      if (sent != 0) std::printf("transmit gave %d\n", sent);
    }
    if (count) QK_ENTITY_delete(count, parts);
    if (parts) QK_MEMORY_free(parts);
  };
  auto inProcess = [&] {
    Silent client;
    BSTR c = SysAllocString(bench.options.c_str()), f = SysAllocString(bench.foreign.c_str()),
         i = SysAllocString(bench.intermediate.c_str()), l = SysAllocString(L"bench.log");
    HRESULT hr = TranslatorImport(bench.kind, &client, 0, 0, c, f, i, l);
    SysFreeString(c);
    SysFreeString(f);
    SysFreeString(i);
    SysFreeString(l);
    if (FAILED(hr) && hr != E_NOINTERFACE) std::printf("in-process import: 0x%08lX\n", (unsigned long)hr);
  };
  auto throughServer = [&](bool messages) {
    RecordingSink sink(messages);
    ConversionArgs args;
    args.pTransUnk = &sink;
    args.config = bench.options.c_str();
    args.foreign = bench.foreign.c_str();
    args.intermediate = bench.intermediate.c_str();
    args.log = L"bench.log";
    HRESULT hr = EarlyImport(bench.server, *bench.iid, args);
    if (FAILED(hr) && hr != E_NOINTERFACE) std::printf("server import: 0x%08lX\n", (unsigned long)hr);
  };
  std::vector<Phase> phases = {
      {"read", [&] { read(false); }, {}},
      {"read+transmit", [&] { read(true); }, {}},
      {"in process", inProcess, {}},
  };
  if (bench.server) {
    phases.push_back({"server", [&] { throughServer(false); }, {}});
    phases.push_back({"+messages", [&] { throughServer(true); }, {}});
  }
  RunRounds(phases, rounds);
  std::printf("%8d %9.1f %9.3f %9.3f %10.3f", size, fileKiB, TimeMs(phases[0]).median, TimeMs(phases[1]).median,
              TimeMs(phases[2]).median);
  if (bench.server)
    std::printf(" %9.3f %9.3f", TimeMs(phases[3]).median, TimeMs(phases[4]).median);
  else
    std::printf(" %9s %9s", "-", "-");
  std::printf("  %13s %13s", Shown(RatioOf(phases[1], phases[0])).c_str(), Shown(RatioOf(phases[2], phases[1])).c_str());
  if (bench.server)
    std::printf(" %13s %13s", Shown(RatioOf(phases[3], phases[2])).c_str(), Shown(RatioOf(phases[4], phases[3])).c_str());
  std::printf("\n");
  if (fixedCost)
    std::printf("%8s the flow's fixed cost: median of in process - read+transmit, round by round: %.3f ms\n", "",
                MedianExcessMs(phases[2], phases[1]));
  DeleteFileW(bench.intermediate.c_str());
}

}  // namespace morphalink_test
