// Heads and records of the part payloads and shared blocks: one entity a
// record, fields separated by blanks, every text as "<length>:<bytes>".
//
//   part, version 1:   "KQIGES-PART 1 <root>\n"
//   part, version 2:   "KQIGES-PART 2 <root>\nunit <flag> <name> <scale>\n"
//   part, version 3:   version 2, then "model <resolution> <maximum coordinate>\n"
//   shared, version 1: "KQIGES-SHARED 1\n"
//   shared, version 2: "KQIGES-SHARED 2\nfree <count>[ <id>...]\n"
#include "IgesPayload.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kqiges {

namespace {

const char kPart1[] = "KQIGES-PART 1 ";
const char kPart2[] = "KQIGES-PART 2 ";
const char kPart3[] = "KQIGES-PART 3 ";
const char kShared1[] = "KQIGES-SHARED 1\n";
const char kShared2[] = "KQIGES-SHARED 2\n";

void Text(const std::string& text, std::string& out) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

void Ref(const iges::DirectoryRef& r, std::string& out) {
  out += r.entity ? 'e' : 'n';
  out += std::to_string(r.entity ? int64_t(r.entity) : int64_t(r.number));
  out += ' ';
}

class Cursor {
 public:
  Cursor(const std::vector<char>& bytes, size_t at) : b_(bytes), at_(at) {}
  size_t At() const { return at_; }
  bool AtEnd() const { return at_ >= b_.size(); }
  bool Literal(const char* text) {
    size_t n = std::strlen(text);
    if (Left() < n || std::memcmp(b_.data() + at_, text, n) != 0) return false;
    at_ += n;
    return true;
  }
  size_t Left() const { return at_ < b_.size() ? b_.size() - at_ : 0; }
  bool Char(char* c) {
    if (at_ >= b_.size()) return false;
    *c = b_[at_++];
    return true;
  }
  bool Expect(char c) { return at_ < b_.size() && b_[at_++] == c; }
  // A decimal number, optionally negative.
  bool Digits(int64_t* value) {
    bool negative = at_ < b_.size() && b_[at_] == '-';
    if (negative) ++at_;
    size_t start = at_;
    uint64_t v = 0;
    while (at_ < b_.size() && b_[at_] >= '0' && b_[at_] <= '9' && at_ - start < 18) v = v * 10 + uint64_t(b_[at_++] - '0');
    if (at_ == start) return false;
    *value = negative ? -int64_t(v) : int64_t(v);
    return true;
  }
  // A decimal number, then `end`.
  bool Number(int64_t* value, char end = ' ') { return Digits(value) && Expect(end); }
  bool Text(std::string* text) {
    int64_t n = 0;
    if (!Number(&n, ':') || n < 0 || uint64_t(n) > b_.size() - at_) return false;
    text->assign(b_.data() + at_, size_t(n));
    at_ += size_t(n);
    return true;
  }
  bool Ref(iges::DirectoryRef* r) {
    char kind;
    int64_t v;
    if (!Char(&kind) || !Number(&v)) return false;
    if (kind == 'e' && v > 0 && v <= UINT32_MAX) {
      r->entity = uint32_t(v);
      return true;
    }
    if (kind == 'n' && v >= INT32_MIN && v <= INT32_MAX) {
      *r = iges::DirectoryRef::Number(int32_t(v));
      return true;
    }
    return false;
  }

