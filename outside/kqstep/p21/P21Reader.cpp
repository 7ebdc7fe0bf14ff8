// Bounded reader of ISO 10303-21 exchange structures.
#include "P21Model.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace p21 {

// Writes the instances of a table form's read straight into the table, as
// InstanceTable::Add would write them.
class TableWriter {
 public:
  explicit TableWriter(InstanceTable& table) : table_(table) {}

  // Records where this instance's text and references start. The entry is pushed only by End, so
  // an instance whose parse throws leaves stray text but no entry; the table readers then discard
  // the whole table.
  void Begin(uint64_t id) {
    entry_ = InstanceTable::Entry{id, table_.text_.size(), table_.refs_.size(), InstanceTable::kNoRep};
    representation_ = false;
    name_.clear();
    Put('#');
    Decimal(id);
    Put('=');
  }
  void Put(char c) { table_.text_.push_back(c); }
  void Put(const std::string& s) { table_.text_.append(s); }
  // Strings go back through EncodeString, quotes included, so the table holds the same text
  // WriteValue would give for a decoded string.
  void String(const std::string& utf8) { table_.text_.append(EncodeString(utf8)); }
  // Each reference is written as "#n" and also appended to refs_ in order of appearance. RefsBegin
  // and RefsEnd then span the refs between this entry's offset and the next entry's.
  void Ref(uint64_t id) {
    Put('#');
    Decimal(id);
    table_.refs_.push_back(id);
  }
  // Writes a record's keyword; true when the record makes the instance a
  // shape representation (the first whose type ends so).
  bool RecordType(const std::string& type) {
    Put(type);
    // Only the first shape-representation record counts. In a complex instance with two such
    // records, the second is written but its type is not kept.
    if (representation_ || !IsShapeRepresentationType(type)) return false;
    representation_ = true;
    type_ = type;
    return true;
  }
  // Where the representation's name goes.
  std::string* Name() { return &name_; }
  // The representation's name is whatever the parser copied through Name(). Begin clears it, so a
  // complex instance, whose name is never copied, gets an empty name.
  void End() {
    table_.text_.append(";\n");
    if (representation_) {
      entry_.rep = static_cast<uint32_t>(table_.reps_.size());
      table_.reps_.push_back(InstanceTable::Rep{type_, name_});
    }
    table_.entries_.push_back(entry_);
  }

 private:
  // Fills the buffer from its end. Twenty places hold UINT64_MAX's 20 digits, and the do-while
  // writes "0" for zero. For example, 305 puts '5', '0', '3' from the back and appends "305".
  void Decimal(uint64_t n) {
    char digits[20];
    size_t k = sizeof digits;
    do {
      digits[--k] = char('0' + n % 10);
      n /= 10;
    } while (n);
    table_.text_.append(digits + k, sizeof digits - k);
  }

  InstanceTable& table_;
  InstanceTable::Entry entry_{};
  bool representation_ = false;
  std::string type_, name_;
};

namespace {

// Takes a parameter list that is read and dropped.
struct Discard {
  // Has the same Put/String/Ref members as TableWriter, so the ListText template can parse a list
  // and drop it.
  void Put(char) {}
  void Put(const std::string&) {}
  void String(const std::string&) {}
  void Ref(uint64_t) {}
};

enum class Tok { End, Keyword, Name, Integer, Real, String, Enum, Binary, LParen, RParen, Comma,
                 Semicolon, Equals, Dollar, Star };

// text holds the keyword, the number literal, the decoded string, the upper-case enumeration
// without dots, or the hex digits of a binary. name holds the number of an instance name.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  uint64_t name = 0;
};

// Thrown anywhere in the lexer or parser and caught only in Run, which turns it into a Status and
// the line.
class Failure {
 public:
  Failure(Status s, std::string what) : status(s), what(std::move(what)) {}
  Status status;
  std::string what;
};

class Lexer {
 public:
  Lexer(Source& source, const Limits& limits) : source_(source), limits_(limits) {}

  // Line on which the last token began.
  size_t line() const { return tokenLine_; }
  // Bytes read up to the end of the last token.
  size_t offset() const { return total_ - len_ + pos_; }

