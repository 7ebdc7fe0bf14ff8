// Parameter layouts of the entity types whose pointers the reader finds.
//
// A layout walks the parameters in order: fixed parameters may be missing
// at the end (they take their defaults), but a count asks for all the items
// it counts. After the entity's own parameters may come two lists, each a
// count and that many pointers: associativities and notes, then properties.
#include <algorithm>

#include "IgesInternal.h"

namespace iges {
namespace detail {

namespace {

class Cursor {
 public:
  Cursor(std::vector<Param>& params, uint32_t entityCount, std::vector<uint32_t>& defining)
      : params_(params), entityCount_(entityCount), defining_(defining) {}

  uint64_t Left() const { return params_.size() - pos_; }
  void Skip(uint64_t k) { pos_ += size_t(std::min(k, Left())); }
  void Pointer() {
    if (pos_ < params_.size()) Mark(params_[pos_++]);
  }
  void Pointers(uint64_t k) {
    for (uint64_t i = 0; i < k; ++i) Pointer();
  }
  // A number, or a pointer where it is negative (a font code or the
  // definition it names).
  void NumberOrNegatedPointer() {
    long long v;
    if (pos_ < params_.size() && params_[pos_].AsInt(&v) && v < 0) Pointer();
    else Skip(1);
  }
  // A count of items that follow: 0 when absent; never more than the
  // parameters left.
  uint64_t Count() {
    long long v = Int();
    if (v < 0 || uint64_t(v) > Left())
      throw Failure(Status::BadParameters, "parameter " + Place(pos_ - 1) + " counts " + std::to_string(v) +
                                               " items but " + std::to_string(Left()) + " parameters follow");
    return uint64_t(v);
  }
  long long Int() {
    if (pos_ >= params_.size()) return 0;
    long long v;
    const Param& p = params_[pos_];
    if (!p.AsInt(&v)) throw Failure(Status::BadParameters, "parameter " + Place(pos_) + " is no integer");
    ++pos_;
    return v;
  }
  // The counts read ask for k more parameters.
  void Require(uint64_t k) {
    if (Left() < k)
      throw Failure(Status::BadParameters, "the counts ask for " + std::to_string(k) + " more parameters after " +
                                               Place(pos_ - 1) + ", " + std::to_string(Left()) + " follow");
  }
  void EndOwn() { own_ = false; }

 private:
  static std::string Place(size_t index) { return std::to_string(index + 1); }

  void Mark(Param& p) {
    long long v;
    if (!p.AsInt(&v)) throw Failure(Status::BadParameters, "parameter " + Place(pos_ - 1) + " is no pointer");
    uint32_t entity = 0;
    if (v != 0) {
      unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      if (m % 2 == 0 || m >= 2ull * entityCount_)
        throw Failure(Status::BadPointer, "parameter " + Place(pos_ - 1) + " points to " + std::to_string(v) +
                                              ", which is no directory entry");
      entity = uint32_t((m - 1) / 2 + 1);
      if (own_) defining_.push_back(entity - 1);
    }
    p.kind = Param::Kind::Pointer;
    p.text.clear();
    p.entity = entity;
    p.negated = v < 0;
  }

