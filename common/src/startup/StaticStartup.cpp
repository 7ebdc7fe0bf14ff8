// One sequence object, constructed at init_priority 200: after the program's
// library-search restriction (101), before every static of default priority.
#include "StaticStartup.h"

#include <new>
#include <type_traits>

#include "../loader/LoadCache.h"
#include "DebugRegistry.h"

namespace {

SharedStatics g_statics;

template <typename T>
struct Slot {
  typename std::aligned_storage<sizeof(T), alignof(T)>::type storage;
  template <typename... A>
  T* Build(A&&... args) {
    return new (&storage) T(static_cast<A&&>(args)...);
  }
  void Destroy() { reinterpret_cast<T*>(&storage)->~T(); }
};

// Storage of every static the sequence builds.
struct ModuleSlots {
  Slot<LanguageCodeList> languageCodes;
  Slot<HeaderTextConstants> texts;
};
ModuleSlots g_first, g_third, g_fourth, g_fifth;
Slot<FileTypeFilterTable> g_fileTypeFilters;
Slot<GUserText> g_mySearches, g_myFavorites, g_myHistory, g_container, g_colon, g_tilde, g_failureLog, g_ssd,
    g_dot, g_underscore;
Slot<HeaderWindowMessages> g_windowMessages;
Slot<PellmontDelayLoadTable> g_pellmont;
Slot<HeaderTimeFunctions> g_timeFunctions;
Slot<CobbletonModule> g_cobbleton;
Slot<AddOnTable> g_addOns;
int g_startupFlag = 0;

typedef void (*StepFunction)();

struct Step {
  int module;
  const char* name;
  StepFunction build;
  StepFunction destroy;  // null: nothing to do at exit
};

void BuildLanguageCodes(ModuleSlots& slots, HeaderModuleStatics& statics) {
  statics.languageCodes = slots.languageCodes.Build();
}
void DestroyLanguageCodes(ModuleSlots& slots, HeaderModuleStatics& statics) {
  statics.languageCodes = nullptr;
  slots.languageCodes.Destroy();
}
void BuildTexts(ModuleSlots& slots, HeaderModuleStatics& statics) { statics.texts = slots.texts.Build(); }
void DestroyTexts(ModuleSlots& slots, HeaderModuleStatics& statics) {
  statics.texts = nullptr;
  slots.texts.Destroy();
}

#define MODULE_SET_STEPS(number, slots, statics)                                                          \
  {number, "LanguageCodeList", [] { BuildLanguageCodes(slots, statics); },                                \
   [] { DestroyLanguageCodes(slots, statics); }},                                                         \
      {number, "HeaderTextConstants", [] { BuildTexts(slots, statics); }, [] { DestroyTexts(slots, statics); }}

#define TEXT_STEP(number, name, slot, member, value) \
  {number, name, [] { g_statics.member = slot.Build(value); }, [] { g_statics.member = nullptr; slot.Destroy(); }}

// The order of the shared headers' modules; within a module, the order of
// definition. Exit runs the destroy steps of the built ones in reverse.
constexpr Step kSteps[] = {
    MODULE_SET_STEPS(1, g_first, g_statics.first),

    {2, "LoadCache", [] { StartLoadCache(); }, [] { ReleaseLoadCache(1); }},
    {2, "DriveTypeMasks", [] { RecordDriveTypes(); }, nullptr},
    {2, "FileTypeFilterTable", [] { g_statics.fileTypeFilters = g_fileTypeFilters.Build(); },
     [] {
       g_statics.fileTypeFilters = nullptr;
       g_fileTypeFilters.Destroy();
     }},
    TEXT_STEP(2, "MySearchesText", g_mySearches, mySearchesText, L"MySearches"),
    TEXT_STEP(2, "MyFavoritesText", g_myFavorites, myFavoritesText, L"MyFavorites"),
    TEXT_STEP(2, "MyHistoryText", g_myHistory, myHistoryText, L"MyHistory"),
    TEXT_STEP(2, "ContainerText", g_container, containerText, L"Container"),
    TEXT_STEP(2, "SeparatorColon", g_colon, separatorTexts[0], L":"),
    TEXT_STEP(2, "SeparatorTilde", g_tilde, separatorTexts[1], L"~"),
    TEXT_STEP(2, "FailureLogFileText", g_failureLog, failureLogFileText, L"jtfailurelogfile"),
    {2, "WindowMessages", [] { g_statics.windowMessages = g_windowMessages.Build(); }, nullptr},
    TEXT_STEP(2, "SsdExtensionText", g_ssd, ssdExtensionText, L".ssd"),
    TEXT_STEP(2, "SeparatorDot", g_dot, separatorTexts[2], L"."),
    TEXT_STEP(2, "SeparatorUnderscore", g_underscore, separatorTexts[3], L"_"),
    {2, "RegistryQueryCaches", [] { StartRegistryQueryCaches(); }, [] { EndRegistryQueryCaches(); }},
    {2, "RegistryQueryMode", [] { ReadRegistryQueryMode(); }, nullptr},
    {2, "PellmontDelayLoadTable", [] { g_statics.pellmontDelayLoads = g_pellmont.Build(); },
     [] {
       g_statics.pellmontDelayLoads = nullptr;
       g_pellmont.Destroy();
     }},

    MODULE_SET_STEPS(3, g_third, g_statics.third),
    {3, "StartupFlag",
     [] {
       g_startupFlag = 1;
       g_statics.startupFlag = &g_startupFlag;
     },
     nullptr},

    MODULE_SET_STEPS(4, g_fourth, g_statics.fourth),
    {4, "TimeFunctions", [] { g_statics.timeFunctions = g_timeFunctions.Build(); }, nullptr},
    {4, "CobbletonModule", [] { g_statics.cobbleton = g_cobbleton.Build(); },
     [] {
       g_statics.cobbleton = nullptr;
       g_cobbleton.Destroy();
     }},
    {4, "AddOnTable", [] { g_statics.addOns = g_addOns.Build(); },
     [] {
       g_statics.addOns = nullptr;
       g_addOns.Destroy();
     }},

    {5, "HeaderTextConstants", [] { BuildTexts(g_fifth, g_statics.fifth); },
     [] { DestroyTexts(g_fifth, g_statics.fifth); }},
};
constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

class StartupSequence {
 public:
  StartupSequence() {
    for (int i = 0; i < kStepCount; ++i) {
      kSteps[i].build();
      built_ = i + 1;
      NotifyStaticLifetime(kSteps[i].module, kSteps[i].name, true);
    }
  }
  ~StartupSequence() {
    for (int i = built_ - 1; i >= 0; --i) {
      if (!kSteps[i].destroy) continue;
      kSteps[i].destroy();
      NotifyStaticLifetime(kSteps[i].module, kSteps[i].name, false);
    }
  }

 private:
  int built_ = 0;
};

StartupSequence g_sequence __attribute__((init_priority(200)));

}  // namespace

const SharedStatics& TheSharedStatics() { return g_statics; }
