/*
 * Caches in-process server libraries as tagINFOINPROCPATH entries keyed by name, beside a table of
 * class-object entries keyed by CLSID, and records drive letters by drive type. StartLoadCache
 * creates both tables. GetCachedLibrary finds or adds an entry, then BindLibraryEntry loads the
 * module and looks up its exports on first need. ReleaseLoadCache tears the tables down and keeps
 * libraries in use unless forced. Both tables hold references, so this code allocates and frees
 * the entries. LoadLibraryWithFallbacks is the common load path: a plain load, a load with the
 * altered search path, then a retry under the cache's base folder for bare names.
 */
#include "LibraryLoader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "DebugRegistry.h"
#include "ErrorTrace.h"
#include "LoadCache.h"

namespace {

// Constant-initialised: usable before and after the start-up sequence.
LoadCacheState g_loadCache = {};
DriveTypeMasks g_driveTypes = {};

// Source and method names passed to QzTraceError by SetInProcServer.
const char kCacheSourceFile[] = "utils\\src\\wexley\\dev\\jcache";
const char kSetInProcServerName[] = "tagINFOINPROCPATH::SetInProcServer";

// Entries of both tables are allocated alike.
const size_t kEntryBytes =
    sizeof(tagINFOINPROCPATH) > sizeof(ClassObjectEntry) ? sizeof(tagINFOINPROCPATH) : sizeof(ClassObjectEntry);

// Reduces by the library bucket count first, then by the table's count; a null name hashes as
// empty.
uint32_t HashLibraryEntry(const void* key, uint32_t bucketCount) {
  const char* name = static_cast<const tagINFOINPROCPATH*>(key)->name;
  return HashStringKey(name ? name : "", kLibraryTableBuckets) % bucketCount;
}

// Compares byte by byte, so case matters; GetCachedLibrary's upperCase option makes names that
// differ only in case share a key.
int32_t CompareLibraryEntries(const void* left, const void* right) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(static_cast<const tagINFOINPROCPATH*>(left)->name);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(static_cast<const tagINFOINPROCPATH*>(right)->name);
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

// Only Data1 picks the bucket; the full CLSID decides equality.
uint32_t HashClassObjectEntry(const void* key, uint32_t bucketCount) {
  return static_cast<uint32_t>(static_cast<const ClassObjectEntry*>(key)->classId.Data1) % bucketCount;
}

// Returns only 0 or 1; the table tests only for 0.
int32_t CompareClassObjectEntries(const void* left, const void* right) {
  return memcmp(&static_cast<const ClassObjectEntry*>(left)->classId,
                &static_cast<const ClassObjectEntry*>(right)->classId, sizeof(CLSID)) == 0
             ? 0
             : 1;
}

// No duplicate check is made, so callers look up before adding. Reference tables get no slot
// block, so the element size is not used for storage.
ChainedHashTable* CreateCacheTable(int buckets, HashKeyFunction hash, CompareKeyFunction compare) {
  return HashTableCreate(buckets, hash, compare, 0, static_cast<int16_t>(kEntryBytes),
                         HT_STORE_REFERENCES | HT_NO_DUPLICATE_CHECK);
}

// Frees the name only if the entry copied it and unloads any loaded module. The table node is not
// touched; callers remove it or destroy the table.
void DestroyLibraryEntry(tagINFOINPROCPATH* entry) {
  entry->unloadNow = nullptr;
  entry->getClassObject = nullptr;
  if (entry->ownsName) free(entry->name);
  entry->name = nullptr;
  if (entry->module) FreeLibrary(entry->module);
  entry->module = nullptr;
  free(entry);
}

// The class object is released only if its first 8 bytes are readable, with LockServer(FALSE)
// before Release.
void DestroyClassObjectEntry(ClassObjectEntry* entry) {
  free(entry->ownedBuffer);
  entry->ownedBuffer = nullptr;
  if (IsAccessiblePointer(entry->classObject, 8, 0)) {
    entry->classObject->LockServer(FALSE);
    entry->classObject->Release();
  }
  entry->classObject = nullptr;
  free(entry);
}

// The second attempt loads an absolute path's dependencies from that DLL's own folder.
HMODULE TryLoad(const wchar_t* path) {
  HMODULE module = LoadLibraryW(path);
  if (!module) module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return module;
}

// The narrow (ANSI code page) form of a wide file name; false when the code
// page cannot represent it exactly.
bool ToAnsiName(const wchar_t* wide, std::string* narrow) {
  BOOL usedDefault = FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &usedDefault);
  // WC_NO_BEST_FIT_CHARS with usedDefault rejects names that would need substitute characters.
  if (bytes <= 0 || usedDefault) return false;
  narrow->assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &(*narrow)[0], bytes, nullptr, &usedDefault);
  // bytes includes the terminator, which the string length leaves out.
  narrow->resize(static_cast<size_t>(bytes) - 1);
  return !usedDefault;
}

