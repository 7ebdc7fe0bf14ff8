// Options of Step3D.
#include "StepOptions.h"

#include <cwchar>
#include <cwctype>

#include "ClientMessages.h"
#include "GUserText.h"
#include "Wexley.h"
#include "kqstep.h"

const OptionDescriptor StepOptionTable[kStepOptionRows] = {
    {L"Import Options", L"Import Drive", 1, L"C:"},
    {L"Import Options", L"Import Path", 1, L""},
    {L"Import Options", L"Import Class2 Wireframe", 1, L"On"},
    {L"Import Options", L"Import Class3 Wireframe", 1, L"On"},
    {L"Import Options", L"Import Class4 Surface Models", 1, L"On"},
    {L"Import Options", L"Import Class5 Faceted Solids", 1, L"On"},
    {L"Import Options", L"Import Class6 Solids", 1, L"On"},
    {L"Import Options", L"Import Sew ClassII Surfaces", 1, L"On"},
    {L"Import Options", L"Import Simplify Geometry", 1, L"On"},
    {L"Import Options", L"Import Read Product ID Attribute", 1, L"On"},
    {L"Import Options", L"Import Feature Recognition", 1, L"Off"},
    {L"Export Options", L"Export Drive", 1, L"C:"},
    {L"Export Options", L"Export Path", 1, L""},
    {L"Export Options", L"Export Units", 1, L"Millimeters"},
    {L"Export Options", L"Export Solid Bodies As", 1, L"Solid"},
    {L"Export Options", L"Export Tube Centerlines", 1, L"Off"},
    {L"Export Options", L"Export Author", 1, L"Unknown"},
    {L"Export Options", L"Export Organization", 1, L"Unknown"},
    {L"Export Options", L"Export Program Name", 1, L"Unknown"},
    {L"Export Options", L"Export Time Stamp", 1, L"Unknown"},
    {L"Export Options", L"Export Description", 1, L"Unknown"},
    {L"Options", L"Enable Logging", 1, L"On"},
    {L"Options", L"Healing And Sewing", 1, L"Off"},
    {L"Import Options", L"Import Boolean Solids", 1, L"On"},
    {L"Import Options", L"Import Stitch Surfaces", 1, L"On"},
    {L"Import Options", L"Import Imprint Curves", 1, L"On"},
    {L"Import Options", L"Import Check bodies", 1, L"Off"},
    {L"Export Options", L"Export Constructions", 1, L"Off"},
    {L"Import Options", L"Import Make Base Feature", 1, L"On"},
    {L"Export Options", L"Export AP214 Format", 1, L"Off"},
    {L"Import Options", L"Import Enable Default Output Path", 1, L"On"},
    {L"Import Options", L"Import Output Path", 1, L""},
    {L"Export Options", L"Export Construction Solids", 1, L"Off"},
    {L"Export Options", L"Export Construction Sheets", 1, L"Off"},
    {L"Export Options", L"Export Construction Wires", 1, L"Off"},
    {L"Export Options", L"Export Displayed Parts", 1, L"Off"},
    {L"Export Options", L"Mapped Item Assembly", 1, L"On"},
    {L"Import Options", L"Import ClassVI Solid As Trim Surfaces and Stitch", 1, L"Off"},
    {L"Import Options", L"Import Internal Healing Enabled", 1, L"Off"},
    {L"Export Options", L"Export Part Component Names As Unicode", 1, L"On"},
};

const OptionValue OnOffValues[] = {{L"On", 1, 1}, {L"Off", 1, 0}, {L"", 0, 0}};
const OptionValue StepUnitValues[] = {
    {L"Meters", 1, 0}, {L"Millimeters", 1, 1}, {L"Centimeters", 1, 2}, {L"Inches", 1, 3}, {L"", 0, 0}};
const OptionValue StepBodyValues[] = {{L"Wireframe", 1, 1}, {L"Surface", 1, 2}, {L"Solid", 1, 3}, {L"", 0, 0}};

