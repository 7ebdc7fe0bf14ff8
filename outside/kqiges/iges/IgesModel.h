// In-memory form of an IGES file in its fixed 80-column ASCII form: start
// text, global parameters and entities, with the bounded reader, the writer
// and the reference graph of the entities. Windows-free; texts are the
// file's bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteSpan;

namespace iges {

// One parameter of an entity's parameter data (the entity type number that
// opens the data is not one).
struct Param {
  enum class Kind : uint8_t { Empty, Integer, Real, String, Pointer };
  Kind kind = Kind::Empty;
  bool negated = false;  // Pointer: written as a negative number
  uint32_t entity = 0;   // Pointer: index + 1 of the entity named, 0 for a null pointer
  std::string text;      // Integer, Real: the literal as written; String: its characters
                         // (never empty: an empty string is written and read as Empty)

  static Param None() { return Param(); }
  static Param Int(long long value);
  static Param Real(double value);
  static Param Str(std::string characters);
  static Param Ref(uint32_t index);  // pointer to entity `index`
  static Param NullRef();            // the pointer 0

  // The value of an Integer (an Empty one is 0); false for any other kind.
  bool AsInt(long long* value) const;
  // The value of a Real or Integer (an Empty one is 0.0); false otherwise.
  bool AsReal(double* value) const;
  bool operator==(const Param& other) const;
  bool operator!=(const Param& other) const { return !(*this == other); }
};

// A directory field that holds a plain number or, in its pointer form, names
// another entity. Structure, line font, level and colour name an entity by a
// negative number; view, transformation matrix and label display by a
// positive one.
struct DirectoryRef {
  int32_t number = 0;   // the value when no entity is named
  uint32_t entity = 0;  // index + 1 of the entity named; 0 when none

