// Per-user registry debug values (DWORDs under the product's DEBUG key), read
// through the query-mode caches, and the two diagnostic commands.
#pragma once
#include <windows.h>

// Query modes ("DEBUG_REGISTRY_QUERY_MODE"); any other value acts as mode 1.
enum DebugRegistryQueryMode {
  JDRQ_MODE_GUT_LEGACY = 1,
  JDRQ_MODE_GUT_LCMAP_LCINPUT = 2,
  JDRQ_MODE_STL_LEGACY = 3,
  JDRQ_MODE_STL_LCMAP_MCLCMAP = 4,
  JDRQ_MODE_STL_LCMAP_MCLCMAP_MRU = 5,
  JDRQ_MODE_STL_TIMAP = 6,
};

const int kDebugKeyPathUnits = 1024;

// Reads the DWORD valueName under DEBUG (and subkey, when given and not
// empty). Missing (or not a 4-byte REG_DWORD): returns value, and with create
// stores it. With write: stores value and returns it. A key path too long for
// kDebugKeyPathUnits counts as a missing key (nothing is created). Queries
// are cached only when useCache is set, caching is on and a name is given.
extern "C" DWORD JCheckRegDebugEntryDWORD(const wchar_t* valueName, DWORD value, const wchar_t* subkey, int create,
                                          int write, bool useCache);

// As above through the handler of the current mode; returns the status (0:
// read or stored; 1: the value argument stands in for a missing key or value).
int QueryDebugRegistryDword(const wchar_t* valueName, DWORD value, DWORD* result, const wchar_t* subkey,
                            int create, int write, bool useCache);

// The uncached access under root\keyPath; status as QueryDebugRegistryDword.
int ReadWriteRegistryDword(const wchar_t* valueName, DWORD value, const wchar_t* keyPath, DWORD* result,
                           int create, int write, HKEY root);

// DEBUG key, then "\" and subkey when given and not empty. A path that does
// not fit the buffer of kDebugKeyPathUnits leaves it empty and returns null.
wchar_t* BuildDebugKeyPath(wchar_t* buffer, const wchar_t* subkey);

// Copies source with its terminator, A-Z turned into a-z; returns the units
// copied without the terminator. Either pointer null: 0, nothing written.
int LowerCaseAsciiCopy(wchar_t* destination, const wchar_t* source);

// 0 for a null pointer or one that cannot be read (or, with checkWrite,
// written) for byteCount bytes; else 1.
int IsAccessiblePointer(const void* pointer, unsigned byteCount, int checkWrite);

// The query mode in force (0 until start-up has read it).
int GetRegistryQueryMode();

// Start-up and exit of the registry-query statics: the caches, then the mode
// read from "DEBUG_REGISTRY_QUERY_MODE" (default 6).
void StartRegistryQueryCaches();
void ReadRegistryQueryMode();
void EndRegistryQueryCaches();

// Diagnostic commands; their output goes to the debugger output.
extern "C" int JSelectDebugRegistryQueryMode(int mode);
extern "C" void JProcessDebugRegistryQueryCommand(int command, int limit);