  std::vector<Param>& params_;
  uint32_t entityCount_;
  std::vector<uint32_t>& defining_;
  size_t pos_ = 0;
  bool own_ = true;
};

bool IsGroupForm(int32_t form) { return form == 1 || form == 7 || form == 14 || form == 15; }

// The entity's own parameters; false for an unknown layout.
bool OwnParameters(int32_t type, int32_t form, Cursor& c) {
  switch (type) {
    case 100: c.Skip(7); return true;                  // circular arc
    case 102: { uint64_t n = c.Count(); c.Pointers(n); return true; }  // composite curve
    case 104: c.Skip(11); return true;                 // conic arc
    case 106: {                                        // copious data
      long long ip = c.Int();
      uint64_t n = c.Count();
      uint64_t size = ip == 1 ? 1 + 2 * n : ip == 2 ? 3 * n : ip == 3 ? 6 * n : 0;
      if (n && (ip < 1 || ip > 3))
        throw Failure(Status::BadParameters, "interpretation flag " + std::to_string(ip) + " of copious data");
      c.Require(size);
      c.Skip(size);
      return true;
    }
    case 108: c.Skip(4); c.Pointer(); c.Skip(4); return true;  // plane
    case 110: c.Skip(6); return true;                          // line
    case 112: {                                                // parametric spline curve
      c.Skip(3);
      uint64_t n = c.Count();
      if (n) { c.Require(13 * n + 13); c.Skip(13 * n + 13); }
      return true;
    }
    case 114: {  // parametric spline surface
      c.Skip(2);
      uint64_t m = c.Count(), n = c.Count();
      if (m || n) {
        uint64_t size = (m + 1) + (n + 1) + 48 * (m + 1) * (n + 1);
        c.Require(size);
        c.Skip(size);
      }
      return true;
    }
    case 116: c.Skip(3); c.Pointer(); return true;              // point
    case 118: case 120: c.Pointers(2); c.Skip(2); return true;  // ruled surface, surface of revolution
    case 122: c.Pointer(); c.Skip(3); return true;              // tabulated cylinder
    case 123: c.Skip(3); return true;                           // direction
    case 124: c.Skip(12); return true;                          // transformation matrix
    case 126: {                                                 // rational B-spline curve
      if (!c.Left()) return true;
      uint64_t k = c.Count(), m = c.Count();
      uint64_t size = 4 + (k + m + 2) + 4 * (k + 1) + 2;
      c.Require(size);
      c.Skip(size + 3);  // the unit normal of a planar curve may be left out
      return true;
    }
    case 128: {  // rational B-spline surface
      if (!c.Left()) return true;
      uint64_t k1 = c.Count(), k2 = c.Count(), m1 = c.Count(), m2 = c.Count();
      uint64_t size = 5 + (k1 + m1 + 2) + (k2 + m2 + 2) + 4 * (k1 + 1) * (k2 + 1) + 4;
      c.Require(size);
      c.Skip(size);
      return true;
    }
    case 140: c.Skip(4); c.Pointer(); return true;  // offset surface
    case 141: {                                     // boundary
      c.Skip(2);
      c.Pointer();
      uint64_t n = c.Count();
      c.Require(3 * n);
      for (uint64_t i = 0; i < n; ++i) {
        c.Require(3);
        c.Pointer();
        c.Skip(1);
        uint64_t k = c.Count();
        c.Pointers(k);
      }
      return true;
    }
    case 142: c.Skip(1); c.Pointers(3); c.Skip(1); return true;  // curve on a parametric surface
    case 143: {                                                  // bounded surface
      c.Skip(1);
      c.Pointer();
      uint64_t n = c.Count();
      c.Pointers(n);
      return true;
    }
    case 144: {  // trimmed surface
      c.Pointer();
      c.Skip(1);
      uint64_t n2 = c.Count();
      if (n2) c.Require(n2 + 1);
      c.Pointer();
      c.Pointers(n2);
      return true;
    }
    case 186: {  // manifold solid B-rep object
      c.Pointer();
      c.Skip(1);
      uint64_t n = c.Count();
      c.Require(2 * n);
      for (uint64_t i = 0; i < n; ++i) { c.Pointer(); c.Skip(1); }
      return true;
    }
    case 190: c.Pointers(form == 1 ? 3 : 2); return true;  // plane surface
    case 192:                                              // right circular cylindrical surface
      c.Pointers(2); c.Skip(1);
      if (form == 1) c.Pointer();
      return true;
    case 194: case 198:  // right circular conical surface, toroidal surface
      c.Pointers(2); c.Skip(2);
      if (form == 1) c.Pointer();
      return true;
    case 196:  // spherical surface
      c.Pointer(); c.Skip(1);
      if (form == 1) c.Pointers(2);
      return true;
    case 212: {  // general note: per string count, sizes, font, angles, place, text
      uint64_t n = c.Count();
      c.Require(12 * n);
      for (uint64_t i = 0; i < n; ++i) {
        c.Skip(3);
        c.NumberOrNegatedPointer();
        c.Skip(8);
      }
      return true;
    }
    case 308: {  // subfigure definition
      c.Skip(2);
      uint64_t n = c.Count();
      c.Pointers(n);
      return true;
    }
    case 314: c.Skip(4); return true;  // colour definition
    case 408: c.Pointer(); c.Skip(4); return true;  // singular subfigure instance
    case 402: {                        // associativity instance
      if (IsGroupForm(form)) {
        uint64_t n = c.Count();
        c.Pointers(n);
        return true;
      }
      if (form == 5) {  // entity label display: view, location, leader, level, label
        uint64_t n = c.Count();
        c.Require(7 * n);
        for (uint64_t i = 0; i < n; ++i) { c.Pointer(); c.Skip(3); c.Pointer(); c.Skip(1); c.Pointer(); }
        return true;
      }
      if (form == 9) {  // single parent: parents, children
        uint64_t np = c.Count(), nc = c.Count();
        c.Require(np + nc);
        c.Pointers(np + nc);
        return true;
      }
      return false;
    }
    case 406: {  // property
      uint64_t n = c.Count();
      c.Skip(n);
      return true;
    }
    case 502: { uint64_t n = c.Count(); c.Require(3 * n); c.Skip(3 * n); return true; }  // vertex list
    case 504: {                                                                          // edge list
      uint64_t n = c.Count();
      c.Require(5 * n);
      for (uint64_t i = 0; i < n; ++i) { c.Pointers(2); c.Skip(1); c.Pointer(); c.Skip(1); }
      return true;
    }
    case 508: {  // loop
      uint64_t n = c.Count();
      c.Require(5 * n);
      for (uint64_t i = 0; i < n; ++i) {
        c.Require(5);
        c.Skip(1);
        c.Pointer();
        c.Skip(2);
        uint64_t k = c.Count();
        c.Require(2 * k);
        for (uint64_t j = 0; j < k; ++j) { c.Skip(1); c.Pointer(); }
      }
      return true;
    }
    case 510: {  // face
      c.Pointer();
      uint64_t n = c.Count();
      if (n) c.Require(n + 1);
      c.Skip(1);
      c.Pointers(n);
      return true;
    }
    case 514: {  // shell
      uint64_t n = c.Count();
      c.Require(2 * n);
      for (uint64_t i = 0; i < n; ++i) { c.Pointer(); c.Skip(1); }
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool ApplyLayout(Entity& entity, uint32_t entityCount, std::vector<uint32_t>& defining) {
  if (!KnownType(entity.type, entity.form)) return false;
  size_t mark = defining.size();
  Cursor c(entity.params, entityCount, defining);
  try {
    OwnParameters(entity.type, entity.form, c);
    c.EndOwn();
    for (int list = 0; list < 2 && c.Left(); ++list) {
      uint64_t n = c.Count();
      c.Pointers(n);
    }
    if (c.Left())
      throw Failure(Status::BadParameters, std::to_string(c.Left()) + " parameters after the property pointers");
  } catch (...) {
    defining.resize(mark);
    throw;
  }
  return true;
}

}  // namespace detail

bool KnownType(int32_t type, int32_t form) {
  switch (type) {
    case 100: case 102: case 104: case 106: case 108: case 110: case 112: case 114: case 116: case 118:
    case 120: case 122: case 123: case 124: case 126: case 128: case 140: case 141: case 142: case 143:
    case 144: case 186: case 190: case 192: case 194: case 196: case 198: case 212: case 308: case 314: case 406:
    case 408:
    case 502: case 504: case 508: case 510: case 514:
      return true;
    case 402:
      return form == 1 || form == 5 || form == 7 || form == 9 || form == 14 || form == 15;
    default:
      return false;
  }
}

}  // namespace iges
