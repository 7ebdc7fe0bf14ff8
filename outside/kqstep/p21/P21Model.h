// In-memory form of an ISO 10303-21 exchange structure: header entities and
// data-section instances. Windows-free; texts are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Reader abstraction: the parser pulls bytes through it.
class Source {
 public:
  virtual ~Source() = default;
  // Copies up to size bytes into buffer; 0 at the end (or on a read error).
  virtual size_t Read(char* buffer, size_t size) = 0;
  // True when the last Read failed for another reason than the end.
  virtual bool Failed() const { return false; }
};

class MemorySource : public Source {
 public:
  MemorySource(const char* data, size_t size) : data_(data), size_(size) {}
  // The text must outlive the source.
  explicit MemorySource(const std::string& text) : MemorySource(text.data(), text.size()) {}
  explicit MemorySource(std::string&&) = delete;
  size_t Read(char* buffer, size_t size) override;
 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Limits {
  size_t maxInputBytes = size_t(1) << 31;   // whole exchange structure
  size_t maxTokenBytes = size_t(1) << 20;   // one string, keyword or literal
  size_t maxDepth = 64;                     // nesting of lists and typed values
  size_t maxInstances = 4000000;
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

// Names every instance references, in order of appearance.
void CollectReferences(const Instance& instance, std::vector<uint64_t>& refs);

// A shape of the file: the instances reachable from one top-level shape
// representation, renumbered from 1 with the representation as #1.
struct Shape {
  std::string representationType;
  std::string name;             // the representation's name attribute
  std::vector<Instance> instances;
};
// A top-level shape representation is an instance whose type ends in
// "SHAPE_REPRESENTATION" that no other such representation reaches.
std::vector<Shape> SplitShapes(const File& file);

// Appends the instances, renumbered after the highest name used in out.
void AppendRenumbered(const std::vector<Instance>& instances, std::vector<Instance>& out);

}  // namespace p21
