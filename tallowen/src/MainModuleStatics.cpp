// The main module's statics, built in this order and destroyed in reverse:
// the collected properties, the generated descriptions, then the shared
// headers' text constants.
#include "CustomProperties.h"
#include "HeaderStatics.h"
#include "PropertyDescriptions.h"

CustomPropertyTable CustomPropertyMap;
PropertyDescriptionMap GeneratedDescriptions;

namespace {
MainModuleTextConstants g_mainModuleTexts;
}  // namespace
