/*
 * Reads, and on request writes, REG_DWORD values under the product's debug key in
 * HKEY_CURRENT_USER. g_registryQueryMode chooses one of six caching strategies. Each strategy
 * reaches the registry through ReadThrough and AccessRegistryDword. QueryMode1 and QueryMode2
 * cache by subkey and name, QueryMode3 by exact name, QueryMode4And5 by lower-cased name with an
 * optional record of the last query, and QueryMode6 through TiMap's last-key shortcut. Caching
 * applies only when the call asks for it and SetRegistryQueryCacheEnabled has turned it on.
 * JCheckRegDebugEntryDWORD falls back to a direct read if a cache allocation throws.
 */
#include "DebugRegistry.h"

#include <cwchar>
#include <cwctype>
#include <new>

#include "ProductRegistry.h"
#include "RegistryQueryCaches.h"
#include "RegistryWords.h"

namespace {

// Constant-initialised: an image without the start-up sequence makes its
// caches on first use and keeps mode 0 (handled as mode 1).
int g_registryQueryMode = 0;
// While false, every mode reads the registry on each call.
bool g_registryQueryCacheEnabled = false;
RegistryQueryCaches* g_caches = nullptr;
RegistryQueryRecordData* g_record = nullptr;
INIT_ONCE g_recordOnce = INIT_ONCE_STATIC_INIT;
// Made on the first cached query of their mode; kept to the end of the process.
GutLegacyMap* g_gutLegacyCache = nullptr;
GutLowerCaseMap* g_gutLowerCaseCache = nullptr;

const wchar_t kRegDwordClass[] = L"REG_DWORD";

// One call's arguments together with its built key path.
struct Query {
  const wchar_t* name;
  DWORD value;
  DWORD* result;
  const wchar_t* subkey;  // never null: "" for none
  int create;
  int write;
  bool useCache;
  const wchar_t* keyPath;  // null when the path did not fit
};

bool IsCached(const Query& q) { return q.useCache && g_registryQueryCacheEnabled && q.name != nullptr; }

// With no key path the default is the answer with status 1, as AccessRegistryDword gives for a key
// it cannot open.
int ReadThrough(const Query& q, DWORD* result, int create, int write) {
  if (!q.keyPath) {
    *result = q.value;
    return 1;
  }
  return ReadWriteRegistryDword(q.name, q.value, q.keyPath, result, create, write, HKEY_CURRENT_USER);
}

int ReadThrough(const Query& q) { return ReadThrough(q, q.result, q.create, q.write); }

// An outer map by subkey and an inner map by name. A cached entry answers with status 0 unless the
// call writes a different value; writing the cached value skips the registry. A new entry starts
// at the default and, after the registry access, holds the written or read value.
template <typename Map>
int QueryGutCache(Map*& cache, const Query& q, const GUserText& subkey, const GUserText& name) {
  if (!IsCached(q)) return ReadThrough(q);
  // A failed allocation falls back to uncached reads instead of throwing.
  if (!cache) cache = new (std::nothrow) Map();
  if (!cache) return ReadThrough(q);
  auto& inner = (*cache)[subkey];
  auto found = inner.find(name);
  bool existed = found != inner.end();
  if (!existed) found = inner.emplace(name, q.value).first;
  if (existed && (!q.write || found->second == q.value)) {
    *q.result = found->second;
    return 0;
  }
  int status = ReadThrough(q);
  found->second = q.write ? q.value : *q.result;
  return status;
}

int QueryMode1(const Query& q) {
  return QueryGutCache(g_gutLegacyCache, q, GUserText(q.subkey), GUserText(q.name ? q.name : L""));
}

int QueryMode2(const Query& q) {
  GUserText subkey(q.subkey);
  GUserText name(q.name ? q.name : L"");
  // Both parts are lower-cased so queries that differ only in case share an entry.
  subkey.MakeLower();
  name.MakeLower();
  return QueryGutCache(g_gutLowerCaseCache, q, subkey, name);
}

// Keyed by the exact name, case included. The registry is used on an entry's first query and on
// every write, and each query counts a hit.
int QueryMode3(const Query& q) {
  if (!IsCached(q)) return ReadThrough(q);
  auto& cidw = TheRegistryQueryCaches().cidw;
  auto found = cidw.find(q.name);
  if (found == cidw.end()) found = cidw.emplace(q.name, DebugDwordEntry()).first;
  DebugDwordEntry& entry = found->second;
  int status = 0;
  if (entry.hits == 0 || q.write) {
    entry.value = q.value;
    if (entry.hits == 0) entry.name = q.name;
    status = ReadThrough(q, &entry.value, q.create, q.write);
  }
  *q.result = entry.value;
  ++entry.hits;
  return status;
}

// Status E_FAIL keeps the record from matching any query until a cached read fills it in.
void Record(RegistryQueryRecordData& record, const Query& q) {
  record.name = q.name ? q.name : L"";
  record.value = q.value;
  record.subkey = q.subkey;
  record.create = q.create;
  record.write = q.write;
  record.useCache = q.useCache;
  record.result = q.value;
  record.status = E_FAIL;
  record.entry = nullptr;
}

// With mostRecentlyUsed, a read that repeats every argument of the recorded query gets its stored
// answer and status, and counts a hit on its entry.
int QueryMode4And5(const Query& q, bool mostRecentlyUsed) {
  RegistryQueryRecordData* record = nullptr;
  if (mostRecentlyUsed) {
    record = &TheRegistryQueryRecord();
    if (IsCached(q) && !q.write && record->status >= 0 && record->name == q.name && record->value == q.value &&
        record->subkey == q.subkey && record->create == q.create && record->write == q.write &&
        record->useCache == q.useCache) {
      if (record->entry) ++record->entry->hits;
      *q.result = record->result;
      return record->status;
    }
    Record(*record, q);
  }
  if (!IsCached(q) || q.write) return ReadThrough(q);

  RegistryQueryCaches& caches = TheRegistryQueryCaches();
  // Each name is lowered once; later calls reuse its stored form.
  std::wstring& form = caches.mixedToLowerNameMap[q.name];
  if (form.empty()) {
    // A name too long for the copy buffer is answered without caching.
    if (wcslen(q.name) >= static_cast<size_t>(kDebugKeyPathUnits)) return ReadThrough(q);
    wchar_t lower[kDebugKeyPathUnits];
    // Only ASCII letters are lowered; an empty name leaves form empty and uses the empty key.
    if (LowerCaseAsciiCopy(lower, q.name) > 0) form = lower;
  }
  auto found = caches.lcdw.find(form);
  if (found == caches.lcdw.end()) found = caches.lcdw.emplace(form, DebugDwordEntry()).first;
  DebugDwordEntry& entry = found->second;
  int status = 0;
  // The registry is read only on an entry's first use, never writing, since writes returned
  // earlier.
  if (entry.hits == 0) {
    entry.name = q.name;
    entry.value = q.value;
    status = ReadThrough(q, &entry.value, q.create, 0);
  }
  // The record now matches this query, so an identical next read is answered from it.
  if (record) {
    Record(*record, q);
    record->status = status;
    record->result = entry.value;
    record->entry = &entry;
  }
  *q.result = entry.value;
  ++entry.hits;
  return status;
}

// The same name as the last query reuses lastEntry without finding the lowered form again.
int QueryMode6(const Query& q) {
  if (!IsCached(q) || q.write) return ReadThrough(q);
  TiMap& map = TheRegistryQueryCaches().timdw;
  DebugDwordEntry* entry;
  if (map.lastValid && map.lastEntry && map.lastKey == q.name) {
    entry = map.lastEntry;
  } else {
    // towlower folds non-ASCII letters too, unlike the ASCII-only lowering in QueryMode4And5.
    const std::wstring& form = map.LowerCaseKey(q.name);
    auto found = map.entries.find(form);
    if (found == map.entries.end()) found = map.entries.emplace(form, DebugDwordEntry()).first;
    entry = &found->second;
    map.lastEntry = entry;
    map.lastValid = true;
    map.lastKey = q.name;
  }
  int status = 0;
  if (entry->hits == 0) {
    entry->name = q.name;
    entry->value = q.value;
    status = ReadThrough(q, &entry->value, q.create, 0);
  }
  *q.result = entry->value;
  ++entry->hits;
  return status;
}

// Returning FALSE makes the once-object fail, so TheRegistryQueryRecord throws.
BOOL CALLBACK MakeRecord(PINIT_ONCE, PVOID, PVOID*) {
  g_record = new (std::nothrow) RegistryQueryRecordData();
  return g_record != nullptr;
}

}  // namespace

