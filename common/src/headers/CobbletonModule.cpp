/*
 * Holds cobbleton.dll, loaded through LoadServiceLibrary and freed by JFreeLibrary.
 */
#include "HeaderStatics.h"
#include "LibraryLoader.h"

CobbletonModule::CobbletonModule() : m_module(LoadServiceLibrary(L"cobbleton.dll", 0)) {}

CobbletonModule::~CobbletonModule() {
  if (m_module) {
    JFreeLibrary(m_module);
    m_module = nullptr;
  }
}
