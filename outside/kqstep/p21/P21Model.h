// In-memory forms of an ISO 10303-21 exchange structure: header entities and
// data-section instances, or the data section as a table of its text.
// Windows-free; texts are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ByteStream.h"

namespace p21 {

struct Value {
  enum class Kind { Null, Derived, Integer, Real, String, Enum, Binary, Ref, List, Typed };
  Kind kind = Kind::Null;
  std::string text;          // Integer/Real/Binary: the literal; String: decoded UTF-8;
                             // Enum: name without dots; Typed: keyword
  uint64_t ref = 0;          // Ref: instance name
  std::vector<Value> items;  // List items; Typed: its one parameter

  static Value Null() { return Value(); }
  static Value Str(const std::string& utf8) { Value v; v.kind = Kind::String; v.text = utf8; return v; }
  static Value Int(long long n) { Value v; v.kind = Kind::Integer; v.text = std::to_string(n); return v; }
  static Value Enumeration(const std::string& name) { Value v; v.kind = Kind::Enum; v.text = name; return v; }
  static Value Reference(uint64_t id) { Value v; v.kind = Kind::Ref; v.ref = id; return v; }
  static Value ListOf(std::vector<Value> items) { Value v; v.kind = Kind::List; v.items = std::move(items); return v; }
};

// One entity record: a simple instance has one, a complex instance several.
struct Record {
  std::string type;  // upper case keyword
  std::vector<Value> params;
};

struct Instance {
  uint64_t id = 0;
  std::vector<Record> records;
  bool complex = false;
  const std::string& type() const { return records.front().type; }
};

struct Header {
  std::vector<std::string> description;
  std::string implementationLevel = "2;1";
  std::string name;
  std::string timeStamp;
  std::vector<std::string> author;
  std::vector<std::string> organization;
  std::string preprocessorVersion;
  std::string originatingSystem;
  std::string authorization;
  std::vector<std::string> schemas;
};

struct File {
  Header header;
  std::vector<Instance> instances;  // in file order
};

// The parser pulls its bytes through a stream.
using Source = qzio::ByteStream;
using MemorySource = qzio::MemoryStream;

struct Limits {
  size_t maxInputBytes = size_t(1) << 31;   // whole exchange structure
  size_t maxTokenBytes = size_t(1) << 20;   // one string, keyword or literal
  size_t maxDepth = 64;                     // nesting of lists and typed values
  size_t maxInstances = 4000000;
  size_t maxHeaderBytes = size_t(1) << 20;  // the header section
};

enum class Status { Ok, ReadError, Syntax, TooLarge, DanglingReference, DuplicateName };

struct Error {
  Status status = Status::Ok;
  size_t line = 0;
  std::string what;
};

// Reads a whole exchange structure ("ISO-10303-21;" ... "END-ISO-10303-21;").
Status ReadFile(Source& source, File& file, Error* error, const Limits& limits = Limits());
// Reads a bare list of data-section instances ("#1=A(...);#2=...").
Status ReadInstances(Source& source, std::vector<Instance>& instances, Error* error,
                     const Limits& limits = Limits());

// Text encoding of string values.
std::string EncodeString(const std::string& utf8);         // with the quotes
bool DecodeString(const std::string& body, std::string& utf8);  // body: between the quotes

void WriteValue(const Value& value, std::string& out);
void WriteInstance(const Instance& instance, std::string& out);
std::string WriteFileText(const File& file);
// The same with the data section's instances already written (WriteInstance).
std::string WriteFileText(const Header& header, const std::string& instancesText);

// Names every instance references, in order of appearance.
void CollectReferences(const Instance& instance, std::vector<uint64_t>& refs);

// Whether a record type is one of a shape representation: it ends in
// "SHAPE_REPRESENTATION" and is not the relationship that places one in an
// assembly (CONTEXT_DEPENDENT_SHAPE_REPRESENTATION).
bool IsShapeRepresentationType(std::string_view type);
// The first record type of the instance that is a shape representation's,
// or empty.
std::string RepresentationTypeOf(const Instance& instance);
// The name attribute of a simple instance, or empty.
std::string RepresentationNameOf(const Instance& instance);

// A data section held as its text: each instance written once (as
// WriteInstance writes it), with its name, the names it refers to and, for a
// shape representation, its type and name. A few words beside the text per
// instance, where the instance form takes many times the text.
class InstanceTable {
 public:
  static constexpr size_t npos = ~size_t(0);