  static DirectoryRef Number(int32_t value) { DirectoryRef r; r.number = value; return r; }
  static DirectoryRef To(uint32_t index) { DirectoryRef r; r.entity = index + 1; return r; }
  bool operator==(const DirectoryRef& o) const { return number == o.number && entity == o.entity; }
  bool operator!=(const DirectoryRef& o) const { return !(*this == o); }
};

// Directory field 9: four two-digit numbers.
struct StatusNumber {
  uint8_t blank = 0;        // 00 visible, 01 blanked
  uint8_t subordinate = 0;  // 00 independent, 01 physically, 02 logically, 03 both dependent
  uint8_t use = 0;          // entity use flag
  uint8_t hierarchy = 0;
  bool operator==(const StatusNumber& o) const {
    return blank == o.blank && subordinate == o.subordinate && use == o.use && hierarchy == o.hierarchy;
  }
  bool operator!=(const StatusNumber& o) const { return !(*this == o); }
};

// One entity: its directory entry (the fields that are not positions in the
// file) and its parameters. Entities are numbered by their place in
// File::entities; entity i has the directory sequence number 2i + 1.
struct Entity {
  int32_t type = 0;
  int32_t form = 0;
  DirectoryRef structure, lineFont, level, view, transform, labelDisplay, color;
  int32_t lineWeight = 0;
  StatusNumber status;
  std::string label;      // field 18, blanks around it removed; at most 8 characters
  int32_t subscript = 0;  // field 19
  // For the types whose layout is known (KnownType) the reader makes every
  // pointer of the entity's own parameters and of the two lists after them
  // (associativities and notes, then properties) a Pointer; the parameters
  // of other types are kept as written, their integers never taken as
  // pointers.
  std::vector<Param> params;
};

// The global section. A field left empty in a file reads as the value shown
// where the format defines a default (1, 2, 13, 14, 16, 23, 24), else as
// empty text or 0.
struct Global {
  char parameterDelimiter = ',';     // 1
  char recordDelimiter = ';';        // 2
  std::string sendingProduct;        // 3 product identification from the sender
  std::string fileName;              // 4
  std::string nativeSystem;          // 5 native system identification
  std::string preprocessorVersion;   // 6
  int32_t integerBits = 32;          // 7
  int32_t singleMaxPower = 38;       // 8
  int32_t singleDigits = 6;          // 9
  int32_t doubleMaxPower = 308;      // 10
  int32_t doubleDigits = 15;         // 11
  std::string receivingProduct;      // 12 product identification for the receiver
  double modelScale = 1.0;           // 13
  int32_t unitFlag = 1;              // 14
  std::string unitName;              // 15
  int32_t lineWeightGradations = 1;  // 16
  double maxLineWeight = 0.0;        // 17 width of the heaviest line weight, in units
  std::string date;                  // 18 date and time the file was made
  double resolution = 0.0;           // 19 minimum user-intended resolution
  double maxCoordinate = 0.0;        // 20 approximate maximum coordinate value
  std::string author;                // 21
  std::string organization;          // 22 the author's organisation
  int32_t version = 3;               // 23 version flag (11 for 5.3)
  int32_t draftingStandard = 0;      // 24
  std::string modifiedDate;          // 25 date and time the model was last changed
  std::string applicationProtocol;   // 26
};

struct File {
  std::string start;  // start section: its lines (columns 1-72, trailing blanks cut) joined by '\n'
  Global global;
  std::vector<Entity> entities;  // in directory order
};

struct Limits {
  size_t maxInputBytes = size_t(256) << 20;
  size_t maxLines = size_t(1) << 23;      // 80-column records
  size_t maxParameters = size_t(1) << 22;  // of one entity
  // What the parameters of all entities may take (ParamBytes): 768 MiB, some
  // 20 million short parameters, so that the model stays within about 1 GiB.
  size_t maxParameterBytes = size_t(768) << 20;
  size_t maxDepth = 256;                  // entities on one chain of defining references
};

enum class Status {
  Ok,
  TooLarge,          // a limit of Limits was passed
  Unsupported,       // binary or compressed form
  BadRecord,         // no section letter in column 73, or sections out of order
  BadSequence,       // sequence numbers in columns 74-80 that do not count up from 1
  MissingTerminate,  // no terminate section
  BadTerminate,      // terminate counts that differ from the sections
  BadGlobal,         // global section that does not parse
  BadDirectory,      // directory entry field that does not parse or disagrees
  BadParameters,     // parameter data that does not parse or does not fit its layout
  BadPointer,        // pointer that is even or names no entity
  ReferenceCycle,    // an entity that takes part in its own definition
  TooDeep,           // defining references nested beyond Limits::maxDepth
};

const char* StatusName(Status status);

// The memory a parameter takes: its own size and the heap block of a text
// held apart from it.
size_t ParamBytes(const Param& param);

struct Error {
  Status status = Status::Ok;
  size_t line = 0;  // record (1-based, blank records counted) the fault was found on, 0 if none
  std::string what;
};

// Reads a whole file. Records of 80 columns end in CR LF, LF, CR or nothing;
// shorter records are taken as padded with blanks, blank records are skipped.
Status ReadFile(const ByteSpan& input, File& file, Error* error, const Limits& limits = Limits());
Status ReadFile(const std::string& input, File& file, Error* error, const Limits& limits = Limits());
// Reads the start and global sections alone (no entities); the records
// after them are not looked at.
Status ReadHeader(const ByteSpan& input, File& file, Error* error, const Limits& limits = Limits());

enum class LineEnd { LF, CRLF };

// Writes the file with the given line ends: pointers are the directory
// sequence numbers of the entities' places, parameter data wraps at column
// 64 with the directory pointer in columns 66-72. The parameters of types
// whose layout is unknown go out as they stand: an integer among them that
// was a pointer keeps its old number. Start lines longer than 72 columns are
// wrapped. Fails (TooLarge, BadGlobal, BadDirectory, BadParameters,
// BadPointer) on a model the format cannot hold.
Status WriteFile(const File& file, LineEnd lineEnd, std::string& out, Error* error);

// Text of a real parameter that reads back as the same double ("1.5", "1.E-06").
std::string FormatReal(double value);

// Whether the reader knows the parameter layout of the type (and form).
bool KnownType(int32_t type, int32_t form);

// Unit flag (global field 14) of a unit name: "IN"/"INCH" 1, "MM" 2, "FT" 4,
// "MI" 5, "M" 6, "KM" 7, "MIL" 8, "UM" 9, "CM" 10, "UIN" 11 (case-insensitive);
// 0 for another name.
int32_t UnitFlagForName(const std::string& name);
// The standard name of a unit flag ("INCH", "MM", ...); empty for 3 and unknown flags.
const char* UnitNameForFlag(int32_t flag);

// ---- The reference graph ----

// Every entity the entity names: its directory pointers (structure, line
// font, level, view, transformation matrix, label display, colour) and its
// Pointer parameters, as indices, in that order; repeats kept.
void References(const Entity& entity, std::vector<uint32_t>& out);

// Root entities, in file order: subordinate switch 00 or 02 (a logically
// dependent entity stands alone), and every entity no other entity
// references, whatever its switch says (writers mark a lone face physically
// dependent too). An integer of a type whose layout is unknown counts as a
// reference to the entity it could name.
std::vector<uint32_t> Roots(const File& file);

// The entities `root` reaches, itself included, each once, in file order.
std::vector<uint32_t> Closure(const File& file, uint32_t root);

// What each of several roots reaches, each entity stored once: a root takes
// the entities no earlier root of the list reached (`entities`, in file
// order, the root among them unless an earlier root reached it) and names in
// `shared` the entities of earlier roots it reaches directly. Its whole
// closure is its entities with the closures of its shared ones. Linear in
// the file.
struct RootClosure {
  uint32_t root = 0;
  std::vector<uint32_t> entities;
  std::vector<uint32_t> shared;
};
std::vector<RootClosure> SplitClosures(const File& file, const std::vector<uint32_t>& roots);

// A file of the given entities (start and global copied), in the given
// order, every reference renumbered. False when an index repeats or is out
// of range, or an entity names one that is not among them.
bool Subset(const File& file, const std::vector<uint32_t>& indices, File& out);

}  // namespace iges
