// The data section as text with its references, and the shape split on it.
#include <algorithm>
#include <functional>

#include "P21Model.h"

namespace p21 {

// The entry keeps the offsets at which this instance's text and references begin in text_ and
// refs_, taken before either is appended; an instance with no representation type keeps kNoRep.
void InstanceTable::Add(const Instance& instance) {
  Entry entry{instance.id, text_.size(), refs_.size(), kNoRep};
  WriteInstance(instance, text_);
  std::vector<uint64_t> refs;
  CollectReferences(instance, refs);
  refs_.insert(refs_.end(), refs.begin(), refs.end());
  // Only an instance with a non-empty representation type gets a row in reps_, and entry.rep is
  // that row's index.
  std::string type = RepresentationTypeOf(instance);
  if (!type.empty()) {
    entry.rep = static_cast<uint32_t>(reps_.size());
    reps_.push_back(Rep{std::move(type), RepresentationNameOf(instance)});
  }
  entries_.push_back(entry);
}

std::string_view InstanceTable::Text(size_t k) const {
  // An instance's text runs up to the next entry's start, or to the end of text_ for the last
  // entry. This holds because Add appends text and entries in step.
  size_t end = k + 1 < entries_.size() ? entries_[k + 1].text : text_.size();
  return std::string_view(text_).substr(entries_[k].text, end - entries_[k].text);
}

// Builds the id lookup that Find uses, so call it after the last Add and before Find or
// FindUndefined. Returns false at the first repeated id, which is written to duplicate when given.
bool InstanceTable::Index(uint64_t* duplicate) {
  dense_.clear();
  sorted_.clear();
  uint64_t highest = 0;
  for (const Entry& e : entries_) highest = std::max(highest, e.id);
  const uint32_t none = ~uint32_t(0);
  // A direct array is used when ids are dense enough. With 100 entries it is chosen while the
  // highest id is at most 400 + 1024 = 1424; above that, sorted (id, index) pairs are searched.
  if (highest <= 4 * uint64_t(entries_.size()) + 1024) {
    dense_.assign(static_cast<size_t>(highest) + 1, none);
    for (size_t k = 0; k < entries_.size(); ++k) {
      uint32_t& slot = dense_[static_cast<size_t>(entries_[k].id)];
      // A slot that is already filled means two entries share this id.
      if (slot != none) {
        if (duplicate) *duplicate = entries_[k].id;
        return false;
      }
      slot = static_cast<uint32_t>(k);
    }
    return true;
  }
  sorted_.reserve(entries_.size());
  for (size_t k = 0; k < entries_.size(); ++k) sorted_.emplace_back(entries_[k].id, static_cast<uint32_t>(k));
  std::sort(sorted_.begin(), sorted_.end());
  // After sorting, equal ids sit side by side, so comparing neighbours finds any duplicate.
  for (size_t k = 1; k < sorted_.size(); ++k) {
    if (sorted_[k].first == sorted_[k - 1].first) {
      if (duplicate) *duplicate = sorted_[k].first;
      return false;
    }
  }
  return true;
}

size_t InstanceTable::Find(uint64_t id) const {
  // A non-empty dense_ means Index chose the direct array. Ids past its end, and slots still
  // holding the all-ones marker, are absent.
  if (!dense_.empty()) {
    if (id >= dense_.size() || dense_[static_cast<size_t>(id)] == ~uint32_t(0)) return npos;
    return dense_[static_cast<size_t>(id)];
  }
  // Pairing the id with index 0 puts lower_bound on the first pair with this id. Once Index has
  // rejected duplicates, that pair is the only one.
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(id, uint32_t(0)));
  return it != sorted_.end() && it->first == id ? it->second : npos;
}

// Reports the first reference whose target is not in the table, in the order the instances were
// added.
bool InstanceTable::FindUndefined(uint64_t* name) const {
  for (uint64_t ref : refs_) {
    if (Find(ref) == npos) {
      if (name) *name = ref;
      return true;
    }
  }
  return false;
}

// Copies an instance's text, giving each reference found in names its new number. References not
// in the map keep their digits exactly as written.
void WriteRenamed(std::string_view text, const std::unordered_map<uint64_t, uint64_t>& names, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      // A string ('' inside stands for one apostrophe) or a binary: as it is.
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] != c) continue;
        // Only apostrophe strings treat a doubled quote as one character: for 'it''s' the scan
        // steps over the pair and stops at the last apostrophe.
        if (c == '\'' && j + 1 < text.size() && text[j + 1] == '\'') {
          ++j;
          continue;
        }
        break;
      }
      // An unterminated string or binary is copied through to the end of the text.
      size_t end = std::min(j + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '#') {
      size_t j = i + 1;
      uint64_t id = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') id = id * 10 + uint64_t(text[j++] - '0');
      // A '#' with no digits after it is written alone and looks nothing up.
      auto it = j > i + 1 ? names.find(id) : names.end();
      out += '#';
      if (it != names.end())
        out += std::to_string(it->second);
      else
        out.append(text.substr(i + 1, j - i - 1));
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
}