namespace {

// Where each row lives in the record: a text field of the given size, or a
// number looked up in a value table.
struct StepField {
  size_t offset;
  int textSize;              // 0 for a value row
  const OptionValue* table;  // null for a text row
};

#define TEXT_ROW(field) {offsetof(StepOptionSet, field), int(sizeof(StepOptionSet::field) / sizeof(wchar_t)), nullptr}
#define VALUE_ROW(field, table) {offsetof(StepOptionSet, field), 0, table}

const StepField kStepFields[kStepOptionRows] = {
    TEXT_ROW(importDrive),
    TEXT_ROW(importPath),
    VALUE_ROW(importClass2Wireframe, OnOffValues),
    VALUE_ROW(importClass3Wireframe, OnOffValues),
    VALUE_ROW(importClass4SurfaceModels, OnOffValues),
    VALUE_ROW(importClass5FacetedSolids, OnOffValues),
    VALUE_ROW(importClass6Solids, OnOffValues),
    VALUE_ROW(importSewClass2Surfaces, OnOffValues),
    VALUE_ROW(importSimplifyGeometry, OnOffValues),
    VALUE_ROW(importReadProductId, OnOffValues),
    VALUE_ROW(importFeatureRecognition, OnOffValues),
    TEXT_ROW(exportDrive),
    TEXT_ROW(exportPath),
    VALUE_ROW(exportUnits, StepUnitValues),
    VALUE_ROW(exportSolidBodiesAs, StepBodyValues),
    VALUE_ROW(exportTubeCenterlines, OnOffValues),
    TEXT_ROW(exportAuthor),
    TEXT_ROW(exportOrganization),
    TEXT_ROW(exportProgramName),
    TEXT_ROW(exportTimeStamp),
    TEXT_ROW(exportDescription),
    VALUE_ROW(enableLogging, OnOffValues),
    VALUE_ROW(healingAndSewing, OnOffValues),
    VALUE_ROW(importBooleanSolids, OnOffValues),
    VALUE_ROW(importStitchSurfaces, OnOffValues),
    VALUE_ROW(importImprintCurves, OnOffValues),
    VALUE_ROW(importCheckBodies, OnOffValues),
    VALUE_ROW(exportConstructions, OnOffValues),
    VALUE_ROW(importMakeBaseFeature, OnOffValues),
    VALUE_ROW(exportAP214, OnOffValues),
    VALUE_ROW(importEnableDefaultOutputPath, OnOffValues),
    TEXT_ROW(importOutputPath),
    VALUE_ROW(exportConstructionSolids, OnOffValues),
    VALUE_ROW(exportConstructionSheets, OnOffValues),
    VALUE_ROW(exportConstructionWires, OnOffValues),
    VALUE_ROW(exportDisplayedParts, OnOffValues),
    VALUE_ROW(mappedItemAssembly, OnOffValues),
    VALUE_ROW(importClass6AsTrimStitch, OnOffValues),
    VALUE_ROW(importInternalHealing, OnOffValues),
    VALUE_ROW(exportUnicodeNames, OnOffValues),
};

#undef TEXT_ROW
#undef VALUE_ROW

enum StepRow {
  kRowFeatureRecognition = 10,
  kRowExportConstructions = 27,
  kRowConstructionSolids = 32,
  kRowConstructionWires = 34,
};

// Import applier: setter and the row whose switch it takes, in call order.
struct SwitchSetter {
  bool (*set)(bool);
  int row;
};
const SwitchSetter kImportSetters[] = {
    {KQSTEP_OPTION::KQSTEP_SetReadClassIIWires, 2},
    {KQSTEP_OPTION::KQSTEP_SetReadClassIIIWires, 3},
    {KQSTEP_OPTION::KQSTEP_SetReadClassIVSurfaces, 4},
    {KQSTEP_OPTION::KQSTEP_SetReadClassVFacetedSolids, 5},
    {KQSTEP_OPTION::KQSTEP_SetReadClassVISolids, 6},
    {KQSTEP_OPTION::KQSTEP_SetSewFaces, 7},
    {KQSTEP_OPTION::KQSTEP_SetIdAttribsTransferOption, 9},
    {KQSTEP_OPTION::KQSTEP_SetReadClassVIAsTrimStitch, 37},
    {KQSTEP_OPTION::KQSTEP_SetHealBody, 38},
};

// Body type of row 14 (1 to 3): the setter that switches it on.
bool (*const kBodySetters[])(bool) = {
    KQSTEP_OPTION::KQSTEP_SetConvSolidToClassIIWires,
    KQSTEP_OPTION::KQSTEP_SetConvSolidToClassIVFaces,
    KQSTEP_OPTION::KQSTEP_SetConvSolidToSolid,
};

// Report lines: message number and the row whose switch picks the word.
struct ReportLine {
  unsigned int message;
  int row;
};
const ReportLine kImportReport[] = {
    {kMsgStepReadProductId, 9},   {kMsgStepClass2Wires, 2},     {kMsgStepClass3Wires, 3},
    {kMsgStepClass4Surfaces, 4},  {kMsgStepClass6Solids, 6},    {kMsgStepStitch, 24},
    {kMsgStepSewClass2, 7},       {kMsgStepClass6TrimStitch, 37}, {kMsgBooleanSolids, 23},
    {kMsgMakeBaseFeature, 28},    {kMsgSimplifyGeometry, 8},    {kMsgHealingAndSewing, 22},
    {kMsgInternalHealing, 38},    {kMsgStepUnicodeNames, 39},
};
const ReportLine kExportSwitchReport[] = {
    {kMsgStepAP214, 29}, {kMsgConstructionSheets, 33}, {kMsgConstructionSolids, 32},
    {kMsgConstructionWires, 34}, {kMsgDisplayedParts, 35},
};
const unsigned int kBodyMessages[] = {kMsgStepBodyWireframe, kMsgStepBodySurface, kMsgStepBodySolid};

// Unit words of the export report: a fixed word or a numbered one.
struct UnitWord {
  const wchar_t* text;
  unsigned int message;
};
const UnitWord kUnitWords[] = {{L"Meter", 0}, {nullptr, kMsgWordMillimeters}, {L"CMS", 0}, {nullptr, kMsgWordInches}};

void CopyCut(wchar_t* field, int size, const wchar_t* text) {
  wcsncpy(field, text, size_t(size) - 1);
  field[size - 1] = L'\0';
}

GUserText LoadText(unsigned int id) {
  GUserText text;
  text.LoadStringResource(GetMessageModule(), id);
  return text;
}

void SendFormatted(unsigned int id, const wchar_t* word) {
  GUserText line;
  line.FormatString(GetMessageModule(), id, word);
  SendClientMessage(kMsgKindStepProEInfo, line);
}

void SendText(unsigned int id) { SendClientMessage(kMsgKindStepProEInfo, LoadText(id)); }

}  // namespace

