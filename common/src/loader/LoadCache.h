// The load cache behind LoadServiceLibrary, and the start-up state of the
// loader (cache tables, drive-type masks).
#pragma once
#include <windows.h>
#include <objbase.h>

#include "ChainedHashTable.h"

const int kLibraryTableBuckets = 503;
const int kClassObjectTableBuckets = 1013;
const int kUpperCaseKeyBytes = 1024;
const int kJoinedPathUnits = 264;
const int kDriveTypeCount = 7;

// Library-table entry; the table stores references to entries the cache owns.
struct tagINFOINPROCPATH {
  HMODULE module;
  int inUse;
  int ownsName;
  char* name;
  FARPROC unloadNow;
  FARPROC getClassObject;

  HRESULT SetInProcServer(const char* fileName);
};

struct ClassObjectEntry {
  CLSID classId;
  IClassFactory* classObject;
  void* ownedBuffer;
  void* reserved;
};

struct LoadCacheState {
  int busy;
  ChainedHashTable* libraries;
  ChainedHashTable* classObjects;
  wchar_t baseFolder[kJoinedPathUnits];
};

struct DriveTypeMasks {
  DWORD masks[kDriveTypeCount];  // bit n: drive letter a + n is of this type
  DWORD logicalDrives;
};

LoadCacheState& TheLoadCache();
DriveTypeMasks& TheDriveTypeMasks();

// Start-up and exit of the loader's statics.
void StartLoadCache();
void RecordDriveTypes();
void ReleaseLoadCache(int force);

HMODULE LoadLibraryWithFallbacks(const wchar_t* fileName, int allowBaseFolder);
HMODULE GetCachedLibrary(const char* fileName, int markInUse, int upperCase, FARPROC* classObjectExport,
                         tagINFOINPROCPATH** entry);
tagINFOINPROCPATH* FindOrAddLibraryEntry(const char* key, int create);
HMODULE BindLibraryEntry(tagINFOINPROCPATH* entry, int markInUse, FARPROC* classObjectExport);
HRESULT AddLibraryEntry(tagINFOINPROCPATH* entry);