  // A UTF-8 byte order mark, which some writers put before the text.
  void SkipByteOrderMark() {
    static const unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
    // Only a first byte equal to the mark's first byte commits to reading the mark. A partial mark
    // then fails with its own message rather than as an unexpected character.
    if (Peek() != kMark[0]) return;
    for (unsigned char b : kMark) {
      if (Peek() != b) throw Failure(Status::Syntax, "malformed byte order mark");
      Get();
    }
  }

  Token Next() {
    SkipSpace();
    tokenLine_ = line_;
    Token t;
    int c = Peek();
    // A negative peek means the end of input; the parser decides whether ending here is allowed.
    if (c < 0) { t.kind = Tok::End; return t; }
    switch (c) {
      case '(': Get(); t.kind = Tok::LParen; return t;
      case ')': Get(); t.kind = Tok::RParen; return t;
      case ',': Get(); t.kind = Tok::Comma; return t;
      case ';': Get(); t.kind = Tok::Semicolon; return t;
      case '=': Get(); t.kind = Tok::Equals; return t;
      case '$': Get(); t.kind = Tok::Dollar; return t;
      case '*': Get(); t.kind = Tok::Star; return t;
      case '\'': return LexString();
      case '"': return LexBinary();
      case '.': return LexEnum();
      case '#': return LexName();
      default: break;
    }
    // A sign not followed by a digit fails in LexNumber, not here.
    if (c == '+' || c == '-' || IsDigit(c)) return LexNumber();
    // '!' opens a user-defined keyword.
    if (IsLetter(c) || c == '_' || c == '!') return LexKeyword();
    throw Failure(Status::Syntax, std::string("unexpected character '") + char(c) + "'");
  }

