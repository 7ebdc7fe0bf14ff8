// Writing of ISO 10303-21 exchange structures, string encoding, and the split
// of a data section into shapes.
#include "P21Model.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace p21 {

namespace {

// Returns the value of one hex digit, accepting both upper and lower case, or -1 for any other
// character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads exactly `digits` hex characters starting at i and advances i past them only on success; it
// fails if the text runs out or any character is not hex. For example, "00E9" with 4 digits gives
// 0xE9.
bool ReadHex(const std::string& s, size_t& i, size_t digits, uint32_t& value) {
  if (i + digits > s.size()) return false;
  value = 0;
  for (size_t k = 0; k < digits; ++k) {
    int d = HexDigit(s[i + k]);
    if (d < 0) return false;
    value = value * 16 + uint32_t(d);
  }
  i += digits;
  return true;
}

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its range. For example, 0xE9 gives 0xC3
// 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Next code point of UTF-8 text; a byte that starts no valid sequence is
// taken as a Latin-1 character.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = s[i];
  // Counts the continuation bytes announced by the lead byte. 0xC0, 0xC1 and 0xF5 and above start
  // nothing, so they fall back to Latin-1.
  int extra = (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : 0;
  // The sequence needs bytes i through i+extra, so one that runs past the end is taken byte by
  // byte.
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return c;
  }
  // Keeps the lead byte's payload bits: 5 bits for 2 bytes, 4 for 3, 3 for 4.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) { ++i; return c; }
    cp = (cp << 6) | (d & 0x3F);
  }
  // Rejects overlong 3- and 4-byte forms, UTF-16 surrogates and values above 0x10FFFF. Overlong
  // 2-byte forms are already excluded by the 0xC2 lower bound.
  if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
    ++i;
    return c;
  }
  i += extra + 1;
  return cp;
}

}  // namespace

bool DecodeString(const std::string& body, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c == '\'') {
      // A quote inside the body is only valid when doubled.
      if (i + 1 >= body.size() || body[i + 1] != '\'') return false;
      out.push_back('\'');
      i += 2;
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    // Control directives. A backslash that opens none is the character
    // itself, as other systems write a path ('D:\models\a.stp'); a \X2\ or
    // \X4\ run, once opened, must be well formed.
    if (body.compare(i, 2, "\\\\") == 0) { out.push_back('\\'); i += 2; continue; }
    if (body.compare(i, 3, "\\S\\") == 0 && i + 3 < body.size()) {
      AppendUtf8(out, uint32_t(static_cast<unsigned char>(body[i + 3])) + 128);
      i += 4;
      continue;
    }
    // If two hex digits do not follow, this falls through, and the backslash is finally kept as a
    // literal character.
    if (body.compare(i, 3, "\\X\\") == 0) {
      size_t at = i + 3;
      uint32_t v;
      if (ReadHex(body, at, 2, v)) {
        AppendUtf8(out, v);
        i = at;
        continue;
      }
    }
    if (body.compare(i, 4, "\\X2\\") == 0 || body.compare(i, 4, "\\X4\\") == 0) {
      size_t width = body[i + 2] == '2' ? 4 : 8;
      i += 4;
      uint32_t pendingHigh = 0;
      for (;;) {
        if (body.compare(i, 4, "\\X0\\") == 0) { i += 4; break; }
        uint32_t v;
        if (!ReadHex(body, i, width, v)) return false;
        // A high surrogate is held until the next unit, which must be its low half.
        if (width == 4 && v >= 0xD800 && v < 0xDC00) { pendingHigh = v; continue; }
        if (width == 4 && v >= 0xDC00 && v < 0xE000) {
          if (!pendingHigh) return false;
          // For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          v = 0x10000 + ((pendingHigh - 0xD800) << 10) + (v - 0xDC00);
          pendingHigh = 0;
        } else if (pendingHigh) {
          return false;
        }
        if (v > 0x10FFFF) return false;
        AppendUtf8(out, v);
      }
      // A run that closes right after a high surrogate is malformed.
      if (pendingHigh) return false;
      continue;
    }
    if (body.size() >= i + 4 && body[i + 1] == 'P' && body[i + 2] >= 'A' && body[i + 2] <= 'I' && body[i + 3] == '\\') {
      i += 4;  // code page switch: \S\ keeps meaning the upper half of Latin-1 here
      continue;
    }
    if (body.compare(i, 3, "\\N\\") == 0 || body.compare(i, 3, "\\F\\") == 0) {
      i += 3;
      continue;
    }
    out.push_back('\\');
    ++i;
  }
  return true;
}

