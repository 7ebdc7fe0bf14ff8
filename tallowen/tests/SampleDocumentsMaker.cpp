// Writes a folder of sample documents: tallowen_sample_docs.exe <folder> [count]
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "SampleDocuments.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: %ls <folder> [count]\n", argv[0]);
    return 1;
  }
  int count = argc > 2 ? _wtoi(argv[2]) : 12;
  CoInitialize(nullptr);
  int written = fixtures::WriteSampleDocuments(argv[1], count);
  CoUninitialize();
  return written == count ? 0 : 2;
}
