#include "classlib/RegistryScript.h"

#include <cwctype>

namespace classlib {
namespace {

bool EqualNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

struct Token {
  std::wstring text;
  bool quoted = false;
  size_t offset = 0;
  bool Is(const wchar_t* word) const { return !quoted && EqualNoCase(text, word); }
};

// Whitespace-separated words and single-quoted strings ('' is one quote).
class Tokenizer {
 public:
  explicit Tokenizer(const std::wstring& text) : text_(text) {}

  bool Next(Token* token, ScriptError* error) {
    while (pos_ < text_.size() && std::iswspace(text_[pos_])) ++pos_;
    token->text.clear();
    token->quoted = false;
    token->offset = pos_;
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == L'\'') {
      token->quoted = true;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) {
          Fail(error, token->offset, L"unterminated quoted text");
          return false;
        }
        wchar_t c = text_[pos_++];
        if (c == L'\'') {
          if (pos_ < text_.size() && text_[pos_] == L'\'') {
            token->text += L'\'';
            ++pos_;
            continue;
          }
          return true;
        }
        token->text += c;
      }
    }
    while (pos_ < text_.size() && !std::iswspace(text_[pos_])) token->text += text_[pos_++];
    return true;
  }

  static void Fail(ScriptError* error, size_t offset, const wchar_t* message) {
    if (error && error->message.empty()) {
      error->offset = offset;
      error->message = message;
    }
  }

 private:
  const std::wstring& text_;
  size_t pos_ = 0;
};

class Parser {
 public:
  Parser(const std::wstring& text, ScriptError* error) : tokens_(text), error_(error) {}

  bool Parse(std::vector<ScriptTree>* trees) {
    Advance();
    while (has_) {
      ScriptTree tree;
      if (!ParseRoot(&tree.root)) return false;
      Advance();
      if (!Expect(L"{")) return false;
      if (!ParseBody(&tree.keys, nullptr, 1)) return false;
      trees->push_back(std::move(tree));
    }
    return !failed_;
  }

 private:
  void Advance() {
    has_ = tokens_.Next(&current_, error_);
    if (!has_ && error_ && !error_->message.empty()) failed_ = true;
  }

  bool Fail(const wchar_t* message) {
    Tokenizer::Fail(error_, current_.offset, message);
    failed_ = true;
    return false;
  }

  // Consumes the current token when it is the word; fails otherwise.
  bool Expect(const wchar_t* word) {
    if (failed_) return false;
    if (!has_ || !current_.Is(word)) return Fail(L"unexpected text");
    Advance();
    return !failed_;
  }

  bool ParseRoot(ScriptRoot* root) {
    static const struct {
      const wchar_t* name;
      ScriptRoot root;
    } kRoots[] = {
        {L"HKCR", ScriptRoot::ClassesRoot},        {L"HKEY_CLASSES_ROOT", ScriptRoot::ClassesRoot},
        {L"HKCU", ScriptRoot::CurrentUser},        {L"HKEY_CURRENT_USER", ScriptRoot::CurrentUser},
        {L"HKLM", ScriptRoot::LocalMachine},       {L"HKEY_LOCAL_MACHINE", ScriptRoot::LocalMachine},
    };
    for (const auto& row : kRoots) {
      if (current_.Is(row.name)) {
        *root = row.root;
        return true;
      }
    }
    return Fail(L"unknown root key");
  }

  // Reads keys (and, inside a key, named values) up to the closing brace.
  bool ParseBody(std::vector<ScriptKey>* keys, ScriptKey* owner, int depth) {
    if (depth > kMaxScriptDepth) return Fail(L"keys nested too deeply");
    for (;;) {
      if (failed_) return false;
      if (!has_) return Fail(L"missing closing brace");
      if (current_.Is(L"}")) {
        Advance();
        return !failed_;
      }
      if (owner && current_.Is(L"val")) {
        Advance();
        if (!has_ || current_.Is(L"{") || current_.Is(L"}") || current_.Is(L"="))
          return Fail(L"missing value name");
        std::wstring name = current_.text;
        Advance();
        if (!Expect(L"=")) return false;
        ScriptValue value;
        if (!ParseValue(&value)) return false;
        owner->values.emplace_back(std::move(name), std::move(value));
        continue;
      }
      ScriptKey key;
      if (!ParseKey(&key, depth)) return false;
      keys->push_back(std::move(key));
    }
  }