 private:
  const std::vector<char>& b_;
  size_t at_;
};

bool Small(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

}  // namespace

void AppendPartHead(uint32_t root, const Unit& unit, const Precision& precision, std::string& out) {
  out += kPart3;
  out += std::to_string(root);
  out += "\nunit ";
  out += std::to_string(unit.flag);
  out += ' ';
  Text(unit.name, out);
  out += ' ';
  Text(iges::Param::Real(unit.scale).text, out);
  out += "\nmodel ";
  Text(iges::Param::Real(precision.resolution).text, out);
  out += ' ';
  Text(iges::Param::Real(precision.maxCoordinate).text, out);
  out += '\n';
}

bool ParsePartHead(const std::vector<char>& bytes, PartHead& head, size_t& records) {
  Cursor c(bytes, 0);
  head = PartHead();
  int version = c.Literal(kPart3) ? 3 : c.Literal(kPart2) ? 2 : c.Literal(kPart1) ? 1 : 0;
  if (!version) return false;
  int64_t root = 0;
  if (!c.Number(&root, '\n') || !Small(root, 1, UINT32_MAX)) return false;
  head.root = uint32_t(root);
  // A real written as a text, finite.
  auto real = [&](double* value) {
    iges::Param p;
    p.kind = iges::Param::Kind::Real;
    return c.Text(&p.text) && p.AsReal(value) && std::isfinite(*value);
  };
  if (version >= 2) {
    int64_t flag = 0;
    if (!c.Literal("unit ") || !c.Number(&flag) || !Small(flag, INT32_MIN, INT32_MAX) || !c.Text(&head.unit.name) ||
        !c.Expect(' ') || !real(&head.unit.scale) || !c.Expect('\n'))
      return false;
    head.unit.flag = int32_t(flag);
    head.hasUnit = true;
  }
  if (version >= 3) {
    if (!c.Literal("model ") || !real(&head.precision.resolution) || !c.Expect(' ') ||
        !real(&head.precision.maxCoordinate) || !c.Expect('\n'))
      return false;
    head.hasPrecision = true;
  }
  records = c.At();
  return true;
}

void AppendSharedHead(const std::vector<uint32_t>& freeRoots, std::string& out) {
  out += kShared2;
  out += "free ";
  out += std::to_string(freeRoots.size());
  for (uint32_t id : freeRoots) {
    out += ' ';
    out += std::to_string(id);
  }
  out += '\n';
}

bool ParseSharedHead(const std::vector<char>& bytes, std::vector<uint32_t>& freeRoots, size_t& records) {
  Cursor c(bytes, 0);
  freeRoots.clear();
  if (!c.Literal(kShared2)) {
    if (!c.Literal(kShared1)) return false;
    records = c.At();
    return true;
  }
  int64_t n = 0;
  if (!c.Literal("free ") || !c.Digits(&n) || n < 0 || uint64_t(n) > c.Left() / 2) return false;  // " <id>" each
  freeRoots.reserve(size_t(n));
  for (int64_t k = 0; k < n; ++k) {
    int64_t id = 0;
    if (!c.Expect(' ') || !c.Digits(&id) || !Small(id, 1, UINT32_MAX)) return false;
    freeRoots.push_back(uint32_t(id));
  }
  if (!c.Expect('\n')) return false;
  records = c.At();
  return true;
}

void AppendEntity(const iges::File& file, uint32_t index, std::string& out) {
  const iges::Entity& e = file.entities[index];
  out += std::to_string(index + 1) + ' ' + std::to_string(e.type) + ' ' + std::to_string(e.form) + ' ' +
         std::to_string(e.lineWeight) + ' ' + std::to_string(e.status.blank) + ' ' +
         std::to_string(e.status.subordinate) + ' ' + std::to_string(e.status.use) + ' ' +
         std::to_string(e.status.hierarchy) + ' ';
  for (const iges::DirectoryRef* r : {&e.structure, &e.lineFont, &e.level, &e.view, &e.transform, &e.labelDisplay, &e.color})
    Ref(*r, out);
  out += std::to_string(e.subscript) + ' ';
  Text(e.label, out);
  out += ' ' + std::to_string(e.params.size());
  for (const iges::Param& p : e.params) {
    out += ' ';
    switch (p.kind) {
      case iges::Param::Kind::Empty: out += 'E'; break;
      case iges::Param::Kind::Integer: out += 'I'; Text(p.text, out); break;
      case iges::Param::Kind::Real: out += 'R'; Text(p.text, out); break;
      case iges::Param::Kind::String: out += 'S'; Text(p.text, out); break;
      case iges::Param::Kind::Pointer:
        out += p.negated ? "Q" : "P";
        out += std::to_string(p.entity);
        break;
    }
  }
  out += '\n';
}

bool ParseEntities(const std::vector<char>& bytes, size_t at, std::vector<StoredEntity>& out, size_t maxBytes) {
  Cursor c(bytes, at);
  size_t held = 0;   // of maxBytes
  size_t grown = 0;  // the capacity of `out` counted in it
  while (!c.AtEnd()) {
    StoredEntity s;
    iges::Entity& e = s.entity;
    int64_t id, type, form, weight, blank, sub, use, hier, subscript, count;
    if (!c.Number(&id) || !Small(id, 1, UINT32_MAX) || !c.Number(&type) || !Small(type, INT32_MIN, INT32_MAX) ||
        !c.Number(&form) || !Small(form, INT32_MIN, INT32_MAX) || !c.Number(&weight) ||
        !Small(weight, INT32_MIN, INT32_MAX) || !c.Number(&blank) || !Small(blank, 0, 99) || !c.Number(&sub) ||
        !Small(sub, 0, 99) || !c.Number(&use) || !Small(use, 0, 99) || !c.Number(&hier) || !Small(hier, 0, 99))
      return false;
    s.id = uint32_t(id);
    e.type = int32_t(type);
    e.form = int32_t(form);
    e.lineWeight = int32_t(weight);
    e.status.blank = uint8_t(blank);
    e.status.subordinate = uint8_t(sub);
    e.status.use = uint8_t(use);
    e.status.hierarchy = uint8_t(hier);
    for (iges::DirectoryRef* r : {&e.structure, &e.lineFont, &e.level, &e.view, &e.transform, &e.labelDisplay, &e.color})
      if (!c.Ref(r)) return false;
    if (!c.Number(&subscript) || !Small(subscript, INT32_MIN, INT32_MAX) || !c.Text(&e.label) || !c.Expect(' '))
      return false;
    e.subscript = int32_t(subscript);
    char end = 0;
    {
      // the count ends in a blank, or in LF when there are no parameters
      int64_t v = 0;
      bool got = false;
      while (!c.AtEnd()) {
        char ch;
        c.Char(&ch);
        if (ch >= '0' && ch <= '9' && v < (int64_t(1) << 40)) {
          v = v * 10 + (ch - '0');
          got = true;
          continue;
        }
        end = ch;
        break;
      }
      if (!got || end != (v ? ' ' : '\n')) return false;
      count = v;
    }
    if (uint64_t(count) > c.Left() / 2) return false;  // every parameter takes its kind and a blank or LF
    if (uint64_t(count) > (maxBytes - held) / sizeof(iges::Param)) return false;
    held += size_t(count) * sizeof(iges::Param);
    e.params.resize(size_t(count));
    for (int64_t k = 0; k < count; ++k) {
      iges::Param& p = e.params[size_t(k)];
      char kind;
      if (!c.Char(&kind)) return false;
      switch (kind) {
        case 'E': break;
        case 'I': p.kind = iges::Param::Kind::Integer; if (!c.Text(&p.text)) return false; break;
        case 'R': p.kind = iges::Param::Kind::Real; if (!c.Text(&p.text)) return false; break;
        case 'S': p.kind = iges::Param::Kind::String; if (!c.Text(&p.text)) return false; break;
        case 'P':
        case 'Q': {
          p.kind = iges::Param::Kind::Pointer;
          p.negated = kind == 'Q';
          int64_t v = 0;
          char next = 0;
          bool got = false;
          while (c.Char(&next) && next >= '0' && next <= '9' && v <= UINT32_MAX) {
            v = v * 10 + (next - '0');
            got = true;
          }
          if (!got || v > UINT32_MAX) return false;
          p.entity = uint32_t(v);
          if (k + 1 < count ? next != ' ' : next != '\n') return false;
          continue;
        }
        default: return false;
      }
      held += iges::ParamBytes(p) - sizeof(iges::Param);
      if (held > maxBytes || !c.Expect(k + 1 < count ? ' ' : '\n')) return false;
    }
    if (out.size() == out.capacity()) {
      // Grown here, so that the growth, with the old entities while they
      // move, stays within the bound.
      size_t room = (maxBytes - held) / sizeof(StoredEntity);
      size_t capacity = std::min(std::max<size_t>(2 * out.size(), 16), room);
      if (capacity <= out.size()) return false;
      held += capacity * sizeof(StoredEntity);
      out.reserve(capacity);
      held -= grown * sizeof(StoredEntity);
      grown = capacity;
    }
    out.push_back(std::move(s));
  }
  return true;
}

}  // namespace kqiges