int* StepIntField(StepOptionSet& options, int row) {
  if (row < 0 || row >= kStepOptionRows || kStepFields[row].textSize) return nullptr;
  return reinterpret_cast<int*>(reinterpret_cast<char*>(&options) + kStepFields[row].offset);
}

const int* StepIntField(const StepOptionSet& options, int row) {
  return StepIntField(const_cast<StepOptionSet&>(options), row);
}

wchar_t* StepTextField(StepOptionSet& options, int row, int* size) {
  if (row < 0 || row >= kStepOptionRows || !kStepFields[row].textSize) return nullptr;
  if (size) *size = kStepFields[row].textSize;
  return reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(&options) + kStepFields[row].offset);
}

StepOptionSet::StepOptionSet() {
  for (int row = 0; row < kStepOptionRows; ++row) {
    int size = 0;
    if (wchar_t* text = StepTextField(*this, row, &size))
      CopyCut(text, size, StepOptionTable[row].defaultText);
    else
      *StepIntField(*this, row) = LookupOptionValue(StepOptionTable[row].defaultText, kStepFields[row].table, nullptr, nullptr);
  }
}

bool ReadStepOptions(const wchar_t* optionFile, StepOptionSet& options) {
  wchar_t scratch[kStepTextSize] = {};
  bool constructionsOn = false;
  for (int row = 0; row < kStepOptionRows; ++row) {
    const OptionDescriptor& d = StepOptionTable[row];
    if (!d.enabled || row == kRowFeatureRecognition) continue;
    if (constructionsOn && row >= kRowConstructionSolids && row <= kRowConstructionWires) {
      *StepIntField(options, row) = 1;
      continue;
    }
    int size = 0;
    if (wchar_t* text = StepTextField(options, row, &size)) {
      QZGetPrivateProfileString(d.section, d.key, d.defaultText, text, DWORD(size), optionFile);
      continue;
    }
    QZGetPrivateProfileString(d.section, d.key, d.defaultText, scratch, kStepTextSize, optionFile);
    *StepIntField(options, row) = LookupOptionValue(scratch, kStepFields[row].table, d.key, d.defaultText);
    if (row == kRowExportConstructions) {
      for (wchar_t* c = scratch; *c; ++c) *c = wchar_t(towlower(*c));
      constructionsOn = wcscmp(scratch, L"on") == 0;
    }
  }
  return true;
}