// The name map starts with kInitialBuckets buckets and a maximum load factor of 1.
TiMap::TiMap() : lowerCaseNames(kInitialBuckets) { lowerCaseNames.max_load_factor(1.0f); }

// Remembers each name's lower-cased form. The reference stays valid while its element exists,
// since unordered_map keeps element addresses across rehashing.
const std::wstring& TiMap::LowerCaseKey(const std::wstring& name) {
  std::wstring& form = lowerCaseNames[name];
  if (form.empty()) {
    form = name;
    for (wchar_t& c : form) c = static_cast<wchar_t>(towlower(c));
  }
  return form;
}

// The shortcut is reset because lastEntry points into entries. The name map is swapped with a
// fresh one to give back its buckets.
void TiMap::Purge() {
  lastValid = false;
  lastEntry = nullptr;
  lastKey.clear();
  std::unordered_map<std::wstring, std::wstring> fresh(kInitialBuckets);
  fresh.max_load_factor(1.0f);
  lowerCaseNames.swap(fresh);
  entries.clear();
}

RegistryQueryCaches& TheRegistryQueryCaches() {
  // Made on first use with a throwing new; JCheckRegDebugEntryDWORD catches the bad_alloc.
  if (!g_caches) g_caches = new RegistryQueryCaches();
  return *g_caches;
}