// Labels each instance with the index of the single root that reaches it, with kReachedByMany, or
// with kUnreached, walking the roots in order. When rootShares is given, it flags each root whose
// reach overlaps another root's.
std::vector<uint32_t> LabelReach(const InstanceTable& table, const std::vector<size_t>& roots,
                                 std::vector<char>* rootShares) {
  std::vector<uint32_t> label(table.size(), kUnreached);
  if (rootShares) rootShares->assign(roots.size(), 0);
  // Only values below roots.size() are root indices, so any other label passed here sets nothing.
  auto shares = [&](uint32_t root) {
    if (rootShares && root < roots.size()) (*rootShares)[root] = 1;
  };
  // An instance's references are followed only when its label changes:
  // unreached to one root, or one root to many. Below an instance that many
  // roots reach, everything is reached by many.
  struct Step {
    size_t at;
    bool many;
  };
  std::vector<Step> stack;
  for (uint32_t r = 0; r < roots.size(); ++r) {
    stack.push_back({roots[r], false});
    while (!stack.empty()) {
      Step step = stack.back();
      stack.pop_back();
      uint32_t& l = label[step.at];
      bool many = step.many;
      // Trace: roots A and B both refer to C. Root 0 labels A and C with 0. Root 1 labels B with
      // 1, then meets C labelled 0: it flags both roots as sharing, relabels C as many, and pushes
      // C's references with many set.
      if (many) {
        if (l == kReachedByMany) continue;
        shares(l);
        l = kReachedByMany;
      } else if (l == kUnreached) {
        l = r;
      } else if (l == r) {
        continue;
      } else {
        shares(r);
        if (l == kReachedByMany) continue;
        shares(l);
        l = kReachedByMany;
        many = true;
      }
      for (const uint64_t* ref = table.RefsBegin(step.at); ref != table.RefsEnd(step.at); ++ref) {
        size_t at = table.Find(*ref);
        if (at != InstanceTable::npos) stack.push_back({at, many});
      }
    }
  }
  return label;
}

namespace {

// Skips a parenthesised group of an instance's text from its '(' on;
// strings and binaries may hold parentheses.
size_t SkipGroup(std::string_view text, size_t i) {
  // Returns the index just past the ')' that closes the group, or the text's size when the group
  // never closes.
  int depth = 0;
  while (i < text.size()) {
    char c = text[i++];
    if (c == '\'' || c == '"') {
      while (i < text.size() && text[i] != c) ++i;
      ++i;  // a doubled apostrophe reads as two strings side by side
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    }
  }
  return i;
}

// Returns the first '(', ')' or ';' at or after i, or the text's size when there is none.
size_t KeywordEnd(std::string_view text, size_t i) {
  while (i < text.size() && text[i] != '(' && text[i] != ')' && text[i] != ';') ++i;
  return i;
}

// By its first record type (a context's records are all contexts): read
// no further than that keyword.
bool IsPlacement(std::string_view text) {
  std::string_view type;
  // Returning true stops AnyRecordType at the first keyword. Text without '=' leaves type empty,
  // so it does not count as a placement.
  AnyRecordType(text, [&](std::string_view t) {
    type = t;
    return true;
  });
  static const char* const kTypes[] = {"AXIS2_PLACEMENT_3D", "AXIS2_PLACEMENT_2D", "AXIS1_PLACEMENT", "MAPPED_ITEM"};
  for (const char* t : kTypes)
    if (type == t) return true;
  const std::string_view context = "_CONTEXT";
  return type.size() >= context.size() && type.substr(type.size() - context.size()) == context;
}

// Instances reached from the starts through instances of `within`, starts
// included; the result marks them.
std::vector<char> Closure(const InstanceTable& table, const std::vector<char>& within, std::vector<size_t> stack) {
  // Starts are marked even when within does not hold them. The walk stops at references that do
  // not resolve or that lead outside within.
  std::vector<char> seen(table.size(), 0);
  for (size_t k : stack) seen[k] = 1;
  while (!stack.empty()) {
    size_t k = stack.back();
    stack.pop_back();
    for (const uint64_t* ref = table.RefsBegin(k); ref != table.RefsEnd(k); ++ref) {
      size_t at = table.Find(*ref);
      if (at == InstanceTable::npos || !within[at] || seen[at]) continue;
      seen[at] = 1;
      stack.push_back(at);
    }
  }
  return seen;
}

}  // namespace