// A failed conversion gives an empty string, which the caller still tries to load.
std::wstring ToWideName(const char* narrow) {
  int units = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow, -1, &wide[0], units);
  wide.resize(static_cast<size_t>(units) - 1);
  return wide;
}

}  // namespace

LoadCacheState& TheLoadCache() { return g_loadCache; }
DriveTypeMasks& TheDriveTypeMasks() { return g_driveTypes; }

void StartLoadCache() {
  // Only missing tables are made, so a repeated call keeps existing entries.
  g_loadCache.busy = 0;
  if (!g_loadCache.classObjects) {
    g_loadCache.classObjects =
        CreateCacheTable(kClassObjectTableBuckets, HashClassObjectEntry, CompareClassObjectEntries);
  }
  if (!g_loadCache.libraries) {
    g_loadCache.libraries = CreateCacheTable(kLibraryTableBuckets, HashLibraryEntry, CompareLibraryEntries);
  }
}

// Builds one bit mask per drive type: if GetDriveTypeW returns 3 for "c:\", bit 2 of masks[3] is
// set. Types at or above kDriveTypeCount are dropped.
void RecordDriveTypes() {
  for (DWORD& mask : g_driveTypes.masks) mask = 0;
  g_driveTypes.logicalDrives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (!(g_driveTypes.logicalDrives & (1u << letter))) continue;
    wchar_t root[] = {static_cast<wchar_t>(L'a' + letter), L':', L'\\', 0};
    UINT type = GetDriveTypeW(root) % 8;
    if (type < static_cast<UINT>(kDriveTypeCount)) g_driveTypes.masks[type] |= 1u << letter;
  }
}

// Class objects are always released. Libraries are all unloaded when force is set; otherwise only
// entries not marked inUse go, and the table stays. busy is 1 during the teardown.
void ReleaseLoadCache(int force) {
  g_loadCache.busy = 1;
  if (ChainedHashTable* table = g_loadCache.classObjects) {
    // Ends any earlier walk so HashTableNext starts at the first bucket.
    HashTableEndIteration(table);
    while (void* entry = HashTableNext(table)) DestroyClassObjectEntry(static_cast<ClassObjectEntry*>(entry));
    HashTableDestroy(table);
    g_loadCache.classObjects = nullptr;
  }
  if (ChainedHashTable* table = g_loadCache.libraries) {
    HashTableEndIteration(table);
    if (force) {
      while (void* entry = HashTableNext(table)) DestroyLibraryEntry(static_cast<tagINFOINPROCPATH*>(entry));
      HashTableDestroy(table);
      g_loadCache.libraries = nullptr;
    } else {
      while (void* element = HashTableNext(table)) {
        tagINFOINPROCPATH* entry = static_cast<tagINFOINPROCPATH*>(element);
        if (entry->inUse) continue;
        // Removing first sets currentRemoved, so the next HashTableNext moves on to the successor;
        // the release inside it does nothing for this table.
        HashTableRemoveCurrent(table);
        DestroyLibraryEntry(entry);
      }
    }
  }
  g_loadCache.busy = 0;
}

// Only a bare name, one with no backslash, gets the base-folder retry, and only when allowed and
// the folder is set. The name is appended right after baseFolder with no separator added.
HMODULE LoadLibraryWithFallbacks(const wchar_t* fileName, int allowBaseFolder) {
  if (!fileName) return nullptr;
  if (HMODULE module = TryLoad(fileName)) return module;
  if (!allowBaseFolder || wcschr(fileName, L'\\') || g_loadCache.baseFolder[0] == 0) return nullptr;
  size_t folder = wcslen(g_loadCache.baseFolder);
  size_t name = wcslen(fileName);
  // The +1 is the terminator: a 250-unit folder and a 14-unit name need 265 units and are refused.
  if (folder + name + 1 > static_cast<size_t>(kJoinedPathUnits)) return nullptr;
  wchar_t joined[kJoinedPathUnits];
  wmemcpy(joined, g_loadCache.baseFolder, folder);
  wmemcpy(joined + folder, fileName, name + 1);
  return TryLoad(joined);
}

