// The diagnostic commands over the registry-query caches. Every line goes to
// the debugger output, one call per line.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <new>
#include <string>

#include "DebugRegistry.h"
#include "RegistryQueryCaches.h"

namespace {

const char* const kHelpLines[] = {
    "DRQM/JDebugRegistryQueryMode [Mode]\r\n",
    "    1 - legacy (pre-RV11) query mode.\r\n",
    "    2 - pre-lowercase modification query mode.\r\n",
    "    3 - case insensitive comparitor query mode.\r\n",
    "    4 - mixedcase to lowercase map query mode.\r\n",
    "    5 - mixedcase to lowercase map query mode with mru lookup.\r\n",
    "DRQC/JProcessDebugRegistryQueryCommand [Command] [Limit]\r\n",
    "   -1 - this help message.\r\n",
    "    0 - report current setting.\r\n",
    "    1 - reset cacje hit counters.\r\n",
    "    2 - purge all cache entries.\r\n",
    "    3 - run profiling against all cache types for existing entries [TBD].\r\n",
};

struct ModeLine {
  int mode;
  const char* line;
};
const ModeLine kModeLines[] = {
    {1, "JDebugRegistryQueryMode = JDRQ_MODE_GUT_LEGACY(1) - legacy (pre-RV11) query mode.\r\n"},
    {2, "JDebugRegistryQueryMode = JDRQ_MODE_GUT_LCMAP_LCINPUT(2) - pre-lowercase modification query mode.\r\n"},
    {3, "JDebugRegistryQueryMode = JDRQ_MODE_STL_LEGACY(3) - case insensitive comparitor query mode.\r\n"},
    {4, "JDebugRegistryQueryMode = JDRQ_MODE_STL_LCMAP_MCLCMAP(4) - mixedcase to lowercase map query mode.\r\n"},
    {5, "JDebugRegistryQueryMode = JDRQ_MODE_STL_LCMAP_MCLCMAP_MRU(5) - mixedcase to lowercase map query mode with "
        "mru lookup.\r\n"},
    {6, "JDebugRegistryQueryMode = JDRQ_MODE_STL_TIMAP(6) - template utility case insensitive map.\r\n"},
};
const char kUnknownModeLine[] = "JDebugRegistryQueryMode = unknown query mode!\r\n";

enum Command { kHelp = -1, kReport = 0, kResetCounters = 1, kPurge = 2, kProfile = 3 };

// A failed conversion of a number to text ends the command.
struct ConversionFailure {
  HRESULT hr;
};

std::wstring NumberText(VARIANT& number) {
  VARIANT text;
  VariantInit(&text);
  HRESULT hr = VariantChangeType(&text, &number, 0, VT_BSTR);
  if (FAILED(hr)) throw ConversionFailure{hr};
  std::wstring out(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
  VariantClear(&text);
  return out;
}

std::wstring HitsText(uint64_t hits) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_UI8;
  V_UI8(&v) = hits;
  return NumberText(v);
}

std::wstring CountText(int32_t count) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = count;
  return NumberText(v);
}

void PrintModeLine() {
  int mode = GetRegistryQueryMode();
  for (const ModeLine& m : kModeLines) {
    if (m.mode == mode) {
      OutputDebugStringA(m.line);
      return;
    }
  }
  OutputDebugStringA(kUnknownModeLine);
}

template <typename Entries>
void ListFrequent(const Entries& entries, int32_t limit) {
  for (const auto& item : entries) {
    const auto& entry = item.second;
    if (limit < static_cast<int32_t>(static_cast<uint32_t>(entry.hits))) {
      std::wstring line = L"    " + entry.name + L" - high frequency query indicator (" + HitsText(entry.hits) +
                          L")!\r\n";
      OutputDebugStringW(line.c_str());
    }
  }
}

template <typename Entries>
void ResetHits(Entries& entries) {
  for (auto& item : entries) item.second.hits = 0;
}

void PrintRemoved(const wchar_t* prefix, size_t count) {
  std::wstring line = prefix + CountText(static_cast<int32_t>(count)) + L" entries.\r\n";
  OutputDebugStringW(line.c_str());
}

template <typename Entries>
void PurgeMap(Entries& entries, const wchar_t* prefix) {
  size_t count = entries.size();
  if (count == 0) return;
  entries.clear();
  PrintRemoved(prefix, count);
}

void PurgeTiMap(TiMap& map, const wchar_t* prefix) {
  size_t count = map.entries.size();
  if (count == 0) return;
  map.Purge();
  PrintRemoved(prefix, count);
}

void Report(int limit) {
  PrintModeLine();
  if (limit <= 0) return;
  RegistryQueryCaches& c = TheRegistryQueryCaches();
  ListFrequent(c.lcdw, limit);
  ListFrequent(c.lcst, limit);
  ListFrequent(c.cidw, limit);
  ListFrequent(c.cist, limit);
  ListFrequent(c.timdw.entries, limit);
  ListFrequent(c.timst.entries, limit);
}

void ResetCounters() {
  OutputDebugStringA("Resetting reqistry query counters ...\r\n");
  RegistryQueryCaches& c = TheRegistryQueryCaches();
  ResetHits(c.lcdw);
  ResetHits(c.lcst);
  ResetHits(c.cidw);
  ResetHits(c.cist);
  ResetHits(c.timdw.entries);
  ResetHits(c.timst.entries);
}

void Purge() {
  OutputDebugStringA("Purging reqistry query caches ...\r\n");
  RegistryQueryCaches& c = TheRegistryQueryCaches();
  PurgeMap(c.lcdw, L"    lcdw : removed ");
  PurgeMap(c.lcst, L"    lcst : removed ");
  PurgeMap(c.cidw, L"    cidw : removed ");
  PurgeMap(c.cist, L"    cist : removed ");
  PurgeTiMap(c.timdw, L"    timdw : removed ");
  PurgeTiMap(c.timst, L"    timst : removed ");
  ForgetRecordedEntry();
}

void PrintFailure(const char* function, HRESULT hr) {
  char line[128];
  snprintf(line, sizeof(line), "%s failed: 0x%08lX\r\n", function, static_cast<unsigned long>(hr));
  OutputDebugStringA(line);
}

}  // namespace

extern "C" void JProcessDebugRegistryQueryCommand(int command, int limit) {
  if (command > kProfile) {
    limit = command;
    command = kReport;
  }
  try {
    switch (command) {
      case kHelp:
        for (const char* line : kHelpLines) OutputDebugStringA(line);
        break;
      case kReport: Report(limit); break;
      case kResetCounters: ResetCounters(); break;
      case kPurge: Purge(); break;
      default: break;  // profiling is not written; below -1 nothing
    }
  } catch (const ConversionFailure& failure) {
    PrintFailure("JProcessDebugRegistryQueryCommand", failure.hr);
  } catch (const std::bad_alloc&) {
    PrintFailure("JProcessDebugRegistryQueryCommand", E_OUTOFMEMORY);
  } catch (...) {
    PrintFailure("JProcessDebugRegistryQueryCommand", E_UNEXPECTED);
  }
}

extern "C" int JSelectDebugRegistryQueryMode(int mode) {
  if (mode >= JDRQ_MODE_GUT_LEGACY && mode <= JDRQ_MODE_STL_LCMAP_MCLCMAP_MRU) SetRegistryQueryMode(mode);
  JProcessDebugRegistryQueryCommand(kReport, 0);
  return GetRegistryQueryMode();
}