RegistryQueryRecordData& TheRegistryQueryRecord() {
  if (!InitOnceExecuteOnce(&g_recordOnce, MakeRecord, nullptr, nullptr) || !g_record) throw std::bad_alloc();
  return *g_record;
}

void ForgetRecordedEntry() {
  if (g_record) g_record->entry = nullptr;
}

void SetRegistryQueryMode(int mode) { g_registryQueryMode = mode; }
int GetRegistryQueryMode() { return g_registryQueryMode; }
void SetRegistryQueryCacheEnabled(bool enabled) { g_registryQueryCacheEnabled = enabled; }

void StartRegistryQueryCaches() { TheRegistryQueryCaches(); }

// Reads the mode through the query path itself, with 6 as the default and no caching.
void ReadRegistryQueryMode() {
  g_registryQueryMode =
      static_cast<int>(JCheckRegDebugEntryDWORD(L"DEBUG_REGISTRY_QUERY_MODE", 6, nullptr, 0, 0, false));
}

// Resetting the once-object lets a later TheRegistryQueryRecord make a new record.
void EndRegistryQueryCaches() {
  if (g_record) {
    delete g_record;
    g_record = nullptr;
    InitOnceInitialize(&g_recordOnce);
  }
  delete g_caches;
  g_caches = nullptr;
}

// create opens or creates the key with write access; otherwise the key is opened for reading, or
// for writing when write is set. A key that cannot be opened gives the default with status 1. An
// existing value is returned, or overwritten when writing. A missing one is stored only when
// create is set; otherwise the default comes back with status 1. writeResult gets the store's
// result.
int AccessRegistryDword(const wchar_t* valueName, DWORD value, const wchar_t* keyPath, DWORD* result, int create,
                        int write, HKEY root, LONG* writeResult) {
  if (writeResult) *writeResult = ERROR_SUCCESS;
  const REGSAM writeAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
  HKEY key = nullptr;
  LONG opened;
  if (create) {
    opened = RegCreateKeyExW(root, keyPath, 0, const_cast<wchar_t*>(kRegDwordClass), 0, writeAccess, nullptr, &key,
                             nullptr);
  } else {
    opened = RegOpenKeyExW(root, keyPath, 0, write ? writeAccess : KEY_READ, &key);
  }
  if (opened != ERROR_SUCCESS || !key) {
    *result = value;
    return 1;
  }
  auto store = [&]() {
    LONG stored = RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    if (writeResult) *writeResult = stored;
  };
  DWORD stored = 0;
  DWORD type = 0;
  DWORD size = sizeof(stored);
  LONG queried = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
  int status;
  // Only a REG_DWORD of exactly four bytes counts as present.
  if (queried == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(stored)) {
    if (write) {
      store();
      *result = value;
    } else {
      *result = stored;
    }
    status = 0;
  } else if (create) {
    store();
    *result = value;
    status = 0;
  } else {
    *result = value;
    status = 1;
  }
  RegCloseKey(key);
  return status;
}