  void Add(const Instance& instance);
  // Builds the name index once every instance is added; false when a name is
  // defined twice (then *duplicate names it).
  bool Index(uint64_t* duplicate = nullptr);

  size_t size() const { return entries_.size(); }
  uint64_t Id(size_t k) const { return entries_[k].id; }
  // "#<name>=...;\n"
  std::string_view Text(size_t k) const;
  const uint64_t* RefsBegin(size_t k) const { return refs_.data() + entries_[k].refs; }
  const uint64_t* RefsEnd(size_t k) const {
    return refs_.data() + (k + 1 < entries_.size() ? entries_[k + 1].refs : refs_.size());
  }
  bool IsShapeRepresentation(size_t k) const { return entries_[k].rep != kNoRep; }
  const std::string& RepresentationType(size_t k) const { return reps_[entries_[k].rep].type; }
  const std::string& RepresentationName(size_t k) const { return reps_[entries_[k].rep].name; }
  // Position of the instance of that name (after Index); npos for none.
  size_t Find(uint64_t id) const;
  // The first name referred to that no instance defines; false when none.
  bool FindUndefined(uint64_t* name) const;

 private:
  static constexpr uint32_t kNoRep = ~uint32_t(0);
  struct Entry {
    uint64_t id;
    uint64_t text;  // offset in text_
    uint64_t refs;  // offset in refs_
    uint32_t rep;   // index in reps_, or kNoRep
  };
  struct Rep {
    std::string type, name;
  };
  std::string text_;
  std::vector<Entry> entries_;
  std::vector<uint64_t> refs_;
  std::vector<Rep> reps_;
  friend class TableWriter;  // the reader writes instances straight in
  // Name to position: by name where names are dense, else sorted pairs.
  std::vector<uint32_t> dense_;
  std::vector<std::pair<uint64_t, uint32_t>> sorted_;
};

// Reads a whole exchange structure into the header and a table of its data
// section, each instance written from its tokens as they are read: no
// instance is ever held in its instance form.
Status ReadFile(Source& source, Header& header, InstanceTable& table, Error* error,
                const Limits& limits = Limits());
// Reads a bare list of instances into a table. With `external` set,
// references to names the list does not define are allowed (the list is part
// of a larger whole); names must still be distinct.
Status ReadInstances(Source& source, InstanceTable& table, Error* error, const Limits& limits = Limits(),
                     bool external = false);

// Writes an instance's text (as the table holds it) with its name and
// references given new names; a name the map lacks stays as it is.
void WriteRenamed(std::string_view text, const std::unordered_map<uint64_t, uint64_t>& names, std::string& out);

// Which of the given roots (positions) reach each instance: kUnreached, the
// index in `roots` of the one root that does, or kReachedByMany. With
// `rootShares` given, it tells for each root whether it reaches an instance
// that another root reaches too. Time and memory linear in the instances and
// their references, however much the roots share.
constexpr uint32_t kUnreached = 0xFFFFFFFFu;
constexpr uint32_t kReachedByMany = 0xFFFFFFFEu;
std::vector<uint32_t> LabelReach(const InstanceTable& table, const std::vector<size_t>& roots,
                                 std::vector<char>* rootShares = nullptr);

// Whether a record of the instance (its text as the table holds it) has a
// type for which `match` holds.
bool AnyRecordType(std::string_view text, const std::function<bool(std::string_view)>& match);

// A shape representation makes a body unless it only places others: every
// instance it refers to is a placement, a mapped item or a representation
// context (an assembly's representation, or a part's that only gives its
// origin).
bool MakesBody(const InstanceTable& table, size_t representation);

// A top-level shape representation is one that makes a body and that no
// other such representation reaches. Their positions, in file order.
std::vector<size_t> TopLevelRepresentations(const InstanceTable& table);

// For each instance marked in `within`, whether it refers, directly or
// through other marked instances, to an instance outside `within` for which
// `hit(name, position)` holds (position npos for a name the table lacks).
// Time and memory linear in the instances and their references.
std::vector<char> ReachesOutside(const InstanceTable& table, const std::vector<char>& within,
                                 const std::function<bool(uint64_t, size_t)>& hit);

// Data that makes no body (colours and the styles that give them, the
// placements of an assembly, product structure) is carried by the anchors
// among it: the instances that refer, directly or through such data, to an
// instance outside it (a shape's), those that nothing of it refers to, and
// those in cycles that no other anchor reaches. The rest of it is carried as
// far as an anchor reaches it. `data` marks it; the anchors are marked in
// the result.
std::vector<char> Anchors(const InstanceTable& table, const std::vector<char>& data);

// The shapes without copies: for each root (a top-level representation) the
// instances it alone reaches, and the instances that several roots reach,
// each listed once, all in file order. Beside them the data that makes no
// body, as far as its anchors carry it: not the shapes of `leftOut` roots
// (representations a read does not admit), nor what refers to them, nor the
// anchors for which `refuse` holds (counted in `refused`).
struct ShapePartition {
  struct Part {
    size_t representation;  // position of the root
    std::vector<size_t> own;
    bool shares = false;    // reaches some of `shared`
  };
  std::vector<Part> parts;  // in the order of the roots
  std::vector<size_t> shared;
  std::vector<size_t> attached;  // closed under references with the shapes
  size_t refused = 0;
};
ShapePartition PartitionShapes(const InstanceTable& table, const std::vector<size_t>& roots,
                               const std::vector<size_t>& leftOut = {},
                               const std::function<bool(size_t)>& refuse = nullptr);

// What a write carries of a block's data that makes no body (positions
// `first` on; the block's shared shape instances come before): the closure
// of every anchor whose references all end in instances already written
// (`written(name, position)`, position npos for a name the block lacks) and
// for which `refuse` does not hold, in block order. An anchor that reaches a
// written instance and is not carried is counted in `leftOut`.
struct AttachedChoice {
  std::vector<size_t> carried;
  size_t leftOut = 0;
};
AttachedChoice ChooseAttached(const InstanceTable& block, size_t first,
                              const std::function<bool(uint64_t, size_t)>& written,
                              const std::function<bool(size_t)>& refuse = nullptr);

// A schema a written file may name: its FILE_SCHEMA text, and the schema
// name and year its APPLICATION_PROTOCOL_DEFINITION gives.
struct Schema {
  const char* fileSchema;
  const char* protocolName;
  int year;
};

// Labels a data section about to be written (instances as WriteInstance
// writes them, one a line): the automotive design schema when `ap214` is
// set or when an instance has a type the configuration-controlled design
// schema (first edition) does not hold, such as presentation; else that
// one. Under the automotive design schema the types of the first edition
// alone are written as the types that took their place; every application
// protocol definition names the schema chosen. Gives the schema.
const Schema& LabelSchema(std::string& instances, bool ap214);

// A shape of the file: the instances reachable from one top-level shape
// representation, renumbered from 1 with the representation as #1.
struct Shape {
  std::string representationType;
  std::string name;             // the representation's name attribute
  std::vector<Instance> instances;
};
// One copy per shape: the output grows with what the shapes share (tests).
std::vector<Shape> SplitShapes(const File& file);

// Appends the instances, renumbered after the highest name used in out.
void AppendRenumbered(const std::vector<Instance>& instances, std::vector<Instance>& out);

}  // namespace p21