// For a simple instance, match sees only the keyword after '='. For a complex one it sees each
// record's keyword until one matches, and a record keyword not followed by '(' ends the scan with
// false.
bool AnyRecordType(std::string_view text, const std::function<bool(std::string_view)>& match) {
  size_t i = text.find('=');
  if (i == std::string_view::npos) return false;
  ++i;
  if (i < text.size() && text[i] != '(') {
    size_t end = KeywordEnd(text, i);
    return match(text.substr(i, end - i));
  }
  ++i;  // a complex instance: keyword and parameters, record after record
  while (i < text.size() && text[i] != ')') {
    size_t end = KeywordEnd(text, i);
    if (end == i || end >= text.size() || text[end] != '(') return false;
    if (match(text.substr(i, end - i))) return true;
    i = SkipGroup(text, end);
  }
  return false;
}

// A representation makes a body when any item it refers to is unresolved or is neither a placement
// nor a context. One whose references are all placements and contexts, or that has no references,
// does not.
bool MakesBody(const InstanceTable& table, size_t representation) {
  for (const uint64_t* ref = table.RefsBegin(representation); ref != table.RefsEnd(representation); ++ref) {
    size_t at = table.Find(*ref);
    if (at == InstanceTable::npos || !IsPlacement(table.Text(at))) return true;
  }
  return false;
}

std::vector<size_t> TopLevelRepresentations(const InstanceTable& table) {
  std::vector<size_t> reps;
  for (size_t k = 0; k < table.size(); ++k)
    if (table.IsShapeRepresentation(k) && MakesBody(table, k)) reps.push_back(k);
  // A representation that another one reaches is labelled by many roots.
  std::vector<uint32_t> label = LabelReach(table, reps);
  std::vector<size_t> top;
  for (size_t r = 0; r < reps.size(); ++r)
    if (label[reps[r]] == r) top.push_back(reps[r]);
  return top;
}

// Marks each instance of within that has a reference, leaving within or not resolving, for which
// hit returns true. It also marks every instance of within that reaches such an instance through
// instances of within.
std::vector<char> ReachesOutside(const InstanceTable& table, const std::vector<char>& within,
                                 const std::function<bool(uint64_t, size_t)>& hit) {
  const size_t n = table.size();
  std::vector<char> result(n, 0);
  // Who refers to each marked instance, among the marked: counted, then
  // laid out by referred instance.
  std::vector<uint32_t> start(n + 1, 0);
  std::vector<size_t> stack;
  for (size_t k = 0; k < n; ++k) {
    if (!within[k]) continue;
    for (const uint64_t* ref = table.RefsBegin(k); ref != table.RefsEnd(k); ++ref) {
      size_t at = table.Find(*ref);
      if (at != InstanceTable::npos && within[at]) {
        ++start[at + 1];
      } else if (!result[k] && hit(*ref, at)) {
        result[k] = 1;
        stack.push_back(k);
      }
    }
  }
  // Prefix sums turn counts into offsets. If instance 0 has two referrers and instance 1 has one,
  // start goes from 0,2,1 to 0,2,3, so their referrers fill slots [0,2) and [2,3).
  for (size_t k = 0; k < n; ++k) start[k + 1] += start[k];
  std::vector<uint32_t> referrers(start[n]);
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t k = 0; k < n; ++k) {
    if (!within[k]) continue;
    for (const uint64_t* ref = table.RefsBegin(k); ref != table.RefsEnd(k); ++ref) {
      size_t at = table.Find(*ref);
      if (at != InstanceTable::npos && within[at]) referrers[fill[at]++] = static_cast<uint32_t>(k);
    }
  }
  // Marks travel backwards along references. If A refers to B and B refers to X outside, B is
  // marked first, then A as B's referrer.
  while (!stack.empty()) {
    size_t k = stack.back();
    stack.pop_back();
    for (uint32_t i = start[k]; i < start[k + 1]; ++i) {
      if (result[referrers[i]]) continue;
      result[referrers[i]] = 1;
      stack.push_back(referrers[i]);
    }
  }
  return result;
}