void ApplyImportOptions(const StepOptionSet& options) {
  for (const SwitchSetter& s : kImportSetters) s.set(*StepIntField(options, s.row) != 0);
  KQSTEP_OPTION::KQSTEP_SetStepToKqAttribTransfOpt(true);
}

void ApplyExportOptions(const StepOptionSet& options) {
  if (options.exportSolidBodiesAs >= 1 && options.exportSolidBodiesAs <= 3)
    kBodySetters[options.exportSolidBodiesAs - 1](true);
  KQSTEP_OPTION::KQSTEP_SetWriteUnit(static_cast<StepWriteUnit>(options.exportUnits));
  KQSTEP_OPTION::KQSTEP_SetKqToStepAttribTransfOpt(true);
  KQSTEP_OPTION::KQSTEP_SetKqToStepNameAttribTransfOpt(true);
  KQSTEP_OPTION::KQSTEP_SetWriteAP214(options.exportAP214 != 0);
  if (options.exportConstructionSolids || options.exportConstructionSheets)
    KQSTEP_OPTION::KQSTEP_SetConvTrimToClassIVFaces(true);
  if (options.exportConstructionWires) KQSTEP_OPTION::KQSTEP_SetConvWireToClassIIIWires(true);
  // Component names go out in the local code page unless Unicode is asked for.
  KQSTEP_OPTION::KQSTEP_SetKqToStepStringsAreLocale(options.exportUnicodeNames == 0);
  KQSTEP_OPTION::KQSTEP_SetWriteAssemAsContextDepShpRep(true);
}

void SetStepExportHeader(const StepOptionSet& options) {
  GUserText author(options.exportAuthor), organisation(options.exportOrganization),
      program(options.exportProgramName), timeStamp(options.exportTimeStamp), description(options.exportDescription);
  KQSTEP_OPTION::KQSTEP_SetAuthorName(author);
  KQSTEP_OPTION::KQSTEP_SetOrganisationName(organisation);
  KQSTEP_OPTION::KQSTEP_SetProgramName(program);
  KQSTEP_OPTION::KQSTEP_SetTimeStamp(timeStamp);
  KQSTEP_OPTION::KQSTEP_SetFileDesc(description);
}

void ReportImportOptions(const StepOptionSet& options) {
  GUserText on = LoadText(kMsgWordOn), off = LoadText(kMsgWordOff);
  SendText(kMsgStepImportHeader);
  for (const ReportLine& line : kImportReport)
    SendFormatted(line.message, *StepIntField(options, line.row) ? on : off);
  SendClientMessage(kMsgKindSectionEnd, L"");
}

void ReportExportOptions(const StepOptionSet& options) {
  GUserText on = LoadText(kMsgWordOn), off = LoadText(kMsgWordOff);
  SendText(kMsgStepExportHeader);
  for (const ReportLine& line : kExportSwitchReport)
    SendFormatted(line.message, *StepIntField(options, line.row) ? on : off);
  if (options.exportSolidBodiesAs >= 1 && options.exportSolidBodiesAs <= 3)
    SendFormatted(kBodyMessages[options.exportSolidBodiesAs - 1], on);
  if (options.exportUnits >= 0 && options.exportUnits <= 3) {
    const UnitWord& w = kUnitWords[options.exportUnits];
    SendFormatted(kMsgStepUnits, w.text ? GUserText(w.text) : LoadText(w.message));
  }
  SendFormatted(kMsgStepMappedItems, options.mappedItemAssembly ? on : off);
  SendClientMessage(kMsgKindSectionEnd, L"");
}

bool StepImportIsSinglePart(const StepOptionSet& options, bool isPart) {
  return isPart || (options.healingAndSewing == 0 && options.importSimplifyGeometry != 0);
}