int ReadWriteRegistryDword(const wchar_t* valueName, DWORD value, const wchar_t* keyPath, DWORD* result,
                           int create, int write, HKEY root) {
  return AccessRegistryDword(valueName, value, keyPath, result, create, write, root, nullptr);
}

// Counts one unit for the separator: a 30-unit base with a 10-unit subkey totals 41 and is refused
// if 41 reaches kDebugKeyPathUnits. A refusal empties the buffer and returns null, so queries
// answer with the default.
wchar_t* BuildDebugKeyPath(wchar_t* buffer, const wchar_t* subkey) {
  const wchar_t* debugKey = GetProductDebugKey();
  size_t base = wcslen(debugKey);
  bool withSubkey = subkey && *subkey;
  size_t total = base + (withSubkey ? 1 + wcslen(subkey) : 0);
  if (total >= static_cast<size_t>(kDebugKeyPathUnits)) {
    buffer[0] = 0;
    return nullptr;
  }
  wmemcpy(buffer, debugKey, base);
  buffer[base] = 0;
  if (withSubkey) {
    wcscat(buffer, kRegistryWords[kWordSeparator]);
    wcscat(buffer, subkey);
  }
  return buffer;
}

// Returns the copied length; destination must hold the source and its terminator.
int LowerCaseAsciiCopy(wchar_t* destination, const wchar_t* source) {
  if (!destination || !source) return 0;
  int n = 0;
  for (; source[n]; ++n) {
    wchar_t c = source[n];
    destination[n] = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
  }
  destination[n] = 0;
  return n;
}

// Null counts as inaccessible; the write check runs only when asked.
int IsAccessiblePointer(const void* pointer, unsigned byteCount, int checkWrite) {
  if (!pointer || IsBadReadPtr(pointer, byteCount)) return 0;
  if (checkWrite && IsBadWritePtr(const_cast<void*>(pointer), byteCount)) return 0;
  return 1;
}

int QueryDebugRegistryDword(const wchar_t* valueName, DWORD value, DWORD* result, const wchar_t* subkey,
                            int create, int write, bool useCache) {
  wchar_t path[kDebugKeyPathUnits];
  // A null subkey becomes "", and the key path is null when too long.
  Query q = {valueName, value, result, subkey ? subkey : L"", create, write, useCache, BuildDebugKeyPath(path, subkey)};
  switch (g_registryQueryMode) {
    case JDRQ_MODE_GUT_LCMAP_LCINPUT: return QueryMode2(q);
    case JDRQ_MODE_STL_LEGACY: return QueryMode3(q);
    case JDRQ_MODE_STL_LCMAP_MCLCMAP: return QueryMode4And5(q, false);
    case JDRQ_MODE_STL_LCMAP_MCLCMAP_MRU: return QueryMode4And5(q, true);
    case JDRQ_MODE_STL_TIMAP: return QueryMode6(q);
    // Any mode without its own case, including the initial 0, uses QueryMode1.
    default: return QueryMode1(q);
  }
}

// Returns the resolved value and drops the status.
extern "C" DWORD JCheckRegDebugEntryDWORD(const wchar_t* valueName, DWORD value, const wchar_t* subkey, int create,
                                          int write, bool useCache) {
  DWORD result = 0;
  try {
    QueryDebugRegistryDword(valueName, value, &result, subkey, create, write, useCache);
  } catch (...) {
    // No memory for a cache: answer from the registry.
    wchar_t path[kDebugKeyPathUnits];
    const wchar_t* keyPath = BuildDebugKeyPath(path, subkey);
    result = value;
    if (keyPath) ReadWriteRegistryDword(valueName, value, keyPath, &result, create, write, HKEY_CURRENT_USER);
  }
  return result;
}
