// The ordered start-up and exit of the shared library's statics in a program
// (linked from the common_startup object library). One sequence builds them
// in a fixed order before the program's own statics and main, whatever the
// link order, and destroys those that need it in the reverse order at exit.
#pragma once
#include <windows.h>

#include "GUserText.h"
#include "HeaderStatics.h"

// The statics of one header module set, as far as that module builds them.
struct HeaderModuleStatics {
  LanguageCodeList* languageCodes = nullptr;
  HeaderTextConstants* texts = nullptr;
};

struct SharedStatics {
  HeaderModuleStatics first;
  // Library-loader module.
  FileTypeFilterTable* fileTypeFilters = nullptr;
  GUserText* mySearchesText = nullptr;
  GUserText* myFavoritesText = nullptr;
  GUserText* myHistoryText = nullptr;
  GUserText* containerText = nullptr;
  GUserText* separatorTexts[4] = {};  // ":", "~", ".", "_"
  GUserText* failureLogFileText = nullptr;
  HeaderWindowMessages* windowMessages = nullptr;
  GUserText* ssdExtensionText = nullptr;
  PellmontDelayLoadTable* pellmontDelayLoads = nullptr;
  HeaderModuleStatics third;
  int* startupFlag = nullptr;
  HeaderModuleStatics fourth;
  HeaderTimeFunctions* timeFunctions = nullptr;
  CobbletonModule* cobbleton = nullptr;
  AddOnTable* addOns = nullptr;
  HeaderModuleStatics fifth;
};

// Null members before start-up and after exit.
const SharedStatics& TheSharedStatics();

// SetStaticLifetimeObserver (HeaderStatics.h) sees every step of the
// sequence: set it before the sequence runs (a static of init_priority below
// 200) to see start-up.
