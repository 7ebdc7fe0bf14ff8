#include "RegistryText.h"

#include "TextLines.h"

namespace dovetrail {

namespace {

const char kHeader[] = "QZREG 1";

std::string Escape(const std::wstring& text) {
  std::string utf8 = ToUtf8(text), out;
  static const char digits[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // Readers drop blanks at line ends: a final space is kept as "%20".
  if (!out.empty() && out.back() == ' ') out.replace(out.size() - 1, 1, "%20");
  return out;
}

// The value of each byte as a hex digit, -1 for none.
struct HexTable {
  signed char value[256];
  HexTable() {
    for (int c = 0; c < 256; ++c)
      value[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                 : -1);
  }
};

int HexDigit(char c) {
  static const HexTable table;
  return table.value[static_cast<unsigned char>(c)];
}

bool Unescape(const std::string& text, std::wstring* out) {
  std::string raw;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      raw += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    raw += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return FromUtf8(raw, out);
}

bool FromHex(const std::string& text, std::string* out) {
  if (text.size() % 2) return false;
  out->assign(text.size() / 2, '\0');
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    (*out)[i / 2] = static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// At most `most` fields: the last one keeps the rest of the line, tabs and
// all (a line of tabs costs no more than its size).
std::vector<std::string> SplitTabs(const std::string& line, size_t most) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = fields.size() + 1 < most ? line.find('\t', start) : std::string::npos;
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool IsInsidePath(const std::wstring& path) {
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(L'\\', start);
    std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint16_t>(text[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool FromUtf8(const std::string& text, std::wstring* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      c = (c << 6) | (n & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      *out += static_cast<wchar_t>(0xD800 + (c >> 10));
      *out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      *out += static_cast<wchar_t>(c);
    }
    i += extra + 1;
  }
  return true;
}

std::string FormatRegistryText(const std::vector<RegistryKeyData>& keys) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = std::string(kHeader) + "\n";
  for (const RegistryKeyData& key : keys) {
    out += "K\t" + Escape(key.path) + "\n";
    for (const RegistryValue& value : key.values) {
      out += "V\t" + std::to_string(value.type) + "\t" + Escape(value.name) + "\t";
      size_t at = out.size();
      out.resize(at + 2 * value.data.size());
      for (unsigned char c : value.data) {
        out[at++] = digits[c >> 4];
        out[at++] = digits[c & 15];
      }
      out += "\n";
    }
  }
  return out;
}

bool ParseRegistryText(const std::string& text, std::vector<RegistryKeyData>* keys, const RegistryLimits& limits) {
  keys->clear();
  std::vector<RegistryKeyData> out;
  size_t values = 0;
  TextLines lines(text);
  std::string line;
  if (!lines.Next(&line) || line != kHeader) return false;
  while (lines.Next(&line)) {
    std::vector<std::string> fields = SplitTabs(line, 5);  // a fifth field makes a bad line
    // Fields left empty at the line's end may have gone with its blanks.
    if (fields[0] == "K" && fields.size() <= 2) {
      fields.resize(2);
      RegistryKeyData key;
      if (!Unescape(fields[1], &key.path) || key.path.size() > limits.maxPathUnits || !IsInsidePath(key.path))
        return false;
      if (out.size() >= limits.maxKeys) return false;
      out.push_back(std::move(key));
    } else if (fields[0] == "V" && fields.size() >= 2 && fields.size() <= 4 && !out.empty()) {
      fields.resize(4);
      RegistryValue value;
      if (fields[1].empty() || fields[1].size() > 10 ||
          fields[1].find_first_not_of("0123456789") != std::string::npos)
        return false;
      unsigned long long type = std::stoull(fields[1]);
      if (type > 0xFFFFFFFFull) return false;
      value.type = static_cast<uint32_t>(type);
      if (!Unescape(fields[2], &value.name) || value.name.size() > 16383) return false;
      if (fields[3].size() / 2 > limits.maxValueBytes || !FromHex(fields[3], &value.data)) return false;
      if (++values > limits.maxValues) return false;
      out.back().values.push_back(std::move(value));
    } else {
      return false;
    }
  }
  *keys = std::move(out);
  return true;
}

}  // namespace dovetrail
