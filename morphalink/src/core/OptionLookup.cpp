#include "OptionLookup.h"

#include <windows.h>

#include <cwchar>

const OptionValue OnOffValues[] = {{L"On", 1, 1}, {L"Off", 1, 0}, {L"", 0, 0}};

namespace {

// Appends to a bounded line, always keeping it terminated.
class DiagnosticLine {
 public:
  DiagnosticLine() { m_text[0] = L'\0'; }
  void Clear() {
    m_length = 0;
    m_text[0] = L'\0';
  }
  void Append(const wchar_t* text) {
    if (!text) text = L"(null)";
    while (*text && m_length < kOptionDiagnosticSize - 1) m_text[m_length++] = *text++;
    m_text[m_length] = L'\0';
  }
  const wchar_t* Text() const { return m_text; }
  int Length() const { return m_length; }

 private:
  wchar_t m_text[kOptionDiagnosticSize];
  int m_length = 0;
};

// The lines of one miss, each made in the line buffer and kept, go to the
// debugger output in one call: each call is a trip through the platform's
// exception dispatch.
class Diagnostic {
 public:
  void Keep(const DiagnosticLine& line) {
    std::wmemcpy(m_text + m_length, line.Text(), size_t(line.Length()));
    m_length += line.Length();
    m_text[m_length++] = L'\n';
    m_text[m_length] = L'\0';
  }
  void Emit() const { OutputDebugStringW(m_text); }

 private:
  wchar_t m_text[3 * kOptionDiagnosticSize + 1] = {};
  int m_length = 0;
};

// Three lines, one after the other in the same buffer; they go only to the
// debugger output.
void ReportMiss(const wchar_t* text, const OptionValue* table, const wchar_t* key,
                const wchar_t* defaultText) {
  Diagnostic diagnostic;
  DiagnosticLine line;
  line.Append(L"An invalid value of \"");
  line.Append(text);
  line.Append(L"\" was given for option \"");
  line.Append(key);
  line.Append(L"\"..");
  diagnostic.Keep(line);

  line.Clear();
  line.Append(L"   Valid values for this option are: [");
  if (table[0].text[0]) {
    line.Append(table[0].text);
    for (const OptionValue* row = table + 1; row->text[0]; ++row)
      if (row->enabled) {
        line.Append(L" | ");
        line.Append(row->text);
      }
  }
  line.Append(L"]");
  diagnostic.Keep(line);

  line.Clear();
  line.Append(L"   The default value of \"");
  line.Append(defaultText);
  line.Append(L"\" will be used..");
  diagnostic.Keep(line);
  diagnostic.Emit();
}

const OptionValue* FindRow(const wchar_t* text, const OptionValue* table) {
  if (!text) return nullptr;
  for (const OptionValue* row = table; row->text[0]; ++row)
    if (row->enabled && _wcsicmp(row->text, text) == 0) return row;
  return nullptr;
}

}  // namespace

int LookupOptionValue(const wchar_t* text, const OptionValue* table, const wchar_t* key,
                      const wchar_t* defaultText) {
  if (const OptionValue* row = FindRow(text, table)) return row->value;
  ReportMiss(text, table, key, defaultText);
  if (!defaultText) return table[0].value;
  if (const OptionValue* row = FindRow(defaultText, table)) return row->value;
  ReportMiss(defaultText, table, nullptr, nullptr);
  return table[0].value;
}
