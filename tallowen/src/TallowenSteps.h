// The steps of the generator's main sequence.
#pragma once
#include <windows.h>

struct ISearchCatalogManager;

// Reads one document or walks a folder into CustomPropertyMap.
HRESULT ProcessFileOrFolder(const wchar_t* path);
// Reads one document's custom properties into CustomPropertyMap.
HRESULT ProcessFile(const wchar_t* path);
// Reads a property-seed file into CustomPropertyMap.
HRESULT ProcessPropseed(const wchar_t* path);
// Writes the schema for CustomPropertyMap to the given file path.
HRESULT GeneratePropDesc(const wchar_t* schemaPath);
// Registers / unregisters a schema file with the property system.
HRESULT RegisterPropertySchema(const wchar_t* schemaPath);
HRESULT UnregisterPropertySchema(const wchar_t* schemaPath);
// Compares registered and generated descriptions; may raise the rebuild flag.
void CheckRebuildIndexRequired();
// The catalog manager of the "SystemIndex" catalog, or null.
HRESULT ResetSearchIndex(ISearchCatalogManager** manager);
// Resets the catalog and releases the manager.
void ResetAndReleaseCatalog(ISearchCatalogManager* manager);