// Accepts a name only once and refuses an empty one; the copy belongs to the entry and is freed by
// DestroyLibraryEntry.
HRESULT tagINFOINPROCPATH::SetInProcServer(const char* fileName) {
  if (name) {
    QzTraceError(E_UNEXPECTED, kCacheSourceFile, 240, kSetInProcServerName);
    return E_UNEXPECTED;
  }
  if (!fileName || !*fileName) {
    QzTraceError(E_INVALIDARG, kCacheSourceFile, 243, kSetInProcServerName);
    return E_INVALIDARG;
  }
  size_t bytes = strlen(fileName) + 1;
  char* copy = static_cast<char*>(malloc(bytes));
  if (!copy) {
    QzTraceError(E_OUTOFMEMORY, kCacheSourceFile, 248, kSetInProcServerName);
    return E_OUTOFMEMORY;
  }
  memcpy(copy, fileName, bytes);
  name = copy;
  ownsName = 1;
  return S_OK;
}

// Returns E_UNEXPECTED before StartLoadCache; duplicates are not checked here.
HRESULT AddLibraryEntry(tagINFOINPROCPATH* entry) {
  if (!g_loadCache.libraries) return E_UNEXPECTED;
  return HashTableInsert(g_loadCache.libraries, entry, nullptr, 0) ? S_OK : E_FAIL;
}

tagINFOINPROCPATH* FindOrAddLibraryEntry(const char* key, int create) {
  if (!g_loadCache.libraries) return nullptr;
  // A zeroed entry works as the probe, because the key starts at offset 0 and the hash and compare
  // read only the name.
  tagINFOINPROCPATH probe = {};
  probe.name = const_cast<char*>(key);
  tagINFOINPROCPATH* entry = static_cast<tagINFOINPROCPATH*>(HashTableFind(g_loadCache.libraries, &probe));
  if (entry || !create) return entry;
  // Zeroed at the common entry size, so module and exports start null.
  entry = static_cast<tagINFOINPROCPATH*>(calloc(1, kEntryBytes));
  if (!entry) return nullptr;
  if (FAILED(entry->SetInProcServer(key)) || FAILED(AddLibraryEntry(entry))) {
    DestroyLibraryEntry(entry);
    return nullptr;
  }
  return entry;
}

HMODULE BindLibraryEntry(tagINFOINPROCPATH* entry, int markInUse, FARPROC* classObjectExport) {
  if (!entry) return nullptr;
  // Loads only on first bind; a failed load leaves module null and is retried on the next bind.
  if (!entry->module) entry->module = LoadLibraryWithFallbacks(ToWideName(entry->name).c_str(), 1);
  // Receives the cached DllGetClassObject address, or null when the module did not load or has no
  // such export.
  if (classObjectExport) {
    if (entry->module && !entry->getClassObject) {
      entry->getClassObject = GetProcAddress(entry->module, "DllGetClassObject");
    }
    *classObjectExport = entry->getClassObject;
  }
  if (markInUse) {
    entry->inUse = 1;
    if (entry->module && !entry->unloadNow) entry->unloadNow = GetProcAddress(entry->module, "DllCanUnloadNow");
  }
  return entry->module;
}

// With upperCase, names of kUpperCaseKeyBytes bytes or more are refused, and the loop copies the
// terminator too. entryOut is set whenever an entry exists, even if its module failed to load.
HMODULE GetCachedLibrary(const char* fileName, int markInUse, int upperCase, FARPROC* classObjectExport,
                         tagINFOINPROCPATH** entryOut) {
  if (!fileName) return nullptr;
  char upper[kUpperCaseKeyBytes];
  const char* key = fileName;
  if (upperCase) {
    size_t length = strlen(fileName);
    if (length >= sizeof(upper)) return nullptr;
    for (size_t i = 0; i <= length; ++i) {
      unsigned char c = static_cast<unsigned char>(fileName[i]);
      upper[i] = static_cast<char>(islower(c) ? toupper(c) : c);
    }
    key = upper;
  }
  tagINFOINPROCPATH* entry = FindOrAddLibraryEntry(key, 1);
  if (!entry) return nullptr;
  HMODULE module = BindLibraryEntry(entry, markInUse, classObjectExport);
  if (entryOut) *entryOut = entry;
  return module;
}

// With the cache, the name is first registered and loaded through its entry, which is not marked
// in use. It is then loaded again by the plain path, whose handle is returned and holds its own
// module reference.
HMODULE LoadServiceLibrary(const wchar_t* fileName, int useCache) {
  if (!fileName) return nullptr;
  if (!useCache) return LoadLibraryWithFallbacks(fileName, 1);
  std::string narrow;
  // A name the code page cannot hold has no cache key: plain search.
  if (!ToAnsiName(fileName, &narrow)) return LoadLibraryWithFallbacks(fileName, 1);
  if (!GetCachedLibrary(narrow.c_str(), 0, 1, nullptr, nullptr)) return nullptr;
  return LoadLibraryWithFallbacks(fileName, 1);
}

extern "C" BOOL JFreeLibrary(HMODULE module) { return FreeLibrary(module); }