std::string EncodeString(const std::string& utf8) {
  std::string out = "'";
  bool inWide = false;
  char hex[24];
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = NextCodePoint(utf8, i);
    bool plain = cp >= 0x20 && cp < 0x7F;
    bool wide = cp >= 0x100 && cp < 0x10000;
    if (inWide && !wide) { out += "\\X0\\"; inWide = false; }
    if (plain) {
      if (cp == '\'') out += "''";
      else if (cp == '\\') out += "\\\\";
      else out.push_back(char(cp));
    } else if (cp < 0x100) {
      std::snprintf(hex, sizeof hex, "\\X\\%02X", unsigned(cp));
      out += hex;
    } else if (wide) {
      if (!inWide) { out += "\\X2\\"; inWide = true; }
      std::snprintf(hex, sizeof hex, "%04X", unsigned(cp));
      out += hex;
    } else {  // beyond 16 bits: a \X4\ run of its own, the \X2\ run closed first
      std::snprintf(hex, sizeof hex, "\\X4\\%08X\\X0\\", unsigned(cp));
      out += hex;
    }
  }
  if (inWide) out += "\\X0\\";
  out += "'";
  return out;
}

// Integers and reals are written as their stored text. Typed values put their type name before the
// parenthesised items, and nested lists recurse.
void WriteValue(const Value& v, std::string& out) {
  switch (v.kind) {
    case Value::Kind::Null: out += '$'; return;
    case Value::Kind::Derived: out += '*'; return;
    case Value::Kind::Integer:
    case Value::Kind::Real: out += v.text; return;
    case Value::Kind::String: out += EncodeString(v.text); return;
    case Value::Kind::Enum: out += '.'; out += v.text; out += '.'; return;
    case Value::Kind::Binary: out += '"'; out += v.text; out += '"'; return;
    case Value::Kind::Ref: out += '#'; out += std::to_string(v.ref); return;
    case Value::Kind::List:
    case Value::Kind::Typed:
      if (v.kind == Value::Kind::Typed) out += v.text;
      out += '(';
      for (size_t k = 0; k < v.items.size(); ++k) {
        if (k) out += ',';
        WriteValue(v.items[k], out);
      }
      out += ')';
      return;
  }
}

static void WriteRecord(const Record& r, std::string& out) {
  out += r.type;
  out += '(';
  for (size_t k = 0; k < r.params.size(); ++k) {
    if (k) out += ',';
    WriteValue(r.params[k], out);
  }
  out += ')';
}

void WriteInstance(const Instance& inst, std::string& out) {
  out += '#';
  out += std::to_string(inst.id);
  out += '=';
  // A complex instance writes its records back to back inside one pair of parentheses, as
  // #5=(A(..)B(..));
  if (inst.complex) out += '(';
  for (const Record& r : inst.records) WriteRecord(r, out);
  if (inst.complex) out += ')';
  out += ";\n";
}

// An empty list is written as ('') rather than ().
static void WriteStringList(const std::vector<std::string>& list, std::string& out) {
  out += '(';
  if (list.empty()) out += "''";
  for (size_t k = 0; k < list.size(); ++k) {
    if (k) out += ',';
    out += EncodeString(list[k]);
  }
  out += ')';
}

std::string WriteFileText(const File& file) {
  std::string instances;
  for (const Instance& inst : file.instances) WriteInstance(inst, instances);
  return WriteFileText(file.header, instances);
}

