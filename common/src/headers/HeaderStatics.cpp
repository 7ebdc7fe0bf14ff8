/*
 * Defines process-wide data for header code: a hook told when statics are built and destroyed,
 * window message ids registered by name, file dialog filters keyed by id, a delay-load record for
 * Pellmont.dll and pointers to system time functions. MainModuleTextConstants reports its own
 * construction and destruction through the hook, and NotifyStaticLifetime does nothing while no
 * observer is set. HeaderWindowMessages takes its ids from the name array by position, and
 * FileTypeFilterTable fills missing filter descriptions from the pattern.
 */
#include "HeaderStatics.h"

#include <cwctype>

namespace {
// Constant-initialised: may be set before any static is built.
StaticLifetimeObserver g_lifetimeObserver = nullptr;
}  // namespace

// Keeps a single observer; a later call replaces the earlier one, and null turns reporting off.
void SetStaticLifetimeObserver(StaticLifetimeObserver observer) { g_lifetimeObserver = observer; }

void NotifyStaticLifetime(int module, const char* name, bool built) {
  if (g_lifetimeObserver) g_lifetimeObserver(module, name, built);
}

// Reports as "HeaderTextConstants", with built true here and false in the destructor.
MainModuleTextConstants::MainModuleTextConstants() { NotifyStaticLifetime(kModule, "HeaderTextConstants", true); }

MainModuleTextConstants::~MainModuleTextConstants() { NotifyStaticLifetime(kModule, "HeaderTextConstants", false); }

// Each name's position is the index of its id in HeaderWindowMessages::ids.
const wchar_t* const kHeaderWindowMessageNames[kHeaderWindowMessageCount] = {
    L"WM_UPDATE_SHOW_ALLCOLUMNS_BUTTON", L"WM_UPDATE_FILE_PROP_BUTTON_STATE", L"WM_UPDATE_CPD_DATA",
    L"WM_KEYBOARD_MESSAGE_CPD",          L"WM_UPDATE_AUTOFIT",                L"WM_SAVE_DIALOG_POSITION",
    L"WM_SETFOCUS_CPD",                  L"WM_SETFOCUS_FILEPROP",             L"WM_UPDATE_FILEPROPERT_DATA",
    L"WM_SNAP_CHILD_WND",                L"WM_RELOAD_FILE_PROPERTIES",
};

HeaderWindowMessages::HeaderWindowMessages() {
  // RegisterWindowMessageW returns the same id for the same string in every process of the
  // session, so windows can exchange these messages; it returns 0 on failure.
  for (int i = 0; i < kHeaderWindowMessageCount; ++i) ids[i] = RegisterWindowMessageW(kHeaderWindowMessageNames[i]);
}