 private:
  static bool IsDigit(int c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  // Refills the buffer once it is consumed. eof_ makes the end sticky, so the source is not read
  // again after it returns nothing. The size limit is checked as each chunk arrives, before its
  // tokens are lexed.
  int Peek() {
    if (pos_ == len_) {
      if (eof_) return -1;
      len_ = source_.Read(buf_, sizeof buf_);
      pos_ = 0;
      if (len_ == 0) {
        eof_ = true;
        if (source_.Failed()) throw Failure(Status::ReadError, "the file could not be read");
        return -1;
      }
      total_ += len_;
      if (total_ > limits_.maxInputBytes) throw Failure(Status::TooLarge, "the file is too large");
    }
    return static_cast<unsigned char>(buf_[pos_]);
  }
  int Get() {
    int c = Peek();
    if (c >= 0) {
      ++pos_;
      // line_ counts every newline consumed, including those inside strings and comments, so error
      // lines match the file.
      if (c == '\n') ++line_;
    }
    return c;
  }
  void Put(std::string& s, int c) {
    // The check comes before the push, so a token may reach exactly maxTokenBytes but not exceed
    // it.
    if (s.size() >= limits_.maxTokenBytes) throw Failure(Status::TooLarge, "a token is too long");
    s.push_back(char(c));
  }

  void SkipSpace() {
    for (;;) {
      int c = Peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') { Get(); continue; }
      // A lone '/' is always an error, because outside a comment it starts no token.
      if (c == '/') {
        Get();
        if (Peek() != '*') throw Failure(Status::Syntax, "unexpected character '/'");
        Get();
        int prev = 0;
        for (;;) {
          int d = Get();
          if (d < 0) throw Failure(Status::Syntax, "unterminated comment");
          if (prev == '*' && d == '/') break;
          prev = d;
        }
        continue;
      }
      return;
    }
  }

  Token LexString() {
    Token t;
    t.kind = Tok::String;
    Get();
    std::string raw;
    for (;;) {
      int c = Get();
      if (c < 0) throw Failure(Status::Syntax, "unterminated string");
      // A string may be broken across lines; the breaks are dropped from its text.
      if (c == '\r' || c == '\n') continue;  // line breaks are not part of the text
      if (c == '\'') {
        // A doubled apostrophe is kept doubled in the raw body, because DecodeString receives the
        // text as it stood between the quotes.
        if (Peek() == '\'') { Get(); Put(raw, '\''); Put(raw, '\''); continue; }
        break;
      }
      Put(raw, c);
    }
    if (!DecodeString(raw, t.text)) throw Failure(Status::Syntax, "malformed string");
    return t;
  }

  Token LexBinary() {
    Token t;
    t.kind = Tok::Binary;
    Get();
    for (;;) {
      int c = Get();
      if (c < 0) throw Failure(Status::Syntax, "unterminated binary");
      if (c == '"') break;
      // Only upper-case hex digits are accepted.
      bool hex = IsDigit(c) || (c >= 'A' && c <= 'F');
      if (!hex) throw Failure(Status::Syntax, "malformed binary");
      Put(t.text, c);
    }
    // The first digit must be 0 through 3, as ISO 10303-21 limits it.
    if (t.text.empty() || t.text[0] < '0' || t.text[0] > '3') throw Failure(Status::Syntax, "malformed binary");
    return t;
  }

  Token LexEnum() {
    Token t;
    t.kind = Tok::Enum;
    Get();
    for (;;) {
      int c = Get();
      if (c == '.') break;
      if (c < 0 || !(IsLetter(c) || IsDigit(c) || c == '_'))
        throw Failure(Status::Syntax, "malformed enumeration");
      // Folded to upper case, so ".t." and ".T." give the same "T".
      Put(t.text, c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    // An empty name, as in "..", or one that starts with a digit, is rejected.
    if (t.text.empty() || IsDigit(t.text[0])) throw Failure(Status::Syntax, "malformed enumeration");
    return t;
  }

  Token LexName() {
    Token t;
    t.kind = Tok::Name;
    Get();
    if (!IsDigit(Peek())) throw Failure(Status::Syntax, "malformed instance name");
    uint64_t n = 0;
    while (IsDigit(Peek())) {
      int d = Get() - '0';
      // This holds exactly when n*10+d would pass UINT64_MAX. With n = 1844674407370955161 and d =
      // 6 the bound is 1844674407370955160, so the name, one past UINT64_MAX, gives TooLarge.
      if (n > (UINT64_MAX - d) / 10) throw Failure(Status::TooLarge, "instance name out of range");
      n = n * 10 + d;
    }
    // Leading zeros are accepted, so "#007" names 7, but "#0" is rejected.
    if (n == 0) throw Failure(Status::Syntax, "instance name 0");
    t.name = n;
    return t;
  }

  Token LexNumber() {
    Token t;
    t.kind = Tok::Integer;
    int c = Peek();
    if (c == '+' || c == '-') { Put(t.text, Get()); }
    if (!IsDigit(Peek())) throw Failure(Status::Syntax, "malformed number");
    while (IsDigit(Peek())) Put(t.text, Get());
    // A real needs a decimal point, though no digits after it ("1." is a Real). An exponent is
    // read only after the point, with 'e' normalised to 'E'.
    if (Peek() == '.') {
      t.kind = Tok::Real;
      Put(t.text, Get());
      while (IsDigit(Peek())) Put(t.text, Get());
      if (Peek() == 'E' || Peek() == 'e') {
        Get();
        Put(t.text, 'E');
        if (Peek() == '+' || Peek() == '-') Put(t.text, Get());
        if (!IsDigit(Peek())) throw Failure(Status::Syntax, "malformed real");
        while (IsDigit(Peek())) Put(t.text, Get());
      }
    }
    return t;
  }

  Token LexKeyword() {
    Token t;
    t.kind = Tok::Keyword;
    if (Peek() == '!') Put(t.text, Get());
    // Hyphens are lexed only so that the two section keywords can be read; every other hyphenated
    // keyword is rejected just below.
    while (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_' || Peek() == '-') {
      int c = Get();
      Put(t.text, c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    if (t.text.empty() || t.text == "!") throw Failure(Status::Syntax, "malformed keyword");
    if (t.text.find('-') != std::string::npos && t.text != "ISO-10303-21" && t.text != "END-ISO-10303-21")
      throw Failure(Status::Syntax, "malformed keyword " + t.text);
    return t;
  }

  Source& source_;
  const Limits& limits_;
  char buf_[16384];
  size_t pos_ = 0, len_ = 0, total_ = 0, line_ = 1, tokenLine_ = 1;
  bool eof_ = false;
};

// Keeps one token of look-ahead in cur_; every consumer calls Advance after taking a token.
class Parser {
 public:
  Parser(Source& source, const Limits& limits) : lex_(source, limits), limits_(limits) {}

  size_t line() const { return lex_.line(); }

  // Calls readOne for each instance of the data section, with the instance's
  // name as the current token.
  template <typename ReadOne>
  void File(Header& header, ReadOne readOne) {
    // A byte order mark is allowed only before the first token.
    lex_.SkipByteOrderMark();
    Advance();
    ExpectKeyword("ISO-10303-21");
    Expect(Tok::Semicolon);
    ExpectKeyword("HEADER");
    size_t offset = lex_.offset();
    // The header budget is counted from the end of the HEADER keyword. The min keeps the sum from
    // wrapping; with offset 30 and a 1 MiB budget, the header may end at byte 30 + 1048576.
    headerEnd_ = offset + std::min(limits_.maxHeaderBytes, SIZE_MAX - offset);
    Expect(Tok::Semicolon);
    while (!IsKeyword("ENDSEC")) {
      Record r = RecordBody();
      Expect(Tok::Semicolon);
      HeaderEntity(r, header);
    }
    // cur_ already holds ENDSEC, read under the budget. Lifting the limit before the next Advance
    // leaves the data section bounded only by maxInputBytes.
    headerEnd_ = SIZE_MAX;
    Advance();
    Expect(Tok::Semicolon);
    bool anyData = false;
    // Several DATA sections are accepted; their instances go to readOne one after another, as if
    // in one section.
    while (IsKeyword("DATA")) {
      anyData = true;
      Advance();
      if (cur_.kind == Tok::LParen) {  // section name and schema of edition 3
        Discard none;
        ListText(none);
      }
      Expect(Tok::Semicolon);
      while (cur_.kind == Tok::Name) readOne();
      ExpectKeyword("ENDSEC");
      Expect(Tok::Semicolon);
    }
    if (!anyData) throw Failure(Status::Syntax, "no DATA section");
    ExpectKeyword("END-ISO-10303-21");
    Expect(Tok::Semicolon);
    // Only whitespace and comments may follow the closing keyword.
    if (cur_.kind != Tok::End) throw Failure(Status::Syntax, "text after END-ISO-10303-21");
  }

  template <typename ReadOne>
  void Instances(ReadOne readOne) {
    Advance();
    while (cur_.kind == Tok::Name) readOne();
    // A bare list has no header and must run to the end of input.
    if (cur_.kind != Tok::End) throw Failure(Status::Syntax, "instance expected");
  }

  Instance InstanceBody() {
    // Counted before parsing, across all DATA sections, so maxInstances bounds the whole file.
    CountInstance();
    Instance inst;
    inst.id = cur_.name;
    Advance();
    Expect(Tok::Equals);
    if (cur_.kind == Tok::LParen) {
      inst.complex = true;
      Advance();
      while (cur_.kind == Tok::Keyword) inst.records.push_back(RecordBody());
      if (inst.records.empty()) throw Failure(Status::Syntax, "empty complex instance");
      Expect(Tok::RParen);
    } else {
      inst.records.push_back(RecordBody());
    }
    Expect(Tok::Semicolon);
    return inst;
  }

  // The same instance written straight from its tokens, as WriteInstance
  // writes it, with the same checks in the same order.
  void InstanceText(TableWriter& out) {
    CountInstance();
    uint64_t id = cur_.name;
    Advance();
    Expect(Tok::Equals);
    // Begin comes only after the '=' is checked, so the name and '=' are written together with the
    // body that follows.
    out.Begin(id);
    if (cur_.kind == Tok::LParen) {
      out.Put('(');
      Advance();
      size_t records = 0;
      // The records of a complex instance are passed as not simple, so no name is copied for them.
      for (; cur_.kind == Tok::Keyword; ++records) RecordText(out, false);
      if (records == 0) throw Failure(Status::Syntax, "empty complex instance");
      Expect(Tok::RParen);
      out.Put(')');
    } else {
      RecordText(out, true);
    }
    Expect(Tok::Semicolon);
    // End runs only after the ';', so a failing instance never gets an entry.
    out.End();
  }

 private:
  void Advance() {
    cur_ = lex_.Next();
    // The header check follows every token, using the bytes read to the token's end. A header
    // entity can therefore run past the budget by at most one token before the read fails.
    if (lex_.offset() > headerEnd_) throw Failure(Status::TooLarge, "the header is too large");
  }
  void CountInstance() {
    if (++count_ > limits_.maxInstances) throw Failure(Status::TooLarge, "too many instances");
  }
  bool IsKeyword(const char* k) const { return cur_.kind == Tok::Keyword && cur_.text == k; }
  void Expect(Tok kind) {
    if (cur_.kind != kind) throw Failure(Status::Syntax, "unexpected token");
    Advance();
  }
  void ExpectKeyword(const char* k) {
    if (!IsKeyword(k)) throw Failure(Status::Syntax, std::string(k) + " expected");
    Advance();
  }

  Record RecordBody() {
    if (cur_.kind != Tok::Keyword) throw Failure(Status::Syntax, "entity keyword expected");
    Record r;
    r.type = cur_.text;
    Advance();
    r.params = ParameterList();
    return r;
  }

  std::vector<Value> ParameterList() {
    Expect(Tok::LParen);
    // Each list, the record's own included, counts one level. With maxDepth 64, a record may nest
    // lists 63 deep inside its parameter list.
    if (++depth_ > limits_.maxDepth) throw Failure(Status::TooLarge, "nesting too deep");
    std::vector<Value> items;
    if (cur_.kind != Tok::RParen) {
      for (;;) {
        items.push_back(Parameter());
        if (cur_.kind == Tok::Comma) { Advance(); continue; }
        break;
      }
    }
    Expect(Tok::RParen);
    // Decremented only on success; a throw abandons the whole parse, so the count need not be
    // restored.
    --depth_;
    return items;
  }

  Value Parameter() {
    Value v;
    switch (cur_.kind) {
      case Tok::Dollar: v.kind = Value::Kind::Null; Advance(); return v;
      case Tok::Star: v.kind = Value::Kind::Derived; Advance(); return v;
      case Tok::Integer: v.kind = Value::Kind::Integer; break;
      case Tok::Real: v.kind = Value::Kind::Real; break;
      case Tok::String: v.kind = Value::Kind::String; break;
      case Tok::Enum: v.kind = Value::Kind::Enum; break;
      case Tok::Binary: v.kind = Value::Kind::Binary; break;
      case Tok::Name: v.kind = Value::Kind::Ref; v.ref = cur_.name; Advance(); return v;
      case Tok::LParen: v.kind = Value::Kind::List; v.items = ParameterList(); return v;
      case Tok::Keyword: {
        v.kind = Value::Kind::Typed;
        v.text = cur_.text;
        Advance();
        v.items = ParameterList();
        // A typed parameter wraps exactly one value, as in LENGTH_MEASURE(2.5); "X()" or "X(1,2)"
        // fail.
        if (v.items.size() != 1) throw Failure(Status::Syntax, "typed parameter needs one value");
        return v;
      }
      default: throw Failure(Status::Syntax, "parameter expected");
    }
    // The text is moved out because Advance overwrites cur_ anyway.
    v.text = std::move(cur_.text);
    Advance();
    return v;
  }

  // A record of an instance being written; `simple` when it is the
  // instance's only one (then a representation's name is its first
  // parameter).
  void RecordText(TableWriter& out, bool simple) {
    if (cur_.kind != Tok::Keyword) throw Failure(Status::Syntax, "entity keyword expected");
    bool representation = out.RecordType(cur_.text);
    Advance();
    // The name is captured only when this record is the instance's shape-representation record and
    // the instance is simple.
    ListText(out, representation && simple ? out.Name() : nullptr);
  }

  // A parameter list as WriteValue writes a list; the number of its items.
  // With `first` given, a string as the first item is copied there.
  template <typename Out>
  size_t ListText(Out& out, std::string* first = nullptr) {
    Expect(Tok::LParen);
    if (++depth_ > limits_.maxDepth) throw Failure(Status::TooLarge, "nesting too deep");
    out.Put('(');
    size_t n = 0;
    if (cur_.kind != Tok::RParen) {
      for (;;) {
        // Items are separated by commas with no spaces. "( 1 , 'a' )" becomes "(1,'a')", with the
        // string re-encoded through EncodeString.
        if (n) out.Put(',');
        else if (first && cur_.kind == Tok::String) *first = cur_.text;
        ParameterText(out);
        ++n;
        if (cur_.kind != Tok::Comma) break;
        Advance();
      }
    }
    Expect(Tok::RParen);
    out.Put(')');
    --depth_;
    return n;
  }

  template <typename Out>
  void ParameterText(Out& out) {
    switch (cur_.kind) {
      case Tok::Dollar: out.Put('$'); break;
      case Tok::Star: out.Put('*'); break;
      case Tok::Integer:
      case Tok::Real: out.Put(cur_.text); break;
      case Tok::String: out.String(cur_.text); break;
      case Tok::Enum: out.Put('.'); out.Put(cur_.text); out.Put('.'); break;
      case Tok::Binary: out.Put('"'); out.Put(cur_.text); out.Put('"'); break;
      case Tok::Name: out.Ref(cur_.name); break;
      // Return without Advance: the nested ListText has already consumed its ')'.
      case Tok::LParen: ListText(out); return;
      case Tok::Keyword:
        out.Put(cur_.text);
        Advance();
        // The same one-value rule as Parameter, checked on the written list's item count.
        if (ListText(out) != 1) throw Failure(Status::Syntax, "typed parameter needs one value");
        return;
      default: throw Failure(Status::Syntax, "parameter expected");
    }
    Advance();
  }

  static std::vector<std::string> Strings(const Value& v) {
    std::vector<std::string> out;
    if (v.kind == Value::Kind::List)
      for (const Value& item : v.items)
        if (item.kind == Value::Kind::String) out.push_back(item.text);
    return out;
  }
  static std::string Text(const std::vector<Value>& p, size_t i) {
    // A missing or non-string parameter gives an empty text.
    return i < p.size() && p[i].kind == Value::Kind::String ? p[i].text : std::string();
  }

  // Header entities other than these three are parsed, checked and ignored.
  static void HeaderEntity(const Record& r, Header& h) {
    const auto& p = r.params;
    if (r.type == "FILE_DESCRIPTION") {
      if (!p.empty()) h.description = Strings(p[0]);
      // Assigned even when the parameter is missing. A FILE_DESCRIPTION without a string there
      // leaves the level empty rather than at the Header default.
      h.implementationLevel = Text(p, 1);
    } else if (r.type == "FILE_NAME") {
      h.name = Text(p, 0);
      h.timeStamp = Text(p, 1);
      if (p.size() > 2) h.author = Strings(p[2]);
      if (p.size() > 3) h.organization = Strings(p[3]);
      h.preprocessorVersion = Text(p, 4);
      h.originatingSystem = Text(p, 5);
      h.authorization = Text(p, 6);
    } else if (r.type == "FILE_SCHEMA") {
      if (!p.empty()) h.schemas = Strings(p[0]);
    }
  }

  Lexer lex_;
  const Limits& limits_;
  Token cur_;
  size_t depth_ = 0;
  size_t count_ = 0;
  size_t headerEnd_ = SIZE_MAX;
};

// Leaves error->line as it was; only status and text are set.
Status Fail(Error* error, Status status, const std::string& what) {
  if (error) {
    error->status = status;
    error->what = what;
  }
  return status;
}

Status CheckNames(const std::vector<Instance>& instances, Error* error) {
  std::unordered_set<uint64_t> names;
  // Every name is inserted before any reference is checked, so forward references are allowed. The
  // first duplicate in file order is reported, then the first undefined reference in order of
  // appearance.
  names.reserve(instances.size() * 2);
  for (const Instance& inst : instances) {
    if (!names.insert(inst.id).second) {
      if (error) { error->status = Status::DuplicateName; error->what = "#" + std::to_string(inst.id) + " defined twice"; }
      return Status::DuplicateName;
    }
  }
  std::vector<uint64_t> refs;
  for (const Instance& inst : instances) {
    refs.clear();
    CollectReferences(inst, refs);
    for (uint64_t r : refs) {
      if (!names.count(r)) {
        if (error) { error->status = Status::DanglingReference; error->what = "#" + std::to_string(r) + " is not defined"; }
        return Status::DanglingReference;
      }
    }
  }
  return Status::Ok;
}

// The function try block turns an allocation failure while building the index into TooLarge. With
// external set, only duplicate names are checked.
Status CheckNames(InstanceTable& table, Error* error, bool external) try {
  uint64_t name = 0;
  if (!table.Index(&name)) return Fail(error, Status::DuplicateName, "#" + std::to_string(name) + " defined twice");
  if (!external && table.FindUndefined(&name))
    return Fail(error, Status::DanglingReference, "#" + std::to_string(name) + " is not defined");
  return Status::Ok;
} catch (const std::bad_alloc&) {
  return Fail(error, Status::TooLarge, "out of memory");
}

template <typename Body>
Status Run(Source& source, const Limits& limits, Error* error, Body body) {
  // Built outside the try so that the catch can still ask for the line of the last token.
  // Exceptions other than Failure and bad_alloc propagate.
  Parser p(source, limits);
  try {
    body(p);
  } catch (const Failure& f) {
    if (error) {
      error->status = f.status;
      error->what = f.what;
      error->line = p.line();
    }
    return f.status;
  } catch (const std::bad_alloc&) {
    if (error) { error->status = Status::TooLarge; error->what = "out of memory"; }
    return Status::TooLarge;
  }
  return Status::Ok;
}

}  // namespace

void CollectReferences(const Instance& instance, std::vector<uint64_t>& refs) {
  std::vector<const Value*> stack;
  // Pushed in reverse so that pops come in forward order. For A(#3,(#1,#2)) the result is 3, 1, 2.
  // The explicit stack keeps deep nesting off the call stack.
  for (auto it = instance.records.rbegin(); it != instance.records.rend(); ++it)
    for (auto p = it->params.rbegin(); p != it->params.rend(); ++p) stack.push_back(&*p);
  while (!stack.empty()) {
    const Value* v = stack.back();
    stack.pop_back();
    if (v->kind == Value::Kind::Ref) refs.push_back(v->ref);
    for (auto p = v->items.rbegin(); p != v->items.rend(); ++p) stack.push_back(&*p);
  }
}

Status ReadFile(Source& source, File& file, Error* error, const Limits& limits) {
  // On failure, file keeps the header and instances read so far.
  file = File();
  Status s = Run(source, limits, error,
                 [&](Parser& p) { p.File(file.header, [&] { file.instances.push_back(p.InstanceBody()); }); });
  if (s != Status::Ok) return s;
  return CheckNames(file.instances, error);
}

Status ReadInstances(Source& source, std::vector<Instance>& instances, Error* error, const Limits& limits) {
  instances.clear();
  Status s = Run(source, limits, error,
                 [&](Parser& p) { p.Instances([&] { instances.push_back(p.InstanceBody()); }); });
  if (s != Status::Ok) return s;
  return CheckNames(instances, error);
}

Status ReadFile(Source& source, Header& header, InstanceTable& table, Error* error, const Limits& limits) {
  header = Header();
  // Reset first, and again on any failure below, so a caller never sees a partly filled table. The
  // header may still hold what was read before the failure.
  table = InstanceTable();
  TableWriter out(table);
  Status s = Run(source, limits, error, [&](Parser& p) { p.File(header, [&] { p.InstanceText(out); }); });
  if (s == Status::Ok) s = CheckNames(table, error, false);
  if (s != Status::Ok) table = InstanceTable();
  return s;
}

Status ReadInstances(Source& source, InstanceTable& table, Error* error, const Limits& limits, bool external) {
  table = InstanceTable();
  TableWriter out(table);
  // The same path as the table form of ReadFile, without a header. external relaxes only the check
  // for undefined references.
  Status s = Run(source, limits, error, [&](Parser& p) { p.Instances([&] { p.InstanceText(out); }); });
  if (s == Status::Ok) s = CheckNames(table, error, external);
  if (s != Status::Ok) table = InstanceTable();
  return s;
}

}  // namespace p21
