// The descriptions written into the user schema, and the custom-property
// format id that every one of them carries.
#pragma once
#include <windows.h>

#include "PropertyDescriptionMap.h"

extern const GUID CustomPropertiesFormatId;

// The descriptions of the last schema written; emptied by every generation.
extern PropertyDescriptionMap GeneratedDescriptions;

// The kind of value of a property type.
PropertyTypeEnum ToPropertyTypeEnum(VARTYPE type);

// Fills map with the registered descriptions of the custom-property format
// id, keyed by display name; the result of the last call made.
HRESULT CollectRegisteredDescriptions(PropertyDescriptionMap& map);
