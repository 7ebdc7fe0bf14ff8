// The IGES translator: reading into kernel parts, writing from them.
#include "kqiges.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ByteSpan.h"
#include "IgesModel.h"
#include "IgesPayload.h"
#include "IgesTranslator.h"
#include "TranslatorSupport.h"
#include "WholeFile.h"

using kqiges::JournalLine;
using kqsupport::DeleteParts;
using kqsupport::Hex;
using kqsupport::Utf8FromWide;
using kqiges::Options;
using kqiges::TheOptions;

namespace {

// What a root becomes: the body type of its part, or QK_BODY_type_none for a
// root that makes no part and rides with the parts of its read; and the read
// switch that admits it (null: always).
struct RootKind {
  int bodyType = QK_BODY_type_none;
  bool Options::*option = nullptr;
};

bool AnyForm(int32_t) { return true; }
bool CurveForm(int32_t form) { return (form >= 1 && form <= 3) || (form >= 11 && form <= 13) || form == 63; }

struct KindRow {
  int32_t type;
  bool (*forms)(int32_t);  // the forms the row is for
  RootKind kind;
};

// By type. A type not listed (or a form a row is not for) makes no part and
// is always admitted.
const KindRow kKinds[] = {
    {100, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {102, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {104, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {106, CurveForm, {QK_BODY_type_wire, &Options::readFreeCurves}},  // copious data: its curve forms
    {108, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {110, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {112, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {114, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {116, AnyForm, {QK_BODY_type_acorn, &Options::readFreePoints}},
    {118, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {120, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {122, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {126, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {128, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {130, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {140, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {142, AnyForm, {QK_BODY_type_wire, &Options::readFreeCurves}},
    {143, AnyForm, {QK_BODY_type_sheet, &Options::readTrimmedFaces}},
    {144, AnyForm, {QK_BODY_type_sheet, &Options::readTrimmedFaces}},
    {186, AnyForm, {QK_BODY_type_solid, &Options::readSolids}},
    {190, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {192, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {194, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {196, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {198, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    // Annotations: dimensions, notes, labels, leaders, symbols, sectioned areas.
    {202, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {204, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {206, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {208, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {210, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {212, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {213, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {214, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {216, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {218, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {220, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {222, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {228, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {230, AnyForm, {QK_BODY_type_none, &Options::readAnnotations}},
    {308, AnyForm, {QK_BODY_type_none, &Options::readSubfigures}},  // subfigure definition
    {402, AnyForm, {QK_BODY_type_none, &Options::readGroups}},      // associativities: groups and the like
    {408, AnyForm, {QK_BODY_type_none, &Options::readSubfigures}},  // subfigure instance
    {510, AnyForm, {QK_BODY_type_sheet, &Options::readFreeSurfaces}},
    {514, AnyForm, {QK_BODY_type_sheet, nullptr}},
};

RootKind KindOf(const iges::Entity& e) {
  const KindRow* end = kKinds + sizeof kKinds / sizeof kKinds[0];
  const KindRow* row = std::lower_bound(kKinds, end, e.type, [](const KindRow& r, int32_t t) { return r.type < t; });
  if (row != end && row->type == e.type && row->forms(e.form)) return row->kind;
  return {};
}

// Which roots of a read make parts, and which ride with them.
struct ReadPlan {
  std::vector<uint32_t> partRoots;  // admitted, in file order
  std::vector<int> bodyTypes;       // of each part root
  std::vector<uint32_t> freeRoots;  // admitted roots that make no part
};

// Makes the parts of a read. The entities that several part roots reach are
// one block of shared data that their parts refer to; each part keeps its
// root and what only it reaches. The block also holds what the free roots,
// and the entities no root reaches at all (the dependents of a type this
// library does not know), reach beyond the parts; then every part refers to
// it. *leftOut tells whether a root a switch refused took entities nothing
// else carries. false when the kernel refuses.
bool MakeParts(const iges::File& file, const ReadPlan& plan, const kqiges::Unit& unit,
               const kqiges::Precision& precision, std::vector<QK_PART_t>& made, bool* leftOut) {
  std::vector<iges::RootClosure> split = iges::SplitClosures(file, plan.partRoots);
  size_t n = file.entities.size();
  std::vector<uint8_t> shared(n, 0), inPart(n, 0), carried(n, 0);
  std::vector<uint32_t> stack, refs;
  auto spread = [&](std::vector<uint8_t>& mark, const std::vector<uint8_t>* stop) {
    while (!stack.empty()) {
      uint32_t v = stack.back();
      stack.pop_back();
      refs.clear();
      iges::References(file.entities[v], refs);
      for (uint32_t w : refs)
        if (w < n && !mark[w] && !(stop && (*stop)[w])) {
          mark[w] = 1;
          stack.push_back(w);
        }
    }
  };
  for (const iges::RootClosure& rc : split) {
    for (uint32_t w : rc.entities) inPart[w] = 1;
    for (uint32_t w : rc.shared)
      if (!shared[w]) {
        shared[w] = 1;
        stack.push_back(w);
      }
  }
  spread(shared, nullptr);  // what a shared entity reaches is shared too

  // Every root's reach: what lies outside it is reached by no root.
  std::vector<uint8_t> reached(n, 0);
  for (uint32_t r : iges::Roots(file)) {
    if (!reached[r]) {
      reached[r] = 1;
      stack.push_back(r);
    }
  }
  spread(reached, nullptr);
  std::vector<uint32_t> freeRoots;
  for (uint32_t r : plan.freeRoots)
    if (!inPart[r] && !carried[r]) {
      carried[r] = 1;
      stack.push_back(r);
    }
  for (uint32_t i = 0; i < n; ++i)
    if (!reached[i] && !carried[i]) {
      carried[i] = 1;
      stack.push_back(i);
    }
  for (uint32_t r : stack) freeRoots.push_back(r + 1);
  std::sort(freeRoots.begin(), freeRoots.end());
  spread(carried, &inPart);
  *leftOut = false;
  bool anyFree = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!inPart[i] && !carried[i]) *leftOut = true;
    if (carried[i]) anyFree = true;
  }
  if (split.empty()) return true;

  QK_SHARED_t block = 0;
  {
    std::string data;
    kqiges::AppendSharedHead(freeRoots, data);
    bool any = false;
    for (uint32_t i = 0; i < n; ++i)
      if (shared[i] || carried[i]) {
        kqiges::AppendEntity(file, i, data);
        any = true;
      }
    if (any && QK_SHARED_create(data.data(), static_cast<int>(data.size()), &block) != 0) return false;
  }
  bool ok = true;
  // One buffer for all parts: under Wine's heap a fresh, growing text per
  // part made reads of many parts slow down faster than they grew.
  std::string payload;
  for (size_t q = 0; q < split.size() && ok; ++q) {
    const iges::RootClosure& rc = split[q];
    payload.clear();
    kqiges::AppendPartHead(rc.root + 1, unit, precision, payload);
    bool usesBlock = anyFree || !rc.shared.empty();
    for (uint32_t i : rc.entities) {
      if (shared[i]) usesBlock = true;
      else kqiges::AppendEntity(file, i, payload);
    }
    QK_BODY_t body = 0;
    int size = static_cast<int>(payload.size());
    ok = (usesBlock ? QK_BODY_create_sharing(plan.bodyTypes[q], QK_CLASS_body, payload.data(), size, 1, &block, &body)
                    : QK_BODY_create(plan.bodyTypes[q], QK_CLASS_body, payload.data(), size, &body)) == 0;
    if (ok) made.push_back(body);
  }
  if (block) QK_SHARED_release(block);
  return ok;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// Whether two units are one: the same flag (a flag of 3 stands for the one
// its name names), or the same name where no flag names the unit; and the
// same model scale.
bool SameUnit(const kqiges::Unit& a, const kqiges::Unit& b) {
  auto flag = [](const kqiges::Unit& u) { return u.flag == 3 ? iges::UnitFlagForName(u.name) : u.flag; };
  int32_t fa = flag(a), fb = flag(b);
  if (fa != fb || a.scale != b.scale) return false;
  bool named = fa == 0 || fa == 3 || !*iges::UnitNameForFlag(fa);
  return !named || Upper(a.name) == Upper(b.name);
}

std::string UnitText(const kqiges::Unit& u) {
  std::string text = u.name.empty() ? "unit flag " + std::to_string(u.flag) : u.name;
  if (u.scale != 1.0) text += " at scale " + iges::FormatReal(u.scale);
  return text;
}

// The entities of the parts of a write, each once: parts of one read share
// its shared data, which goes out once; each part brings what it reaches,
// and the roots of its read that make no part come along when what they
// reach goes out.
class EntityCollector {
 public:
  // false when the part is not one this translator made (nothing is added);
  // `head` gets its root and unit.
  bool Add(QK_PART_t part, kqiges::PartHead& head) {
    std::vector<char> payload;
    int size = 0;
    if (QK_BODY_ask_payload(part, nullptr, 0, &size) != 0 || size < 0) return false;
    payload.resize(static_cast<size_t>(size));
    if (size > 0 && QK_BODY_ask_payload(part, payload.data(), size, &size) != 0) return false;
    size_t at = 0;
    std::vector<kqiges::StoredEntity> own;
    if (!kqiges::ParsePartHead(payload, head, at) || !kqiges::ParseEntities(payload, at, own)) return false;
    payload = std::vector<char>();

    int nShared = 0;
    if (QK_BODY_ask_shared(part, nullptr, 0, &nShared) != 0 || nShared < 0) return false;
    std::vector<QK_SHARED_t> tags(static_cast<size_t>(nShared));
    if (nShared > 0 && QK_BODY_ask_shared(part, tags.data(), nShared, &nShared) != 0) return false;
    std::vector<const Block*> blocks;
    for (QK_SHARED_t tag : tags) {
      const Block* block = SharedBlock(tag);
      if (!block) return false;
      blocks.push_back(block);
    }
    int key = tags.empty() ? -part : tags.front();
    auto found = namespaces_.find(key);
    if (found == namespaces_.end()) {
      found = namespaces_.emplace(key, Namespace()).first;
      found->second.index = order_.size();
      found->second.blocks = blocks;
      order_.push_back(&found->second);
    }
    return Gather(found->second, head.root, &own);
  }

  // The roots that make no part of the reads added so far, each with what it
  // reaches; gives the number left out because they reach entities of parts
  // that do not go out.
  size_t AddFreeRoots() {
    size_t left = 0;
    for (Namespace* ns : order_) {
      std::vector<uint32_t> roots;
      for (const Block* b : ns->blocks) roots.insert(roots.end(), b->freeRoots.begin(), b->freeRoots.end());
      if (roots.empty()) continue;
      std::vector<char> unwritable;
      std::unordered_map<uint32_t, size_t> index = Unwritable(*ns, unwritable);
      for (uint32_t id : roots) {
        auto at = index.find(id);
        if (ns->taken.count(id)) continue;
        if (at == index.end() || unwritable[at->second] || !Gather(*ns, id, nullptr)) ++left;
      }
    }
    return left;
  }

  // What was collected, read by read and within a read in the order of its
  // file, the references renumbered.
  void Finish(std::vector<iges::Entity>& out) {
    std::vector<size_t> order(items_.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const Item& x = items_[a];
      const Item& y = items_[b];
      return x.ns != y.ns ? x.ns < y.ns : x.id < y.id;
    });
    for (size_t k = 0; k < order.size(); ++k) {
      const Item& item = items_[order[k]];
      order_[item.ns]->names[item.id] = uint32_t(k + 1);
    }
    out.clear();
    out.reserve(order.size());
    for (size_t k : order) {
      Item& item = items_[k];
      Rename(item.entity, *order_[item.ns]);
      out.push_back(std::move(item.entity));
    }
    items_.clear();
  }

 private:
  struct Block {
    std::vector<uint32_t> freeRoots;
    std::vector<kqiges::StoredEntity> entities;
    std::unordered_map<uint32_t, size_t> at;
  };
  // One read's entities: which are collected, and their new places (index +
  // 1) once the write is laid out.
  struct Namespace {
    size_t index = 0;
    std::vector<const Block*> blocks;
    std::unordered_set<uint32_t> taken;
    std::unordered_map<uint32_t, uint32_t> names;
  };
  struct Item {
    size_t ns;
    uint32_t id;
    iges::Entity entity;
  };

  // Collects `root` with what it reaches that is not collected yet, from
  // `own` (the entities of a part's payload) or the read's shared data.
  // false, with nothing collected, when it reaches an entity found in
  // neither.
  bool Gather(Namespace& ns, uint32_t root, std::vector<kqiges::StoredEntity>* own) {
    std::unordered_map<uint32_t, size_t> ownAt;
    if (own)
      for (size_t k = 0; k < own->size(); ++k) ownAt.emplace((*own)[k].id, k);
    struct Found {
      uint32_t id;
      const iges::Entity* shared;  // null: own entity `ownIndex`
      size_t ownIndex;
    };
    std::vector<Found> found;
    std::vector<uint32_t> stack{root}, refs;
    bool resolved = true;
    while (!stack.empty()) {
      uint32_t id = stack.back();
      stack.pop_back();
      if (ns.taken.count(id)) continue;
      Found f{id, nullptr, 0};
      auto o = ownAt.find(id);
      if (o != ownAt.end()) {
        f.ownIndex = o->second;
      } else {
        for (const Block* b : ns.blocks) {
          auto s = b->at.find(id);
          if (s != b->at.end()) {
            f.shared = &b->entities[s->second].entity;
            break;
          }
        }
        if (!f.shared) {
          resolved = false;
          break;
        }
      }
      ns.taken.insert(id);
      found.push_back(f);
      refs.clear();
      iges::References(f.shared ? *f.shared : (*own)[f.ownIndex].entity, refs);
      for (uint32_t r : refs) stack.push_back(r + 1);
    }
    if (!resolved) {
      for (const Found& f : found) ns.taken.erase(f.id);
      return false;
    }
    for (const Found& f : found)
      items_.push_back({ns.index, f.id, f.shared ? *f.shared : std::move((*own)[f.ownIndex].entity)});
    return true;
  }

  // The entities of a read's shared data, by id (the index of each in the
  // order of the blocks), with those that reach an entity found neither
  // there nor among those collected: what reaches a part that does not go
  // out. Linear in the shared data.
  static std::unordered_map<uint32_t, size_t> Unwritable(const Namespace& ns, std::vector<char>& unwritable) {
    std::unordered_map<uint32_t, size_t> index;
    std::vector<const iges::Entity*> list;
    for (const Block* b : ns.blocks)
      for (const kqiges::StoredEntity& s : b->entities)
        if (index.emplace(s.id, list.size()).second) list.push_back(&s.entity);
    // Who names each entity, as lists laid out one after the other.
    std::vector<size_t> first(list.size() + 1, 0), by;
    std::vector<uint32_t> refs;
    unwritable.assign(list.size(), 0);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<size_t> next(first.begin(), first.end() - 1);
      for (size_t k = 0; k < list.size(); ++k) {
        refs.clear();
        iges::References(*list[k], refs);
        for (uint32_t r : refs) {
          uint32_t id = r + 1;
          if (ns.taken.count(id)) continue;
          auto at = index.find(id);
          if (at == index.end()) unwritable[k] = 1;
          else if (pass == 0) ++first[at->second + 1];
          else by[next[at->second]++] = k;
        }
      }
      if (pass == 0) {
        for (size_t k = 0; k < list.size(); ++k) first[k + 1] += first[k];
        by.resize(first.back());
      }
    }
    std::vector<size_t> stack;
    for (size_t k = 0; k < list.size(); ++k)
      if (unwritable[k]) stack.push_back(k);
    while (!stack.empty()) {
      size_t k = stack.back();
      stack.pop_back();
      for (size_t j = first[k]; j < first[k + 1]; ++j)
        if (!unwritable[by[j]]) {
          unwritable[by[j]] = 1;
          stack.push_back(by[j]);
        }
    }
    return index;
  }

  static void Rename(iges::Entity& e, const Namespace& ns) {
    auto to = [&](uint32_t id) {
      auto it = ns.names.find(id);
      return it == ns.names.end() ? 0u : it->second;  // always found: every closure is complete
    };
    for (iges::DirectoryRef* r : {&e.structure, &e.lineFont, &e.level, &e.view, &e.transform, &e.labelDisplay, &e.color})
      if (r->entity) r->entity = to(r->entity);
    for (iges::Param& p : e.params)
      if (p.kind == iges::Param::Kind::Pointer && p.entity) p.entity = to(p.entity);
  }

  // A block of shared data, parsed on first use; null when it is not ours.
  const Block* SharedBlock(QK_SHARED_t tag) {
    auto it = blocks_.find(tag);
    if (it != blocks_.end()) return it->second.get();
    std::unique_ptr<Block> block;
    int size = 0;
    if (QK_SHARED_ask_data(tag, nullptr, 0, &size) == 0 && size >= 0) {
      std::vector<char> bytes(static_cast<size_t>(size));
      size_t at = 0;
      if (size == 0 || QK_SHARED_ask_data(tag, bytes.data(), size, &size) == 0) {
        block.reset(new Block);
        if (kqiges::ParseSharedHead(bytes, block->freeRoots, at) &&
            kqiges::ParseEntities(bytes, at, block->entities)) {
          for (size_t k = 0; k < block->entities.size(); ++k) block->at.emplace(block->entities[k].id, k);
        } else {
          block.reset();
        }
      }
    }
    const Block* result = block.get();
    blocks_[tag] = std::move(block);
    return result;
  }

  std::vector<Item> items_;
  std::map<QK_SHARED_t, std::unique_ptr<Block>> blocks_;
  std::map<int, Namespace> namespaces_;
  std::vector<Namespace*> order_;
};

// Resolution written for parts that keep none.
const double kDefaultResolution = 1e-6;

std::string FileNameOf(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return Utf8FromWide(name);
}

// A header text on one line: line breaks become blanks.
std::string OneLine(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Start section lines joined by LF.
std::string StartLines(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\r') {
      out += '\n';
      if (p[1] == '\n') ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm local = {};
  localtime_s(&local, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d.%H%M%S", &local);
  return text;
}

char* CopyText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

KqIgesApi::KqIgesApi() : KqIgesApi(KQIGES_CallbackStr()) {}

KqIgesApi::KqIgesApi(const KQIGES_CallbackStr& callbacks)
    : KqTranslatorBase(kqiges::kLibrary), m_callbacks(callbacks), m_author(CopyText("")),
      m_organisation(CopyText("")), m_originatingSystem(CopyText("")), m_receivingSystem(CopyText("")),
      m_startSection(CopyText("")) {
  JournalLine(callbacks.status ? "KqIgesApi(callbacks)" : "KqIgesApi()");
}

KqIgesApi::~KqIgesApi() {
  std::free(m_author);
  std::free(m_organisation);
  std::free(m_originatingSystem);
  std::free(m_receivingSystem);
  std::free(m_startSection);
  JournalLine("~KqIgesApi()");
}

int KqIgesApi::SetHeaderInfo(const char* author, const char* organisation, const char* originatingSystem,
                             const char* receivingSystem) {
  char* texts[] = {CopyText(author), CopyText(organisation), CopyText(originatingSystem), CopyText(receivingSystem)};
  char** fields[] = {&m_author, &m_organisation, &m_originatingSystem, &m_receivingSystem};
  for (int i = 0; i < 4; ++i) {
    std::free(*fields[i]);
    *fields[i] = texts[i];
  }
  JournalLine(std::string("SetHeaderInfo(\"") + (author ? author : "") + "\", \"" + (organisation ? organisation : "") +
              "\", \"" + (originatingSystem ? originatingSystem : "") + "\", \"" +
              (receivingSystem ? receivingSystem : "") + "\")");
  return 0;
}

int KqIgesApi::SetStartSection(const char* text) {
  char* copy = CopyText(text);
  std::free(m_startSection);
  m_startSection = copy;
  JournalLine(std::string("SetStartSection(\"") + (text ? text : "") + "\")");
  return 0;
}

int KqIgesApi::Read(const SPAIFile& file, int* count, QK_PART_t** parts) {
  if (count) *count = 0;
  if (parts) *parts = nullptr;
  const wchar_t* path = file.GetPath();
  int code = KQIGES_RESULT_ok;
  std::vector<QK_PART_t> made;
  size_t found = 0;
  if (m_callbacks.status) {
    KQIGES_Status status{0, 0, 0};
    m_callbacks.status(&status, m_callbacks.context);
  }
  if (!count || !parts || !path) {
    code = KQIGES_RESULT_failed;
  } else {
    kqsupport::ThrowIfATestAsks(L"KQIGES_DEBUG_THROW", kqiges::kLibrary);
    iges::Limits limits;
    std::string bytes;
    qzio::FileRead load = qzio::ReadWholeFile(path, limits.maxInputBytes, bytes);
    iges::File model;
    iges::Error error;
    if (load == qzio::FileRead::CannotOpen || load == qzio::FileRead::ReadFailed) {
      code = KQIGES_RESULT_cannot_open;
    } else if (load == qzio::FileRead::TooLarge) {
      GetMessageHandler(false).Post("the file is larger than the reader takes");
      code = KQIGES_RESULT_failed;
    } else if (iges::ReadFile(ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), model, &error,
                              limits) != iges::Status::Ok) {
      GetMessageHandler(false).Post(("line " + std::to_string(error.line) + ": " + iges::StatusName(error.status) +
                                     ": " + error.what).c_str());
      code = KQIGES_RESULT_failed;
    } else {
      bytes = std::string();
      const Options& options = TheOptions();
      bool refused = false;
      ReadPlan plan;
      for (uint32_t root : iges::Roots(model)) {
        const iges::Entity& e = model.entities[root];
        RootKind kind = KindOf(e);
        bool makesPart = kind.bodyType != QK_BODY_type_none;
        if (makesPart) ++found;
        if ((kind.option && !(options.*(kind.option))) || (e.status.blank == 1 && !options.readBlanked)) {
          refused = refused || makesPart;  // a refused root that makes no part counts where nothing carries it
          continue;
        }
        if (makesPart) {
          plan.partRoots.push_back(root);
          plan.bodyTypes.push_back(kind.bodyType);
        } else {
          plan.freeRoots.push_back(root);
        }
      }
      kqiges::Unit unit;
      unit.flag = model.global.unitFlag;
      unit.name = model.global.unitName;
      unit.scale = model.global.modelScale;
      kqiges::Precision precision;
      precision.resolution = model.global.resolution;
      precision.maxCoordinate = model.global.maxCoordinate;
      bool madeAll = false, leftOut = false;
      try {
        madeAll = MakeParts(model, plan, unit, precision, made, &leftOut);
      } catch (...) {
        DeleteParts(made);  // nothing of a read that did not end is left in the kernel
        throw;
      }
      if (!madeAll) {
        code = KQIGES_RESULT_failed;
      } else if (found == 0) {
        code = KQIGES_RESULT_no_entities;
      } else if (made.empty()) {
        GetMessageHandler(false).Post(
            ("left out: every root that makes a body (" + std::to_string(found) + ") by the read switches").c_str());
        code = KQIGES_RESULT_all_left_out;
      } else if (refused || leftOut) {
        code = KQIGES_RESULT_warning;
      }
    }
  }
  if (code != KQIGES_RESULT_ok && code != KQIGES_RESULT_warning) kqsupport::DeleteParts(made);
  if (!kqsupport::HandOverParts(made, count, parts)) code = KQIGES_RESULT_failed;
  if (m_callbacks.status) {
    KQIGES_Status status{1, count ? *count : 0, static_cast<int>(found)};
    m_callbacks.status(&status, m_callbacks.context);
  }
  KqDebug_TakeResult(kqiges::kLibrary, "Read", &code);
  JournalLine("Read(" + (path ? Utf8FromWide(path) : std::string("null")) + ") -> " + Hex(code) +
              " parts=" + std::to_string(count ? *count : 0));
  return code;
}

int KqIgesApi::Write(int count, const QK_PART_t* parts, const SPAIFile& file) {
  const wchar_t* path = file.GetPath();
  int code = KQIGES_RESULT_ok;
  if (m_callbacks.status) {
    KQIGES_Status status{0, 0, count};
    m_callbacks.status(&status, m_callbacks.context);
  }
  int written = 0, skipped = 0;
  if (count <= 0 || !parts || !path || !*path) {
    code = KQIGES_RESULT_failed;
  } else {
    for (int i = 0; i < count; ++i) {
      int size = 0;
      if (!QK_ENTITY_is_live(parts[i]) || QK_BODY_ask_payload(parts[i], nullptr, 0, &size) != 0) {
        code = KQIGES_RESULT_bad_part;
        break;
      }
    }
  }
  const Options& options = TheOptions();
  iges::File model;
  kqiges::Unit unit;  // of the parts' coordinates
  // The finest resolution and the largest maximum coordinate of the parts;
  // a part read before these were kept counts with the defaults.
  const kqiges::Precision defaults{kDefaultResolution, 0.0};
  kqiges::Precision precision = defaults;
  if (code == KQIGES_RESULT_ok) {
    kqsupport::ThrowIfATestAsks(L"KQIGES_DEBUG_THROW", kqiges::kLibrary);
    // A part read before units were kept is taken as in the unit to write.
    kqiges::Unit writeUnit;
    writeUnit.flag = options.writeUnit;
    writeUnit.name = options.writeUnitWord;
    std::string mixed;
    EntityCollector collector;
    for (int i = 0; i < count; ++i) {
      int type = 0;
      QK_BODY_ask_type(parts[i], &type);
      bool admitted = !((type == QK_BODY_type_wire && !options.writeFreeCurves) ||
                        (type == QK_BODY_type_sheet && !options.writeTrimmedFaces) ||
                        (type == QK_BODY_type_acorn && !options.writeFreePoints));
      kqiges::PartHead head;
      if (!admitted || !collector.Add(parts[i], head)) {
        ++skipped;  // left out by a switch, or a part this translator did not make
        continue;
      }
      const kqiges::Unit& of = head.hasUnit ? head.unit : writeUnit;
      kqiges::Precision part = head.hasPrecision ? head.precision : defaults;
      if (!(part.resolution > 0.0)) part.resolution = kDefaultResolution;  // the file gave none
      if (written == 0 || part.resolution < precision.resolution) precision.resolution = part.resolution;
      if (written == 0 || part.maxCoordinate > precision.maxCoordinate) precision.maxCoordinate = part.maxCoordinate;
      if (written++ == 0) unit = of;
      else if (mixed.empty() && !SameUnit(unit, of)) mixed = UnitText(unit) + " and " + UnitText(of);
    }
    if (written == 0) {
      code = KQIGES_RESULT_failed;
    } else if (!mixed.empty()) {
      // One file has one unit: parts in several are not written under one.
      GetMessageHandler(false).Post(("the parts are in different units: " + mixed).c_str());
      code = KQIGES_RESULT_failed;
    } else {
      if (collector.AddFreeRoots() > 0) ++skipped;  // roots that reach parts not written
      collector.Finish(model.entities);
    }
  }
  if (code == KQIGES_RESULT_ok) {
    std::string name = FileNameOf(path);
    iges::Global& g = model.global;
    g.sendingProduct = name.substr(0, name.rfind('.'));
    g.fileName = name;
    g.nativeSystem = OneLine(m_originatingSystem);
    char version[32];
    std::snprintf(version, sizeof version, "kqiges %d.%d.%d", int(SPAXVersion::major_version),
                  int(SPAXVersion::minor_version), int(SPAXVersion::point_version));
    g.preprocessorVersion = version;
    g.receivingProduct = OneLine(m_receivingSystem);
    g.modelScale = unit.scale;
    g.unitFlag = unit.flag;
    g.unitName = unit.name;
    g.maxLineWeight = 1.0;
    g.date = g.modifiedDate = Now();
    g.resolution = precision.resolution;
    g.maxCoordinate = precision.maxCoordinate;
    g.author = OneLine(m_author);
    g.organization = OneLine(m_organisation);
    g.version = 11;
    model.start = StartLines(m_startSection);
    std::string text;
    iges::Error error;
    iges::LineEnd lineEnd = options.lineEndLength == 1 ? iges::LineEnd::LF : iges::LineEnd::CRLF;
    if (iges::WriteFile(model, lineEnd, text, &error) != iges::Status::Ok) {
      GetMessageHandler(false).Post((std::string(iges::StatusName(error.status)) + ": " + error.what).c_str());
      code = KQIGES_RESULT_failed;
    } else {
      model = iges::File();
      if (qzio::WriteWholeFile(path, text) != qzio::FileWrite::Ok) {
        code = KQIGES_RESULT_cannot_open;
      } else if (skipped) {
        code = KQIGES_RESULT_warning;
      }
    }
  }
  if (m_callbacks.status) {
    KQIGES_Status status{1, written, count};
    m_callbacks.status(&status, m_callbacks.context);
  }
  KqDebug_TakeResult(kqiges::kLibrary, "Write", &code);
  JournalLine("Write(" + std::to_string(count) + ", " + (path ? Utf8FromWide(path) : std::string("null")) + ") -> " +
              Hex(code) + " written=" + std::to_string(written));
  return code;
}
