#include "OptionRows.h"

#include <cwchar>
#include <cwctype>

#include "ClientMessages.h"
#include "GUserText.h"
#include "Wexley.h"

namespace optionrows {

namespace {

// Size of the scratch text of non-text rows, terminator included.
constexpr int kScratchSize = 260;
// The process-wide scratch area of section copies; conversions run one at a
// time on the server's thread.
constexpr DWORD kSectionScratchSize = 32767;
wchar_t g_sectionScratch[kSectionScratchSize];

char* At(void* record, const OptionField& field) { return static_cast<char*>(record) + field.offset; }
const char* At(const void* record, const OptionField& field) {
  return static_cast<const char*>(record) + field.offset;
}

void CopyCut(wchar_t* field, int size, const wchar_t* text) {
  wcsncpy(field, text, size_t(size) - 1);
  field[size - 1] = L'\0';
}

// The value of a non-text, non-section row from its text.
void Convert(const RowView& row, void* record, const wchar_t* text, const wchar_t* key, const wchar_t* defaultText) {
  char* field = At(record, *row.field);
  switch (row.field->kind) {
    case OptionKind::Lookup:
      *reinterpret_cast<int*>(field) = LookupOptionValue(text, row.field->table, key, defaultText);
      break;
    case OptionKind::Number:
      *reinterpret_cast<double*>(field) = wcstod(text, nullptr);
      break;
    case OptionKind::Integer:
      *reinterpret_cast<int*>(field) = int(wcstol(text, nullptr, 10));
      break;
    default:
      break;
  }
}

GUserText LoadText(unsigned int id) {
  GUserText text;
  text.LoadStringResource(GetMessageModule(), id);
  return text;
}

void SendWithWord(ULONG kind, unsigned int message, const wchar_t* word) {
  GUserText line;
  line.FormatString(GetMessageModule(), message, word);
  SendClientMessage(kind, line);
}

}  // namespace

void FillDefault(const RowView& row, void* record) {
  char* field = At(record, *row.field);
  switch (row.field->kind) {
    case OptionKind::Text:
      CopyCut(reinterpret_cast<wchar_t*>(field), row.field->size, row.option->defaultText);
      break;
    case OptionKind::Section:
      *reinterpret_cast<wchar_t**>(field) = nullptr;
      break;
    default:
      Convert(row, record, row.option->defaultText, nullptr, nullptr);
      break;
  }
}

bool ReadRow(const RowView& row, void* record, const wchar_t* optionFile) {
  const OptionDescriptor& d = *row.option;
  char* field = At(record, *row.field);
  auto readText = [&](wchar_t* buffer, int size) {
    if (optionFile)
      QZGetPrivateProfileString(d.section, d.key, d.defaultText, buffer, DWORD(size), optionFile);
    else
      CopyCut(buffer, size, d.defaultText);
  };
  if (row.field->kind == OptionKind::Text) {
    readText(reinterpret_cast<wchar_t*>(field), row.field->size);
    return false;
  }
  if (row.field->kind == OptionKind::Section) {
    FreeSection(row, record);
    *reinterpret_cast<wchar_t**>(field) = CopyIniSection(d.section, optionFile);
    return false;
  }
  wchar_t scratch[kScratchSize] = {};
  readText(scratch, kScratchSize);
  Convert(row, record, scratch, d.key, d.defaultText);
  if (row.field->read != ReadRule::Constructions) return false;
  for (wchar_t* c = scratch; *c; ++c) *c = wchar_t(towlower(*c));
  return wcscmp(scratch, L"on") == 0;
}

void SetConstruction(const RowView& row, void* record) {
  if (row.field->kind == OptionKind::Lookup) *reinterpret_cast<int*>(At(record, *row.field)) = 1;
}

void FreeSection(const RowView& row, void* record) {
  if (row.field->kind != OptionKind::Section) return;
  wchar_t*& copy = *reinterpret_cast<wchar_t**>(At(record, *row.field));
  delete[] copy;
  copy = nullptr;
}

int IntValue(const OptionField& field, const void* record) {
  if (field.kind != OptionKind::Lookup && field.kind != OptionKind::Integer) return 0;
  return *reinterpret_cast<const int*>(At(record, field));
}

double NumberValue(const OptionField& field, const void* record) {
  if (field.kind == OptionKind::Number) return *reinterpret_cast<const double*>(At(record, field));
  return IntValue(field, record);
}

wchar_t* CopyIniSection(const wchar_t* section, const wchar_t* optionFile) {
  if (!optionFile) return nullptr;
  DWORD copied = GetPrivateProfileSectionW(section, g_sectionScratch, kSectionScratchSize, optionFile);
  if (copied < 1 || copied >= kSectionScratchSize) return nullptr;
  wchar_t* copy = new wchar_t[copied + 1];
  wmemcpy(copy, g_sectionScratch, copied + 1);
  return copy;
}

void SendReportHead(ULONG kind, unsigned int message) { SendClientMessage(kind, LoadText(message)); }

void SendReportLine(ULONG kind, const OptionReport& report, const OptionField& field, const void* record,
                    const double* readBack) {
  int value = IntValue(field, record);
  switch (report.form) {
    case ReportForm::OnOff:
      SendWithWord(kind, report.message, LoadText(value ? kMsgWordOn : kMsgWordOff));
      break;
    case ReportForm::ValueWord: {
      const ReportWord& w = report.words[value >= 0 && value < report.count ? value : report.count - 1];
      SendWithWord(kind, report.message, w.text ? GUserText(w.text) : LoadText(w.message));
      break;
    }
    case ReportForm::ValueMessage:
      if (value >= 0 && value < report.count && report.messages[value])
        SendWithWord(kind, report.messages[value], LoadText(kMsgWordOn));
      break;
    case ReportForm::ReadBack:
      if (NumberValue(field, record) != 0 && readBack) {
        GUserText line;
        line.FormatString(GetMessageModule(), report.message, readBack[report.readBackIndex]);
        SendClientMessage(kind, line);
      }
      break;
  }
}

void SendReportEnd() { SendClientMessage(kMsgKindSectionEnd, L""); }

}  // namespace optionrows