// Anchors are the instances of data that refer to anything outside data or unresolved, or that no
// other instance of data refers to. A reference from an instance to itself does not count.
std::vector<char> Anchors(const InstanceTable& table, const std::vector<char>& data) {
  std::vector<char> anchors = ReachesOutside(table, data, [](uint64_t, size_t) { return true; });
  std::vector<char> referred(table.size(), 0);
  for (size_t k = 0; k < table.size(); ++k) {
    if (!data[k]) continue;
    for (const uint64_t* ref = table.RefsBegin(k); ref != table.RefsEnd(k); ++ref) {
      size_t at = table.Find(*ref);
      if (at != InstanceTable::npos && at != k) referred[at] = 1;
    }
  }
  std::vector<size_t> found;
  for (size_t k = 0; k < table.size(); ++k) {
    anchors[k] = data[k] && (anchors[k] || !referred[k]);
    if (anchors[k]) found.push_back(k);
  }
  // Data in cycles that nothing else refers to: every instance of it anchors.
  std::vector<char> reached = Closure(table, data, found);
  // Closure from the anchors marks everything they carry; what it misses lies in such cycles, for
  // example A and B referring only to each other.
  for (size_t k = 0; k < table.size(); ++k)
    if (data[k] && !reached[k]) anchors[k] = 1;
  return anchors;
}

// Splits instances into each root's own instances, those shared by several roots, and other data
// carried by kept anchors. When refuse is given and rejects an anchor, that anchor is counted in
// refused.
ShapePartition PartitionShapes(const InstanceTable& table, const std::vector<size_t>& roots,
                               const std::vector<size_t>& leftOut, const std::function<bool(size_t)>& refuse) {
  ShapePartition partition;
  std::vector<char> shares;
  std::vector<uint32_t> label = LabelReach(table, roots, &shares);
  partition.parts.resize(roots.size());
  for (size_t r = 0; r < roots.size(); ++r) {
    partition.parts[r].representation = roots[r];
    partition.parts[r].shares = shares[r] != 0;
  }
  for (size_t k = 0; k < label.size(); ++k) {
    if (label[k] == kReachedByMany)
      partition.shared.push_back(k);
    else if (label[k] != kUnreached)
      partition.parts[label[k]].own.push_back(k);
  }

  // What the shapes left out reach, apart from the shapes kept.
  std::vector<char> unreached(table.size(), 0);
  for (size_t k = 0; k < table.size(); ++k) unreached[k] = label[k] == kUnreached;
  std::vector<size_t> starts;
  // A left-out shape already reached by a kept root stays with that root and starts nothing.
  for (size_t k : leftOut)
    if (unreached[k]) starts.push_back(k);
  std::vector<char> dropped = Closure(table, unreached, starts);
  std::vector<char> data(table.size(), 0);
  // data is what no root reaches and no left-out shape carries.
  for (size_t k = 0; k < table.size(); ++k) data[k] = unreached[k] && !dropped[k];
  // Data that refers to a shape left out goes with it.
  std::vector<char> doomed = ReachesOutside(table, data, [&](uint64_t, size_t at) {
    // Only references to dropped instances count, so data that refers to kept shapes is not
    // doomed.
    return at != InstanceTable::npos && dropped[at];
  });
  std::vector<char> anchors = Anchors(table, data);
  std::vector<size_t> kept;
  for (size_t k = 0; k < table.size(); ++k) {
    // Doomed anchors are skipped without being counted as refused.
    if (!anchors[k] || doomed[k]) continue;
    if (refuse && refuse(k))
      ++partition.refused;
    else
      kept.push_back(k);
  }
  // Each kept anchor carries all the data it reaches.
  std::vector<char> carried = Closure(table, data, kept);
  for (size_t k = 0; k < table.size(); ++k)
    if (carried[k]) partition.attached.push_back(k);
  return partition;
}

// Instances from first on are the candidates. An anchor is kept when everything it reaches through
// candidates leads only to references that written accepts, and refuse does not reject it.
AttachedChoice ChooseAttached(const InstanceTable& block, size_t first,
                              const std::function<bool(uint64_t, size_t)>& written,
                              const std::function<bool(size_t)>& refuse) {
  AttachedChoice choice;
  std::vector<char> data(block.size(), 0);
  // Instances before first lie outside data, so references to them go to written.
  for (size_t k = first; k < block.size(); ++k) data[k] = 1;
  std::vector<char> anchors = Anchors(block, data);
  std::vector<char> missing = ReachesOutside(block, data, [&](uint64_t name, size_t at) { return !written(name, at); });
  std::vector<char> touches = ReachesOutside(block, data, written);
  std::vector<size_t> kept;
  for (size_t k = first; k < block.size(); ++k) {
    if (!anchors[k]) continue;
    // An anchor that is not kept counts in leftOut only when it reaches something written.
    if (!missing[k] && !(refuse && refuse(k)))
      kept.push_back(k);
    else if (touches[k])
      ++choice.leftOut;
  }
  std::vector<char> carried = Closure(block, data, kept);
  for (size_t k = first; k < block.size(); ++k)
    if (carried[k]) choice.carried.push_back(k);
  return choice;
}

}  // namespace p21
