// The reference graph of a file's entities: roots, closures, subsets.
#include <algorithm>

#include "IgesInternal.h"

namespace iges {

namespace {

template <typename Visit>
void ForEachReference(const Entity& e, Visit visit) {
  const DirectoryRef* fields[] = {&e.structure, &e.lineFont, &e.level, &e.view, &e.transform, &e.labelDisplay, &e.color};
  for (const DirectoryRef* f : fields)
    if (f->entity) visit(f->entity - 1);
  for (const Param& p : e.params)
    if (p.kind == Param::Kind::Pointer && p.entity) visit(p.entity - 1);
}

}  // namespace

void References(const Entity& entity, std::vector<uint32_t>& out) {
  ForEachReference(entity, [&](uint32_t index) { out.push_back(index); });
}

std::vector<uint32_t> Roots(const File& file) {
  size_t n = file.entities.size();
  std::vector<uint8_t> referenced(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const Entity& e = file.entities[i];
    ForEachReference(e, [&](uint32_t w) {
      if (w < n && w != i) referenced[w] = 1;
    });
    if (KnownType(e.type, e.form)) continue;
    // An integer of a type whose layout is unknown may be a pointer: what it
    // could name is not taken as unreferenced.
    for (const Param& p : e.params) {
      long long v = 0;
      if (p.kind != Param::Kind::Integer || !p.AsInt(&v)) continue;
      if (v < 0) v = -v;
      if (v % 2 == 1 && uint64_t(v / 2) < n && uint32_t(v / 2) != i) referenced[size_t(v / 2)] = 1;
    }
  }
  std::vector<uint32_t> roots;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t s = file.entities[i].status.subordinate;
    if (s == 0 || s == 2 || !referenced[i]) roots.push_back(i);
  }
  return roots;
}

std::vector<uint32_t> Closure(const File& file, uint32_t root) {
  std::vector<uint32_t> out;
  size_t n = file.entities.size();
  if (root >= n) return out;
  std::vector<uint8_t> seen(n, 0);
  std::vector<uint32_t> stack{root};
  seen[root] = 1;
  while (!stack.empty()) {
    uint32_t v = stack.back();
    stack.pop_back();
    out.push_back(v);
    ForEachReference(file.entities[v], [&](uint32_t w) {
      if (w < n && !seen[w]) {
        seen[w] = 1;
        stack.push_back(w);
      }
    });
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<RootClosure> SplitClosures(const File& file, const std::vector<uint32_t>& roots) {
  size_t n = file.entities.size();
  std::vector<uint32_t> owner(n, 0), sharedMark(n, 0);
  std::vector<RootClosure> out;
  out.reserve(roots.size());
  std::vector<uint32_t> stack;
  for (size_t q = 0; q < roots.size(); ++q) {
    uint32_t mark = uint32_t(q + 1);
    RootClosure rc;
    rc.root = roots[q];
    auto reach = [&](uint32_t w) {
      if (w >= n) return;
      if (!owner[w]) {
        owner[w] = mark;
        stack.push_back(w);
      } else if (owner[w] != mark && sharedMark[w] != mark) {
        sharedMark[w] = mark;
        rc.shared.push_back(w);
      }
    };
    reach(rc.root);
    while (!stack.empty()) {
      uint32_t v = stack.back();
      stack.pop_back();
      rc.entities.push_back(v);
      ForEachReference(file.entities[v], reach);
    }
    std::sort(rc.entities.begin(), rc.entities.end());
    std::sort(rc.shared.begin(), rc.shared.end());
    out.push_back(std::move(rc));
  }
  return out;
}

bool Subset(const File& file, const std::vector<uint32_t>& indices, File& out) {
  size_t n = file.entities.size();
  std::vector<uint32_t> place(n, 0);  // new index + 1
  for (size_t k = 0; k < indices.size(); ++k) {
    if (indices[k] >= n || place[indices[k]]) return false;
    place[indices[k]] = uint32_t(k + 1);
  }
  File result;
  result.start = file.start;
  result.global = file.global;
  result.entities.reserve(indices.size());
  for (uint32_t index : indices) {
    Entity e = file.entities[index];
    DirectoryRef* fields[] = {&e.structure, &e.lineFont, &e.level, &e.view, &e.transform, &e.labelDisplay, &e.color};
    for (DirectoryRef* f : fields) {
      if (!f->entity) continue;
      if (f->entity > n || !place[f->entity - 1]) return false;
      f->entity = place[f->entity - 1];
    }
    for (Param& p : e.params) {
      if (p.kind != Param::Kind::Pointer || !p.entity) continue;
      if (p.entity > n || !place[p.entity - 1]) return false;
      p.entity = place[p.entity - 1];
    }
    result.entities.push_back(std::move(e));
  }
  out = std::move(result);
  return true;
}

}  // namespace iges
