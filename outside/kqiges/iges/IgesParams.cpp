// Parameters, numbers and the small tables of the model.
#include <charconv>
#include <cstring>

#include "IgesInternal.h"

namespace iges {

namespace detail {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

NumberKind ClassifyNumber(const char* s, size_t n) {
  size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  bool real = false;
  if (i < n && s[i] == '.') {
    real = true;
    ++i;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return NumberKind::None;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    real = true;
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < n && IsDigit(s[i])) ++i, ++exponent;
    if (exponent == 0) return NumberKind::None;
  }
  if (i != n) return NumberKind::None;
  return real ? NumberKind::Real : NumberKind::Integer;
}

bool ParseInteger(const std::string& s, long long* value) {
  if (ClassifyNumber(s) != NumberKind::Integer) return false;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  unsigned long long v = 0;
  const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
  for (; i < s.size(); ++i) {
    unsigned d = unsigned(s[i] - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = negative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
  return true;
}

bool ParseReal(const std::string& s, double* value) {
  if (ClassifyNumber(s) == NumberKind::None) return false;
  std::string t = s[0] == '+' ? s.substr(1) : s;
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'E';
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  *value = v;
  return true;
}

bool IsDelimiter(char c) {
  if (c <= ' ' || c > '~') return false;
  if (IsDigit(c)) return false;
  return std::strchr("+-.DEHdeh", c) == nullptr;
}

}  // namespace detail

std::string FormatReal(double value) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, r.ptr);
  size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  bool finite = mantissa.find_first_not_of("+-0123456789.") == std::string::npos;
  if (!finite) return text;  // no number of the format; the writer refuses it
  if (mantissa.find('.') == std::string::npos) mantissa += '.';
  if (e == std::string::npos) return mantissa;
  return mantissa + 'E' + text.substr(e + 1);
}

Param Param::Int(long long value) {
  Param p;
  p.kind = Kind::Integer;
  p.text = std::to_string(value);
  return p;
}

Param Param::Real(double value) {
  Param p;
  p.kind = Kind::Real;
  p.text = FormatReal(value);
  return p;
}

Param Param::Str(std::string characters) {
  Param p;
  p.kind = Kind::String;
  p.text = std::move(characters);
  return p;
}

Param Param::Ref(uint32_t index) {
  Param p;
  p.kind = Kind::Pointer;
  p.entity = index + 1;
  return p;
}

Param Param::NullRef() {
  Param p;
  p.kind = Kind::Pointer;
  return p;
}

bool Param::AsInt(long long* value) const {
  if (kind == Kind::Empty) { *value = 0; return true; }
  return kind == Kind::Integer && detail::ParseInteger(text, value);
}

bool Param::AsReal(double* value) const {
  if (kind == Kind::Empty) { *value = 0.0; return true; }
  return (kind == Kind::Integer || kind == Kind::Real) && detail::ParseReal(text, value);
}

size_t ParamBytes(const Param& param) {
  static const size_t inPlace = std::string().capacity();
  size_t capacity = param.text.capacity();
  // a block of the heap: the characters and their terminator after a
  // 16-byte header, in steps of 16 bytes
  size_t apart = capacity > inPlace ? (capacity + 1 + 16 + 15) / 16 * 16 : 0;
  return sizeof(Param) + apart;
}

bool Param::operator==(const Param& o) const {
  return kind == o.kind && text == o.text && entity == o.entity && negated == o.negated;
}

namespace {

struct UnitRow {
  int32_t flag;
  const char* name;
};
// The first name of a flag is its standard one.
const UnitRow kUnits[] = {
    {1, "INCH"}, {1, "IN"}, {2, "MM"}, {4, "FT"},  {5, "MI"},  {6, "M"},
    {7, "KM"},   {8, "MIL"}, {9, "UM"}, {10, "CM"}, {11, "UIN"},
};

bool SameNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

int32_t UnitFlagForName(const std::string& name) {
  for (const UnitRow& row : kUnits)
    if (SameNoCase(name, row.name)) return row.flag;
  return 0;
}

const char* UnitNameForFlag(int32_t flag) {
  for (const UnitRow& row : kUnits)
    if (row.flag == flag) return row.name;
  return "";
}

const char* StatusName(Status status) {
  switch (status) {
    case Status::Ok: return "Ok";
    case Status::TooLarge: return "TooLarge";
    case Status::Unsupported: return "Unsupported";
    case Status::BadRecord: return "BadRecord";
    case Status::BadSequence: return "BadSequence";
    case Status::MissingTerminate: return "MissingTerminate";
    case Status::BadTerminate: return "BadTerminate";
    case Status::BadGlobal: return "BadGlobal";
    case Status::BadDirectory: return "BadDirectory";
    case Status::BadParameters: return "BadParameters";
    case Status::BadPointer: return "BadPointer";
    case Status::ReferenceCycle: return "ReferenceCycle";
    case Status::TooDeep: return "TooDeep";
  }
  return "?";
}

}  // namespace iges