// The header entities follow a fixed order: FILE_DESCRIPTION with two fields, FILE_NAME with seven
// and FILE_SCHEMA with one. instancesText is copied in unchanged.
std::string WriteFileText(const Header& h, const std::string& instancesText) {
  std::string out = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(";
  WriteStringList(h.description, out);
  out += ',' + EncodeString(h.implementationLevel) + ");\nFILE_NAME(";
  out += EncodeString(h.name) + ',' + EncodeString(h.timeStamp) + ',';
  WriteStringList(h.author, out);
  out += ',';
  WriteStringList(h.organization, out);
  out += ',' + EncodeString(h.preprocessorVersion) + ',' + EncodeString(h.originatingSystem) + ',' +
         EncodeString(h.authorization) + ");\nFILE_SCHEMA(";
  WriteStringList(h.schemas, out);
  out += ");\nENDSEC;\nDATA;\n";
  out += instancesText;
  out += "ENDSEC;\nEND-ISO-10303-21;\n";
  return out;
}

namespace {

// Rewrites references found in the map and leaves others unchanged. It recurses into items of
// every value.
void Renumber(Value& v, const std::unordered_map<uint64_t, uint64_t>& map) {
  if (v.kind == Value::Kind::Ref) {
    auto it = map.find(v.ref);
    if (it != map.end()) v.ref = it->second;
  }
  for (Value& item : v.items) Renumber(item, map);
}

void Renumber(Instance& inst, const std::unordered_map<uint64_t, uint64_t>& map) {
  // map.at throws std::out_of_range unless the instance's own id is mapped.
  inst.id = map.at(inst.id);
  for (Record& r : inst.records)
    for (Value& p : r.params) Renumber(p, map);
}

}  // namespace

// Matches by suffix. ADVANCED_BREP_SHAPE_REPRESENTATION matches, while
// SHAPE_REPRESENTATION_RELATIONSHIP and CONTEXT_DEPENDENT_SHAPE_REPRESENTATION do not.
bool IsShapeRepresentationType(std::string_view type) {
  const std::string_view tail = "SHAPE_REPRESENTATION";
  return type.size() >= tail.size() && type.substr(type.size() - tail.size()) == tail &&
         type != "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION";
}

std::string RepresentationTypeOf(const Instance& instance) {
  for (const Record& r : instance.records)
    if (IsShapeRepresentationType(r.type)) return r.type;
  return std::string();
}

std::string RepresentationNameOf(const Instance& instance) {
  // Assumes at least one record. Only a simple instance whose first parameter is a string yields a
  // name.
  if (!instance.complex && !instance.records[0].params.empty() &&
      instance.records[0].params[0].kind == Value::Kind::String)
    return instance.records[0].params[0].text;
  return std::string();
}

// Copies each top-level representation with every instance it reaches into a Shape numbered from
// #1. An instance reached by several representations is copied into each of them.
std::vector<Shape> SplitShapes(const File& file) {
  InstanceTable table;
  for (const Instance& instance : file.instances) table.Add(instance);
  table.Index();
  std::vector<size_t> top = TopLevelRepresentations(table);
  std::vector<Shape> shapes;
  // Each representation marks with its own value r+1, so `seen` never needs clearing between
  // shapes.
  std::vector<uint32_t> seen(file.instances.size(), 0);
  for (size_t r = 0; r < top.size(); ++r) {
    // The representation's closure: it first, the rest in file order.
    uint32_t mark = uint32_t(r + 1);
    std::vector<size_t> members, stack{top[r]};
    seen[top[r]] = mark;
    while (!stack.empty()) {
      size_t k = stack.back();
      stack.pop_back();
      members.push_back(k);
      for (const uint64_t* ref = table.RefsBegin(k); ref != table.RefsEnd(k); ++ref) {
        size_t at = table.Find(*ref);
        // References to ids not in the table are skipped, and the copied reference keeps its old
        // number.
        if (at == InstanceTable::npos || seen[at] == mark) continue;
        seen[at] = mark;
        stack.push_back(at);
      }
    }
    // Sorting everything after the first entry keeps the representation first, so it becomes #1.
    std::sort(members.begin() + 1, members.end());
    std::unordered_map<uint64_t, uint64_t> map;
    map.reserve(members.size() * 2);
    // For example, members with ids 40, 12 and 20 map to 1, 2 and 3 in that order.
    for (size_t m = 0; m < members.size(); ++m) map[file.instances[members[m]].id] = m + 1;
    Shape shape;
    shape.representationType = table.RepresentationType(top[r]);
    shape.name = table.RepresentationName(top[r]);
    shape.instances.reserve(members.size());
    for (size_t m : members) {
      shape.instances.push_back(file.instances[m]);
      Renumber(shape.instances.back(), map);
    }
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

// Appends copies renumbered after the largest id already in `out`, keeping their order. For
// example, with a maximum of 10, ids 3 and 7 become 11 and 12. References outside `instances` stay
// as they are.
void AppendRenumbered(const std::vector<Instance>& instances, std::vector<Instance>& out) {
  uint64_t base = 0;
  for (const Instance& inst : out) base = std::max(base, inst.id);
  std::unordered_map<uint64_t, uint64_t> map;
  map.reserve(instances.size() * 2);
  uint64_t next = base;
  for (const Instance& inst : instances) map[inst.id] = ++next;
  for (const Instance& inst : instances) {
    out.push_back(inst);
    Renumber(out.back(), map);
  }
}

}  // namespace p21
