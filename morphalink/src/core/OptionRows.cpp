#include "OptionRows.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "ClientMessages.h"
#include "DiskFile.h"
#include "GUserText.h"
#include "Wexley.h"

namespace optionrows {

namespace {

// Size of the scratch text of non-text rows, terminator included.
constexpr int kScratchSize = 260;
// The process-wide scratch area of section reads; conversions run one at a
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

// The blanks the profile reader drops around names and values.
bool IsProfileBlank(wchar_t c) { return (c >= 0x09 && c <= 0x0d) || c == 0x1a || c == L' '; }

void TrimProfileBlanks(const wchar_t*& begin, const wchar_t*& end) {
  while (begin < end && IsProfileBlank(*begin)) ++begin;
  while (end > begin && IsProfileBlank(end[-1])) --end;
}

// Whether a section name of the file may name the section the reader asks
// for (an ASCII name): the same ASCII letters, case ignored; a name with any
// other character may, since platforms fold those letters differently.
bool SameAsciiName(const wchar_t* name, const wchar_t* wanted) {
  for (;; ++name, ++wanted) {
    if (*name >= 0x80) return true;
    wchar_t a = *name >= L'A' && *name <= L'Z' ? wchar_t(*name + 32) : *name;
    wchar_t b = *wanted >= L'A' && *wanted <= L'Z' ? wchar_t(*wanted + 32) : *wanted;
    if (a != b) return false;
    if (!a) return true;
  }
}

// What one open of the option file tells: whether it names something other
// than a disk file or folder (a device or a pipe), and whether a disk file
// holds a NUL byte. A path that does not open is not judged: the profile
// reader meets it as it would.
struct FileProbe {
  bool deviceOrPipe = false;
  bool holdsNul = false;
};
FileProbe ProbeFile(const wchar_t* path) {
  FileProbe probe;
  if (!path || !*path) return probe;
  HANDLE file = qzio::OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) {
    probe.deviceOrPipe = GetLastError() == qzio::kNotADiskFile;  // never read: a read may wait for good
    return probe;
  }
  char chunk[16384];
  DWORD got = 0;
  // A folder gives no bytes; a disk file's read comes back short only at its end.
  while (!probe.holdsNul && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    probe.holdsNul = memchr(chunk, 0, got) != nullptr;
    if (got < sizeof chunk) break;
  }
  CloseHandle(file);
  return probe;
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

bool ReadRow(const RowView& row, void* record, OptionFile& optionFile) {
  const OptionDescriptor& d = *row.option;
  char* field = At(record, *row.field);
  if (row.field->kind == OptionKind::Text) {
    optionFile.GetString(d.section, d.key, d.defaultText, reinterpret_cast<wchar_t*>(field), DWORD(row.field->size));
    return false;
  }
  if (row.field->kind == OptionKind::Section) {
    FreeSection(row, record);
    *reinterpret_cast<wchar_t**>(field) = optionFile.CopySection(d.section);
    return false;
  }
  wchar_t scratch[kScratchSize] = {};
  optionFile.GetString(d.section, d.key, d.defaultText, scratch, kScratchSize);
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

bool OptionFile::MayHold(const wchar_t* section) {
  if (!m_path || !*m_path) return true;
  if (!m_namesRead) {
    m_namesRead = true;
    DWORD copied = GetPrivateProfileSectionNamesW(g_sectionScratch, kSectionScratchSize, m_path);
    // A list that does not fit tells nothing.
    m_namesKnown = copied + 2 < kSectionScratchSize;
    if (m_namesKnown) m_names.assign(g_sectionScratch, g_sectionScratch + copied);
    m_names.push_back(L'\0');
  }
  if (!m_namesKnown) return true;
  for (const wchar_t* name = m_names.data(); *name; name += wcslen(name) + 1)
    if (SameAsciiName(name, section)) return true;
  return false;
}

OptionFile::OptionFile(const wchar_t* path) : m_path(path) {
  FileProbe probe = ProbeFile(path);
  if (probe.deviceOrPipe) m_path = nullptr;
  m_holdsNul = probe.holdsNul;
}

const OptionFile::Section& OptionFile::Read(const wchar_t* section) {
  for (const Section& s : m_sections)
    if (s.name == section) return s;
  DWORD copied = m_path && MayHold(section)
                     ? GetPrivateProfileSectionW(section, g_sectionScratch, kSectionScratchSize, m_path)
                     : 0;
  Section s;
  s.name = section;
  // A section that does not fit comes back cut, ending two characters short.
  s.whole = copied + 2 < kSectionScratchSize;
  if (copied >= kSectionScratchSize) copied = 0;
  s.lines.assign(g_sectionScratch, g_sectionScratch + copied);
  s.lines.push_back(L'\0');
  m_sections.push_back(std::move(s));
  return m_sections.back();
}

wchar_t* OptionFile::CopySection(const wchar_t* section) {
  const Section& s = Read(section);
  if (s.lines.size() < 2) return nullptr;
  wchar_t* copy = new wchar_t[s.lines.size()];
  wmemcpy(copy, s.lines.data(), s.lines.size());
  return copy;
}

void OptionFile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText, wchar_t* buffer,
                           DWORD size) {
  if (!buffer || size == 0) return;
  if (m_path && m_holdsNul) {
    QZGetPrivateProfileString(section, key, defaultText, buffer, size, m_path);
    return;
  }
  const Section* s = section && key && m_path && *m_path ? &Read(section) : nullptr;
  const wchar_t* value = nullptr;
  const wchar_t* valueEnd = nullptr;
  bool line = false;  // the key has a line
  for (const wchar_t* at = s && s->whole ? s->lines.data() : L""; *at && !line; at += wcslen(at) + 1) {
    const wchar_t* end = at + wcslen(at);
    const wchar_t* equals = wmemchr(at, L'=', size_t(end - at));
    const wchar_t* name = at;
    const wchar_t* nameEnd = equals ? equals : end;
    TrimProfileBlanks(name, nameEnd);
    if (CompareStringOrdinal(name, int(nameEnd - name), key, -1, TRUE) != CSTR_EQUAL) continue;
    line = true;
    if (!equals) break;  // a key without "=" has no value
    value = equals + 1;
    valueEnd = end;
    TrimProfileBlanks(value, valueEnd);
  }
  // What the profile reader alone knows: its quotes, and a section cut short.
  if (m_path && (!s || !s->whole || (value && value < valueEnd && (*value == L'"' || *value == L'\'')))) {
    QZGetPrivateProfileString(section, key, defaultText, buffer, size, m_path);
    return;
  }
  if (!value) {
    // The default, less its trailing blanks.
    value = defaultText ? defaultText : L"";
    valueEnd = value + wcslen(value);
    while (valueEnd > value && valueEnd[-1] == L' ') --valueEnd;
  }
  size_t n = size_t(valueEnd - value) < size_t(size) - 1 ? size_t(valueEnd - value) : size_t(size) - 1;
  wmemcpy(buffer, value, n);
  buffer[n] = L'\0';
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
