// The options of a translator class as one table: a row per option names
// where the option file holds it, the record field it fills, the appliers'
// calls that hand it to the translator and the report lines that show it to
// the client. One reader, one applier and one report walk the tables of all
// classes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "OptionLookup.h"

// What a row's field holds and how the reader fills it.
enum class OptionKind : unsigned char {
  Text,     // wchar_t[size], read straight into the field
  Lookup,   // int, the text looked up in the row's value table
  Number,   // double, a decimal floating-point number (no number: 0.0)
  Integer,  // int, a decimal integer (no number: 0)
  Section,  // wchar_t*, the record's copy of the whole section, null for none
};

// When the reader takes a row.
enum class ReadRule : unsigned char {
  InOrder,        // at its place in the table
  First,          // before every other row
  Never,          // not read: the field keeps its default
  Constructions,  // in order; its text "on" (any case) sets every
                  // Construction row to 1 in place of reading it
  Construction,   // governed by the Constructions row
};

// Where a row lives in its record.
struct OptionField {
  OptionKind kind;
  const OptionValue* table;  // Lookup rows
  size_t offset;
  int size;                  // Text rows: characters, terminator included
  ReadRule read;
};

// One call of an applier: its place in the applier (from 1; 0: none) and
// what it does with the row's value (Lookup and Integer rows; 0 for others)
// and the record. Target is what the applier is given besides the record.
template <class Record, class Target>
struct OptionCall {
  int position;
  void (*call)(const Record& record, int value, Target& target);
};

// Calls of the usual kinds: a switch handed to its setter, and a setter
// called only to switch its option on.
template <class Record, class Target, auto Setter>
void SwitchCall(const Record&, int on, Target&) {
  Setter(on != 0);
}
template <class Record, class Target, auto Setter>
void OnlyOnCall(const Record&, int on, Target&) {
  if (on) Setter(true);
}

// A fixed call of an applier that belongs to no row.
template <class Record, class Target>
struct FixedCall {
  int position;
  void (*call)(const Record& record, Target& target);
};

// A word of a report line: a text of its own or a numbered one.
struct ReportWord {
  const wchar_t* text;  // null: the message's text
  unsigned int message;
};

// How a report line is made from its row.
enum class ReportForm : unsigned char {
  OnOff,         // the message with the "on" or "off" word of the value
  ValueWord,     // the message with words[value]; any other value: the last word
  ValueMessage,  // messages[value] (0: no line) with the "on" word
  ReadBack,      // the message with the number the class read back from the
                 // translator (readBack[index]); no line while the field is 0
};

struct OptionReport {
  int position;  // in the report, from 1; 0: not reported
  unsigned int message;
  ReportForm form;
  const ReportWord* words;    // ValueWord
  int count;                  // of words or messages
  const unsigned* messages;   // ValueMessage, by value
  int readBackIndex;          // ReadBack
};

constexpr OptionReport OnOffLine(int position, unsigned int message) {
  return {position, message, ReportForm::OnOff, nullptr, 0, nullptr, 0};
}
template <size_t N>
constexpr OptionReport WordLine(int position, unsigned int message, const ReportWord (&words)[N]) {
  return {position, message, ReportForm::ValueWord, words, int(N), nullptr, 0};
}
template <size_t N>
constexpr OptionReport MessageLine(int position, const unsigned (&messages)[N]) {
  return {position, 0, ReportForm::ValueMessage, nullptr, int(N), messages, 0};
}
constexpr OptionReport ReadBackLine(int position, unsigned int message, int index) {
  return {position, message, ReportForm::ReadBack, nullptr, 0, nullptr, index};
}

template <class Record, class Target>
struct OptionRow {
  OptionDescriptor option;  // section, key, enabled flag, default text
  OptionField field;
  OptionCall<Record, Target> onImport, onExport;
  OptionReport importReport, exportReport;
};

enum class OptionDirection { Import, Export };

// The target of appliers that are given nothing besides the record.
struct NoTarget {};

// A class's table with the rest of its appliers and report heads.
template <class Record, class Target>
struct OptionTable {
  const OptionRow<Record, Target>* rows;
  int count;
  const FixedCall<Record, Target>* importFixed;  // null-terminated by call
  const FixedCall<Record, Target>* exportFixed;
  unsigned int importHeader;  // the report's first message
  unsigned int exportHeader;
};

