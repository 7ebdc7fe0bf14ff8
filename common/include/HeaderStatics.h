// Constants and tables of the shared headers. The types here build
// themselves; where and in which order a program builds them is the start-up
// sequence's business (StaticStartup.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "GUserText.h"

// The thirteen text constants, in definition order (destroyed in reverse).
struct HeaderTextConstants {
  GUserText RevisionCommentText{"Revision Comment"};
  GUserText VistrelXTText{"VistrelXT"};
  GUserText DebugText{L"Debug"};
  GUserText FullTextUsingSQLText{L"FullTextUsingSQL"};
  GUserText QZSPMixModeText{L"QZSP_Mix_Mode"};
  GUserText VistrelXTUrlText{"Vistrel XT URL"};
  GUserText QZSPUrlText{"QZSP URL"};
  GUserText FirstGuidText{L"{6C1E7A52-3B0D-4F7E-9A61-2D5C8B0E4F13}"};
  GUserText SecondGuidText{L"{A94F0C37-58E2-4B1A-8D3F-71C6E2B9D045}"};
  GUserText GeneralText{L"General"};
  GUserText CreateText{"Create"};
  GUserText SaveAsText{"SaveAs"};
  GUserText ReviseText{"Revise"};
};

// Sees every step of the shared statics' start-up and exit: built true when a
// static is built, false when it is destroyed. Modules 1 to 5 are the start-up
// sequence's (StaticStartup.h), module 6 a program's main module.
typedef void (*StaticLifetimeObserver)(int module, const char* name, bool built);
void SetStaticLifetimeObserver(StaticLifetimeObserver observer);
void NotifyStaticLifetime(int module, const char* name, bool built);

// The main module's set of the text constants. A program defines one in the
// source file of its main module's other statics, after them: it is built
// after them and destroyed before them, whatever the link order.
struct MainModuleTextConstants : HeaderTextConstants {
  static const int kModule = 6;
  MainModuleTextConstants();
  ~MainModuleTextConstants();
  MainModuleTextConstants(const MainModuleTextConstants&) = delete;
  MainModuleTextConstants& operator=(const MainModuleTextConstants&) = delete;
};

struct LanguageCodeList {
  static const int kCount = 14;
  std::wstring codes[kCount] = {L"en_us", L"zh_tw", L"zh_cn", L"cs_cz", L"de_de", L"es_es", L"fr_fr",
                                L"hu_hu", L"it_it", L"ja_jp", L"ko_kr", L"pl_pl", L"pt_br", L"ru_ru"};
};

// Registered window messages, in registration order; 0 where registration
// failed. They need no clean-up.
const int kHeaderWindowMessageCount = 11;
extern const wchar_t* const kHeaderWindowMessageNames[kHeaderWindowMessageCount];
struct HeaderWindowMessages {
  UINT ids[kHeaderWindowMessageCount];
  HeaderWindowMessages();
};

// Document file-type filters: id -> (pattern list, description).
typedef std::map<uint32_t, std::pair<std::wstring, std::wstring>> FileTypeFilterMap;
const int kFileTypeFilterCount = 45;
struct FileTypeFilterTable {
  FileTypeFilterMap filters;
  FileTypeFilterTable();
};
// "BMP Files" for "*.bmp": the pattern's extension in capitals and " Files".
std::wstring DerivedFilterDescription(const std::wstring& pattern);

// Delay-load slots of the parts-service library; nothing fills them.
struct PellmontDelayLoadEntry {
  int32_t id;
  const wchar_t* libraryName;
  HMODULE module;
  uint64_t slot2;
  uint32_t slot3;

  explicit PellmontDelayLoadEntry(int32_t entryId);
  ~PellmontDelayLoadEntry();  // frees the module when there is one
  PellmontDelayLoadEntry(const PellmontDelayLoadEntry&) = delete;
  PellmontDelayLoadEntry& operator=(const PellmontDelayLoadEntry&) = delete;
};
struct PellmontDelayLoadTable {
  static const int kCount = 8;
  PellmontDelayLoadEntry entries[kCount] = {
      PellmontDelayLoadEntry(1), PellmontDelayLoadEntry(2), PellmontDelayLoadEntry(3), PellmontDelayLoadEntry(4),
      PellmontDelayLoadEntry(5), PellmontDelayLoadEntry(6), PellmontDelayLoadEntry(7), PellmontDelayLoadEntry(8)};
};

// The engine library, loaded for the life of the program; nothing calls it.
class CobbletonModule {
 public:
  CobbletonModule();
  ~CobbletonModule();
  CobbletonModule(const CobbletonModule&) = delete;
  CobbletonModule& operator=(const CobbletonModule&) = delete;
  HMODULE module() const { return m_module; }

 private:
  HMODULE m_module;
};

struct HeaderTimeFunctions {
  VOID(WINAPI* getSystemTimeAsFileTime)(LPFILETIME);
  LONG(WINAPI* compareFileTime)(const FILETIME*, const FILETIME*);
  HeaderTimeFunctions();
};

struct AddOnRow {
  GUserText name;
  int32_t id;
};
struct AddOnTable {
  static const int kCount = 6;
  AddOnRow rows[kCount] = {{L"Quarlin Simulation", 1},       {L"Quarlin Electrical Routing", 2},
                           {L"Quarlin Piping Design", 3},    {L"Quarlin Mold Tooling", 4},
                           {L"Quarlin Data Management", 5},  {L"Quarlin Rendering", 6}};
};

extern const char kQuarlinProgId[];
struct StopWatchBinding {
  const char* libraryFileName;
  const char* functionName;
};
extern const StopWatchBinding kStopWatchBinding;