namespace {

// One dialog filter: an id, semicolon-separated patterns and an optional description.
struct FilterRow {
  uint32_t id;
  const wchar_t* pattern;
  const wchar_t* description;  // null: derived from the pattern
};

// The size is fixed by kFileTypeFilterCount, so a row beyond it does not compile until that count
// is raised.
const FilterRow kFilterRows[kFileTypeFilterCount] = {
    {0, L"*.*", L"All Files"},
    {1, L"*.txt", L"Text Files"},
    {2, L"*.bin", L"Binary Files"},
    {3, L"*.csv", L"Comma Separated Value Files"},
    {4, L"*.emf", L"Enhanced MetaFiles"},
    {5, L"*.ps", L"PostScript Files"},
    {6, L"*.pdf", L"Portable Document Files"},
    {7, L"*.bmp", nullptr},
    {8, L"*.gif", nullptr},
    {9, L"*.jpg", nullptr},
    {10, L"*.ico", nullptr},
    {11, L"*.png", nullptr},
    {12, L"*.tif", nullptr},
    {13, L"*.bmp;*.gif;*.ico;*.jpg;*.png;*.tif", L"All Image Files"},
    {14, L"*.par", L"Part Files"},
    {15, L"*.asm", L"Assembly Files"},
    {16, L"*.pwd", L"Weldment Files"},
    {17, L"*.psm", L"SheetMetal Files"},
    {18, L"*.qzv", L"Quarlin Viewer Files"},
    {19, L"*.asm;*.par;*.psm;*.pwd;*.qzv", L"All Quarlin Files"},
    {20, L"*.3mf", nullptr},
    {21, L"*.ply", nullptr},
    {22, L"*.qzv", nullptr},
    {23, L"*.stl", nullptr},
    {24, L"*.3mf;*.ply;*.qzv;*.stl;*.xyz", L"All Facet Models"},
    {25, L"*.3d", nullptr},
    {26, L"*.asc", nullptr},
    {27, L"*.bin", nullptr},
    {28, L"*.e57", nullptr},
    {29, L"*.laz", L"LiDAR Data Files"},
    {30, L"*.pcd", nullptr},
    {31, L"*.pcg", nullptr},
    {32, L"*.pod", nullptr},
    {33, L"*.pts", nullptr},
    {34, L"*.ptx", nullptr},
    {35, L"*.rcp", nullptr},
    {36, L"*.rcs", nullptr},
    {37, L"*.tim", L"Quarlin Topographic Indexed Atoms"},
    {38, L"*.tam", L"Quarlin Topographic Indexed Mimims"},
    {39, L"*.tra", L"Quarlin Topographic Reference Array"},
    {40, L"*.xyz", nullptr},
    {41, L"*.3d;*.asc;*.bin;*.e57;*.pcd;*.pts;*.ptx;*.xyz", L"All Open Source Point Cloud Files Files"},
    {42, L"*.3d;*.asc;*.bin;*.e57;*.laz;*.pcd;*.pcg;*.pod;*.pts;*.ptx;*.rcp;*.rcs;*.tim;*.tam;*.tra;*.xyz",
     L"All Point Cloud Files"},
    {43, L"*.asm;*.par;*.psm;*.pwd;*.3mf;*.pcd;*.ply;*.pod;*.laz;*.qzv;*.stl;*.xyz", L"All Models"},
    {44,
     L"*.3d;*.asc;*.bin;*.e57;*.laz;*.pcd;*.pcg;*.pod;*.pts;*.ptx;*.rcp;*.rcs;*.3mf;*.ply;*.qzv;*.stl;*.tim;*.tam;"
     L"*.tra;*.xyz",
     L"All Point Cloud Files"},
};

const wchar_t kPellmontLibrary[] = L"Pellmont.dll";

}  // namespace

// Uses the text after the last dot, with ASCII letters upper-cased: "*.bmp" gives "BMP Files"; a
// pattern with no dot is used whole. Only single-pattern rows rely on it.
std::wstring DerivedFilterDescription(const std::wstring& pattern) {
  size_t dot = pattern.rfind(L'.');
  std::wstring extension = dot == std::wstring::npos ? pattern : pattern.substr(dot + 1);
  for (wchar_t& c : extension) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  }
  return extension + L" Files";
}

FileTypeFilterTable::FileTypeFilterTable() {
  for (const FilterRow& row : kFilterRows) {
    // Each row maps its id to its pattern and description; a null description is filled in by
    // DerivedFilterDescription.
    filters.emplace(row.id, std::make_pair(std::wstring(row.pattern), row.description
                                                                          ? std::wstring(row.description)
                                                                          : DerivedFilterDescription(row.pattern)));
  }
}

// Starts with no module loaded and both slots at zero.
PellmontDelayLoadEntry::PellmontDelayLoadEntry(int32_t entryId)
    : id(entryId), libraryName(kPellmontLibrary), module(nullptr), slot2(0), slot3(0) {}

PellmontDelayLoadEntry::~PellmontDelayLoadEntry() {
  id = 0;
  libraryName = nullptr;
  // Frees the module only if one was stored, then every field is reset.
  if (module) FreeLibrary(module);
  module = nullptr;
  slot2 = 0;
  slot3 = 0;
}

// Holds the addresses of GetSystemTimeAsFileTime and CompareFileTime, so callers go through these
// pointers.
HeaderTimeFunctions::HeaderTimeFunctions()
    : getSystemTimeAsFileTime(&GetSystemTimeAsFileTime), compareFileTime(&CompareFileTime) {}

const char kQuarlinProgId[] = "Quarlin.Application";
const StopWatchBinding kStopWatchBinding = {"wexley.dll", "StopWatch"};