  bool ParseKey(ScriptKey* key, int depth) {
    for (;;) {
      if (current_.Is(L"NoRemove")) {
        key->removal = ScriptKey::Removal::NoRemove;
      } else if (current_.Is(L"ForceRemove")) {
        key->removal = ScriptKey::Removal::ForceRemove;
      } else if (current_.Is(L"Delete")) {
        key->removal = ScriptKey::Removal::Delete;
      } else {
        break;
      }
      Advance();
      if (!has_) return Fail(L"missing key name");
    }
    if (current_.Is(L"{") || current_.Is(L"}") || current_.Is(L"=") || current_.text.empty())
      return Fail(L"missing key name");
    key->name = current_.text;
    Advance();
    if (has_ && current_.Is(L"=")) {
      Advance();
      if (!ParseValue(&key->defaultValue)) return false;
    }
    if (has_ && current_.Is(L"{")) {
      Advance();
      if (!ParseBody(&key->subkeys, key, depth + 1)) return false;
    }
    return !failed_;
  }

  bool ParseValue(ScriptValue* value) {
    if (!has_) return Fail(L"missing value");
    bool isString = current_.Is(L"s");
    bool isDword = current_.Is(L"d");
    if (!isString && !isDword) return Fail(L"unknown value type");
    Advance();
    if (!has_ || (!current_.quoted && (current_.Is(L"{") || current_.Is(L"}"))))
      return Fail(L"missing value");
    if (isString) {
      value->kind = ScriptValue::Kind::String;
      value->text = current_.text;
    } else {
      value->kind = ScriptValue::Kind::Dword;
      if (!ParseNumber(current_.text, &value->number)) return Fail(L"bad number");
    }
    Advance();
    return !failed_;
  }

  static bool ParseNumber(const std::wstring& text, uint32_t* number) {
    size_t i = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
      base = 16;
      i = 2;
    }
    if (i >= text.size()) return false;
    uint64_t n = 0;
    for (; i < text.size(); ++i) {
      wchar_t c = static_cast<wchar_t>(std::towlower(text[i]));
      unsigned digit;
      if (c >= L'0' && c <= L'9') {
        digit = c - L'0';
      } else if (base == 16 && c >= L'a' && c <= L'f') {
        digit = c - L'a' + 10;
      } else {
        return false;
      }
      n = n * base + digit;
      if (n > 0xFFFFFFFFull) return false;
    }
    *number = static_cast<uint32_t>(n);
    return true;
  }

  Tokenizer tokens_;
  ScriptError* error_;
  Token current_;
  bool has_ = false;
  bool failed_ = false;
};

}  // namespace

bool SubstituteVariables(const std::wstring& text, const Replacements& replacements,
                         std::wstring* out, ScriptError* error) {
  out->clear();
  if (text.size() > kMaxScriptChars) {
    Tokenizer::Fail(error, 0, L"script too long");
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%') {
      *out += text[i];
      continue;
    }
    size_t end = text.find(L'%', i + 1);
    if (end == std::wstring::npos) {
      Tokenizer::Fail(error, i, L"lone percent sign");
      return false;
    }
    std::wstring name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      *out += L'%';
    } else {
      auto found = replacements.find(name);
      if (found == replacements.end()) {
        Tokenizer::Fail(error, i, L"unknown replacement variable");
        return false;
      }
      *out += found->second;
    }
    i = end;
  }
  if (out->size() > kMaxScriptChars) {
    Tokenizer::Fail(error, 0, L"script too long");
    return false;
  }
  return true;
}

bool ParseRegistryScript(const std::wstring& text, std::vector<ScriptTree>* trees,
                         ScriptError* error) {
  trees->clear();
  if (text.size() > kMaxScriptChars) {
    Tokenizer::Fail(error, 0, L"script too long");
    return false;
  }
  Parser parser(text, error);
  return parser.Parse(trees);
}

}  // namespace classlib
