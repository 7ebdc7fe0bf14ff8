// Registry words of the shared headers (static data).
#pragma once

extern const wchar_t* const kRegistryWords[8];
enum RegistryWordIndex {
  kWordSoftwareMaker,
  kWordDebug,
  kWordSeparator,
  kWordProduct,
  kWordLogging,
  kWordSystem,
  kWordPolicies,
  kWordVistrelServer,
};
