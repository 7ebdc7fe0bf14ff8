// The marked containers of the translators of closed formats: a mark line,
// header fields, blocks of shared data and parts, or, for an assembly,
// component names. Each library's header gives its layout; this is the one
// bounded, Windows-free reader and writer of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kqbox {

struct Field {
  std::string name, value;
};

struct Part {
  std::string kind;             // one of the format's kind words
  int layer = 0;                // 0 to 9999
  std::string flags;            // letters of the format's part flags, "" for none
  std::vector<uint32_t> blocks; // shared blocks it refers to, each before it
  std::string data;             // the payload
};

struct Component {
  std::string flags;  // letters of the format's component flags, "" for none
  std::string name;   // a bare file name
};

struct Container {
  std::vector<Field> fields;
  std::vector<std::string> blocks;  // shared data, in file order
  std::vector<Part> parts;
  std::vector<Component> components;
};

struct Format {
  const char* mark;             // the first line, without its LF
  const char* const* kinds;     // kind words, ending in null
  const char* partFlags;        // letters a part's flags may hold
  bool assembly;                // component lines in place of blocks and parts
  const char* componentFlags;   // letters a component's flags may hold
};

constexpr size_t kMaxBytes = size_t(256) << 20;
constexpr size_t kMaxItems = 100000;  // parts and blocks, or components
constexpr size_t kMaxFieldValue = 4096;
constexpr size_t kMaxComponentName = 255;

enum class Status { Ok, NotMarked, Damaged, TooLarge };

// Whether the bytes start with the format's mark line.
bool IsMarked(const char* data, size_t size, const Format& format);
// Reads a whole container; `what` says where a damaged one goes wrong.
Status Parse(const char* data, size_t size, const Format& format, Container& out, std::string* what);
// Writes the container in the format's layout.
std::string Write(const Format& format, const Container& container);
// Whether Parse reads what Write writes of the container: Ok, or the status
// Parse gives (TooLarge, Damaged) with `what` saying why. The size is counted
// first: a container too large is never written out. When Ok, `text`
// (optional) receives the bytes that were read back.
Status Check(const Format& format, const Container& container, std::string* what, std::string* text = nullptr);
// Whether a component name is a bare file name: no '\', '/' or ':', not
// "." or "..", not empty, at most kMaxComponentName bytes.
bool IsBareFileName(const std::string& name);

}  // namespace kqbox