// Row helpers for the tables.
#define OPTION_TEXT(Record, member) \
  {OptionKind::Text, nullptr, offsetof(Record, member), int(sizeof(Record::member) / sizeof(wchar_t)), ReadRule::InOrder}
#define OPTION_FIELD(Record, member, kind, table, rule) {kind, table, offsetof(Record, member), 0, rule}

// Walkers over untyped records: the templates below hand them the record's
// address.
namespace optionrows {

struct RowView {
  const OptionDescriptor* option;
  const OptionField* field;
};

// The option file as one reading of a record sees it. The reading asks the
// platform's profile reader once for the file's section names, then reads
// each section it needs that the file has, whole, once; a key is looked up
// in that copy as the profile reader looks it up (the first line of the
// key, case ignored, blanks around the name and the value dropped). A value
// the profile reader would change (a quoted one) and a key of a section
// that did not fit are read with QZGetPrivateProfileString itself. Nothing
// outlives the reading: every record reads the file anew.
class OptionFile {
 public:
  // A null path reads as a missing file: every key gives its default and
  // every section none; so does a path that names a device or a pipe.
  explicit OptionFile(const wchar_t* path);
  OptionFile(const OptionFile&) = delete;
  OptionFile& operator=(const OptionFile&) = delete;

  // What QZGetPrivateProfileString(section, key, defaultText, buffer, size,
  // path) gives.
  void GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText, wchar_t* buffer,
                 DWORD size);
  // The named section whole, in a buffer of new[] (null for a missing or
  // empty section): every line with its terminator, then the closing
  // terminator.
  wchar_t* CopySection(const wchar_t* section);

 private:
  struct Section {
    std::wstring name;
    std::vector<wchar_t> lines;  // as the platform gave them, closing terminator included
    bool whole;                  // false: the section did not fit
  };
  const Section& Read(const wchar_t* section);
  // False when the file has no section of that name: the list of its
  // sections, read once, saves reading each section it lacks.
  bool MayHold(const wchar_t* section);

  const wchar_t* m_path;
  std::vector<Section> m_sections;
  bool m_namesRead = false, m_namesKnown = false;
  // The file holds a NUL byte: the platform's section copy ends a line at
  // it, while its reading of a key keeps what follows it, so such a file is
  // read key by key.
  bool m_holdsNul = false;
  std::vector<wchar_t> m_names;
};

void FillDefault(const RowView& row, void* record);
// Reads one row from the option file into the record; for a Constructions
// row, tells whether its text was "on".
bool ReadRow(const RowView& row, void* record, OptionFile& optionFile);
void SetConstruction(const RowView& row, void* record);
void FreeSection(const RowView& row, void* record);
// The field's value as the appliers take it, or as a double.
int IntValue(const OptionField& field, const void* record);
double NumberValue(const OptionField& field, const void* record);

// Sends a report line; kind is the class's information kind.
void SendReportHead(ULONG kind, unsigned int message);
void SendReportLine(ULONG kind, const OptionReport& report, const OptionField& field, const void* record,
                    const double* readBack);
void SendReportEnd();

}  // namespace optionrows

template <class Record, class Target>
optionrows::RowView ViewOf(const OptionRow<Record, Target>& row) {
  return {&row.option, &row.field};
}

// Every field from its row's default text: texts copied (cut to the field),
// Lookup rows LookupOptionValue(default, table) with no key and no second
// default, numbers parsed, sections null.
template <class Record, class Target>
void FillOptionDefaults(const OptionTable<Record, Target>& table, Record& record) {
  for (int i = 0; i < table.count; ++i) optionrows::FillDefault(ViewOf(table.rows[i]), &record);
}

// Fills the record from the option file: First rows, then the others in
// table order; Never rows and rows whose enabled flag is 0 are left alone.
// An option file that names a device or a pipe reads as a missing one.
template <class Record, class Target>
void ReadOptionFile(const OptionTable<Record, Target>& table, const wchar_t* optionFile, Record& record) {
  optionrows::OptionFile file(optionFile);
  bool constructionsOn = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < table.count; ++i) {
      const OptionRow<Record, Target>& row = table.rows[i];
      if ((row.field.read == ReadRule::First) != (pass == 0)) continue;
      if (row.field.read == ReadRule::Never || !row.option.enabled) continue;
      if (row.field.read == ReadRule::Construction && constructionsOn) {
        optionrows::SetConstruction(ViewOf(row), &record);
        continue;
      }
      bool on = optionrows::ReadRow(ViewOf(row), &record, file);
      if (row.field.read == ReadRule::Constructions) constructionsOn = on;
    }
  }
}

