#include "HeaderParsers.h"

#include "ByteSpan.h"
#include "IgesModel.h"
#include "P21Model.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace kqio {
namespace {

bool StartsWithNoCase(const char* p, const char* end, const char* word) {
  size_t n = std::strlen(word);
  if (static_cast<size_t>(end - p) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(p[i])) != std::toupper(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// Cuts UTF-8 text to kMaxFieldLength bytes, never inside a character.
void CutUtf8(std::string& text) {
  if (text.size() <= kMaxFieldLength) return;
  size_t cut = kMaxFieldLength;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

void Keep(std::string& out, char c) {
  if (out.size() < kMaxFieldLength) out.push_back(c);
}

// ---- ISO 10303-21 ----

// A token reader over the header: strings, keywords, punctuation; skips
// blanks and comments.
class StepTokens {
 public:
  enum Kind { End, String, Word, Open, Close, Comma, Semicolon, Other };
  StepTokens(const char* p, const char* end) : m_p(p), m_end(end) {}

  Kind Next(std::string& text) {
    text.clear();
    SkipBlanks();
    if (m_p >= m_end) return End;
    char c = *m_p;
    if (c == '\'') return ReadString(text);
    if (c == '(') { ++m_p; return Open; }
    if (c == ')') { ++m_p; return Close; }
    if (c == ',') { ++m_p; return Comma; }
    if (c == ';') { ++m_p; return Semicolon; }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
      while (m_p < m_end && (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_' || *m_p == '-'))
        Keep(text, static_cast<char>(std::toupper(static_cast<unsigned char>(*m_p++))));
      return Word;
    }
    ++m_p;
    text.assign(1, c);
    return Other;
  }

 private:
  void SkipBlanks() {
    for (;;) {
      while (m_p < m_end && std::isspace(static_cast<unsigned char>(*m_p))) ++m_p;
      if (m_end - m_p >= 2 && m_p[0] == '/' && m_p[1] == '*') {
        const char* close = m_p + 2;
        while (close + 1 < m_end && !(close[0] == '*' && close[1] == '/')) ++close;
        m_p = close + 1 < m_end ? close + 2 : m_end;
        continue;
      }
      return;
    }
  }

  // A string value, decoded to UTF-8 by the exchange structure's own rules
  // and cut to kMaxFieldLength bytes on a character boundary. Line breaks in
  // the file are not part of the value. A value whose escapes are malformed
  // is kept as written.
  Kind ReadString(std::string& text) {
    ++m_p;
    std::string body;
    for (;;) {
      if (m_p >= m_end) return End;  // unterminated string
      char c = *m_p++;
      if (c == '\'') {
        if (m_p < m_end && *m_p == '\'') {
          body += "''";
          ++m_p;
          continue;
        }
        break;
      }
      if (c != '\r' && c != '\n') body.push_back(c);
    }
    if (!p21::DecodeString(body, text)) {
      text.clear();
      for (size_t i = 0; i < body.size(); ++i) {
        text.push_back(body[i]);
        if (body[i] == '\'') ++i;
      }
    }
    CutUtf8(text);
    return String;
  }

  const char* m_p;
  const char* m_end;
};

// One parameter of FILE_NAME: a string, a list of strings, or something else.
struct StepParameter {
  bool present = false;  // a string or a list was given ($ and * are not)
  std::vector<std::string> items;
};

bool ReadStepParameters(StepTokens& tokens, std::vector<StepParameter>& parameters) {
  std::string text;
  if (tokens.Next(text) != StepTokens::Open) return false;
  StepParameter current;
  int depth = 0;
  for (;;) {
    StepTokens::Kind kind = tokens.Next(text);
    switch (kind) {
      case StepTokens::End: return false;
      case StepTokens::String:
        current.present = true;
        if (current.items.size() < 64) current.items.push_back(text);
        break;
      case StepTokens::Open:
        ++depth;
        current.present = true;
        break;
      case StepTokens::Close:
        if (depth == 0) {
          parameters.push_back(current);
          return true;
        }
        --depth;
        break;
      case StepTokens::Comma:
        if (depth == 0) {
          parameters.push_back(current);
          current = StepParameter();
          if (parameters.size() > 32) return false;
        }
        break;
      default:
        break;
    }
  }
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  CutUtf8(out);
  return out;
}

// ---- IGES ----

// Fixed records of 80 columns; a file without line breaks is cut every 80.
std::vector<std::string> IgesRecords(const char* data, size_t size, size_t limit) {
  std::vector<std::string> records;
  const char* p = data;
  const char* end = data + size;
  while (p < end && records.size() < limit) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = eol ? eol : end;
    const char* q = p;
    while (lineEnd - q > 80 && records.size() < limit) {
      records.emplace_back(q, 80);
      q += 80;
    }
    std::string last(q, lineEnd);
    while (!last.empty() && (last.back() == '\r')) last.pop_back();
    if (!last.empty()) records.push_back(last);
    p = eol ? eol + 1 : end;
  }
  return records;
}

char SectionLetter(const std::string& record) {
  return record.size() >= 73 ? record[72] : '\0';
}

}  // namespace

HeaderFormat DetectFormat(const char* data, size_t size) {
  const char* p = data;
  const char* end = data + size;
  if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
      static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
    p += 3;
  const char* q = p;
  while (q < end && std::isspace(static_cast<unsigned char>(*q))) ++q;
  if (StartsWithNoCase(q, end, "ISO-10303-21")) return HeaderFormat::Step;
  std::vector<std::string> first = IgesRecords(p, static_cast<size_t>(end - p), 1);
  if (!first.empty() && (SectionLetter(first[0]) == 'S' || SectionLetter(first[0]) == 'G'))
    return HeaderFormat::Iges;
  return HeaderFormat::Unknown;
}

bool ParseStepHeader(const char* data, size_t size, HeaderFields& fields) {
  fields = HeaderFields();
  StepTokens tokens(data, data + size);
  std::string text;
  bool inHeader = false;
  for (;;) {
    StepTokens::Kind kind = tokens.Next(text);
    if (kind == StepTokens::End) return false;
    if (kind != StepTokens::Word) continue;
    if (text == "HEADER") { inHeader = true; continue; }
    if (text == "ENDSEC" || text == "DATA") return false;
    if (!inHeader || text != "FILE_NAME") continue;
    // FILE_NAME(name, time_stamp, author, organization, preprocessor_version,
    //           originating_system, authorization)
    std::vector<StepParameter> parameters;
    if (!ReadStepParameters(tokens, parameters)) return false;
    if (parameters.size() > 2 && parameters[2].present) {
      fields.hasAuthor = true;
      fields.author = Join(parameters[2].items);
    }
    if (parameters.size() > 3 && parameters[3].present) {
      fields.hasOrganization = true;
      fields.organization = Join(parameters[3].items);
    }
    if (parameters.size() > 5 && parameters[5].present) {
      fields.hasSourceSystem = true;
      fields.sourceSystem = Join(parameters[5].items);
    }
    return true;
  }
}

bool HeaderEndsWithin(const char* data, size_t size) {
  switch (DetectFormat(data, size)) {
    case HeaderFormat::Step: {
      HeaderFields fields;
      return ParseStepHeader(data, size, fields);
    }
    case HeaderFormat::Iges:
      for (const std::string& record : IgesRecords(data, size, size)) {
        char letter = SectionLetter(record);
        if (letter && std::strchr("DPTdpt", letter)) return true;
      }
      return false;
    case HeaderFormat::Unknown:
      break;
  }
  return false;
}

bool ParseIgesGlobal(const char* data, size_t size, HeaderFields& fields) {
  fields = HeaderFields();
  iges::File file;
  if (iges::ReadHeader(ByteSpan(reinterpret_cast<const uint8_t*>(data), size), file, nullptr) != iges::Status::Ok)
    return false;
  auto take = [](const std::string& value, bool& has, std::string& out) {
    if (value.empty()) return;  // an empty field gives no value
    has = true;
    out = value.size() > kMaxFieldLength ? value.substr(0, kMaxFieldLength) : value;
  };
  take(file.global.nativeSystem, fields.hasSourceSystem, fields.sourceSystem);
  take(file.global.author, fields.hasAuthor, fields.author);
  take(file.global.organization, fields.hasOrganization, fields.organization);
  return true;
}

}  // namespace kqio
