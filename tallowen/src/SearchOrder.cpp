// Runs before every other static of the program: libraries named by bare file
// name are looked up only beside the program and in the system folder, never
// in the current folder.
#include <windows.h>

namespace {
struct RestrictLibrarySearch {
  RestrictLibrarySearch() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
};
RestrictLibrarySearch g_restrictLibrarySearch __attribute__((init_priority(101)));
}  // namespace