// The field of a row: an int of a Lookup or Integer row, the text of a Text
// row (with its size), the number of a Number row; null for another kind.
template <class Record, class Target>
int* IntFieldOf(const OptionTable<Record, Target>& table, Record& record, int row) {
  if (row < 0 || row >= table.count) return nullptr;
  const OptionField& f = table.rows[row].field;
  if (f.kind != OptionKind::Lookup && f.kind != OptionKind::Integer) return nullptr;
  return reinterpret_cast<int*>(reinterpret_cast<char*>(&record) + f.offset);
}
template <class Record, class Target>
wchar_t* TextFieldOf(const OptionTable<Record, Target>& table, Record& record, int row, int* size) {
  if (row < 0 || row >= table.count || table.rows[row].field.kind != OptionKind::Text) return nullptr;
  if (size) *size = table.rows[row].field.size;
  return reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(&record) + table.rows[row].field.offset);
}
template <class Record, class Target>
double* NumberFieldOf(const OptionTable<Record, Target>& table, Record& record, int row) {
  if (row < 0 || row >= table.count || table.rows[row].field.kind != OptionKind::Number) return nullptr;
  return reinterpret_cast<double*>(reinterpret_cast<char*>(&record) + table.rows[row].field.offset);
}

// Frees the record's section copies and sets their pointers to null.
template <class Record, class Target>
void FreeOptionSections(const OptionTable<Record, Target>& table, Record& record) {
  for (int i = 0; i < table.count; ++i) optionrows::FreeSection(ViewOf(table.rows[i]), &record);
}

// Makes the applier's calls of one direction in the order of their
// positions.
template <class Record, class Target>
void ApplyOptions(const OptionTable<Record, Target>& table, OptionDirection direction, const Record& record,
                  Target& target) {
  const FixedCall<Record, Target>* fixed =
      direction == OptionDirection::Import ? table.importFixed : table.exportFixed;
  int last = 0;
  for (int i = 0; i < table.count; ++i) {
    const OptionCall<Record, Target>& c =
        direction == OptionDirection::Import ? table.rows[i].onImport : table.rows[i].onExport;
    if (c.position > last) last = c.position;
  }
  for (const FixedCall<Record, Target>* f = fixed; f && f->call; ++f)
    if (f->position > last) last = f->position;
  for (int position = 1; position <= last; ++position) {
    for (int i = 0; i < table.count; ++i) {
      const OptionRow<Record, Target>& row = table.rows[i];
      const OptionCall<Record, Target>& c = direction == OptionDirection::Import ? row.onImport : row.onExport;
      if (c.position == position && c.call) c.call(record, optionrows::IntValue(row.field, &record), target);
    }
    for (const FixedCall<Record, Target>* f = fixed; f && f->call; ++f)
      if (f->position == position) f->call(record, target);
  }
}

// The option report of one direction: its head, the rows' lines in the
// order of their positions, the section end. readBack holds the numbers of
// ReadBack lines (may be null when there are none).
template <class Record, class Target>
void ReportOptions(const OptionTable<Record, Target>& table, OptionDirection direction, const Record& record,
                   ULONG infoKind, const double* readBack = nullptr) {
  bool import = direction == OptionDirection::Import;
  optionrows::SendReportHead(infoKind, import ? table.importHeader : table.exportHeader);
  int last = 0;
  for (int i = 0; i < table.count; ++i) {
    const OptionReport& r = import ? table.rows[i].importReport : table.rows[i].exportReport;
    if (r.position > last) last = r.position;
  }
  for (int position = 1; position <= last; ++position)
    for (int i = 0; i < table.count; ++i) {
      const OptionReport& r = import ? table.rows[i].importReport : table.rows[i].exportReport;
      if (r.position == position) optionrows::SendReportLine(infoKind, r, table.rows[i].field, &record, readBack);
    }
  optionrows::SendReportEnd();
}
