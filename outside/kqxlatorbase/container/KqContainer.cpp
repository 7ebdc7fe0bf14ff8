// Reading and writing of the marked containers.
#include "KqContainer.h"

#include <cstring>
#include <string_view>

namespace kqbox {

namespace {

class Lines {
 public:
  Lines(const char* data, size_t size) : p_(data), end_(data + size) {}
  bool AtEnd() const { return p_ >= end_; }
  // The next line without its LF; false when no LF ends it.
  bool Next(std::string& line) {
    const char* lf = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
    if (!lf) return false;
    line.assign(p_, lf);
    p_ = lf + 1;
    ++number_;
    return true;
  }
  // n bytes, then LF.
  bool Bytes(size_t n, std::string& out) {
    if (size_t(end_ - p_) < n + 1 || p_[n] != '\n') return false;
    out.assign(p_, n);
    p_ += n + 1;
    return true;
  }
  size_t Number() const { return number_; }

 private:
  const char* p_;
  const char* end_;
  size_t number_ = 0;
};

// The line's words between single blanks; past kMaxWords - 1 words, the
// last word is the rest of the line (no line of the layout has more words).
constexpr size_t kMaxWords = 7;
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at <= line.size()) {
    size_t blank = words.size() + 1 < kMaxWords ? line.find(' ', at) : std::string::npos;
    if (blank == std::string::npos) blank = line.size();
    words.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

// A decimal number without sign or leading zeros, at most `max`.
bool Number(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

bool Flags(const std::string& text, const char* allowed, std::string* flags) {
  if (text == "-") {
    flags->clear();
    return true;
  }
  if (text.empty()) return false;
  for (char c : text)
    if (!std::strchr(allowed, c) || c == '\0') return false;
  *flags = text;
  return true;
}

bool IsName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool IsKind(const Format& f, const std::string& word) {
  for (const char* const* k = f.kinds; k && *k; ++k)
    if (word == *k) return true;
  return false;
}

}  // namespace

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxComponentName || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':' || c == '\0' || c == '\r') return false;
  return true;
}

bool IsMarked(const char* data, size_t size, const Format& format) {
  size_t n = std::strlen(format.mark);
  return size > n && std::memcmp(data, format.mark, n) == 0 && data[n] == '\n';
}

Status Parse(const char* data, size_t size, const Format& format, Container& out, std::string* what) {
  out = Container();
  if (size > kMaxBytes) return Status::TooLarge;
  if (!IsMarked(data, size, format)) return Status::NotMarked;
  Lines lines(data, size);
  std::string line;
  lines.Next(line);
  auto damaged = [&](const std::string& why) {
    if (what) *what = "line " + std::to_string(lines.Number()) + ": " + why;
    out = Container();
    return Status::Damaged;
  };
  bool fieldsDone = false;
  for (;;) {
    if (!lines.Next(line)) return damaged("no line \"end\"");
    if (line == "end") break;
    std::vector<std::string> w = Words(line);
    if (w[0] == "field") {
      size_t name = line.find(' ', 6);
      if (fieldsDone) return damaged("a field after the parts");
      if (name == std::string::npos || !IsName(line.substr(6, name - 6))) return damaged("a field without a name");
      std::string value = line.substr(name + 1);
      if (value.size() > kMaxFieldValue || value.find('\r') != std::string::npos) return damaged("a field value too long");
      if (out.fields.size() >= kMaxItems) return damaged("too many fields");
      out.fields.push_back(Field{line.substr(6, name - 6), value});
      continue;
    }
    fieldsDone = true;
    if (format.assembly) {
      if (w[0] != "component" || w.size() < 3) return damaged("neither a field nor a component");
      Component c;
      if (!Flags(w[1], format.componentFlags, &c.flags)) return damaged("component flags \"" + w[1] + "\"");
      c.name = line.substr(w[0].size() + w[1].size() + 2);  // the rest of the line, blanks and all
      if (out.components.size() >= kMaxItems) return damaged("too many components");
      out.components.push_back(c);
      continue;
    }
    uint64_t n = 0;
    if (w[0] == "shared" && w.size() == 2) {
      if (!Number(w[1], kMaxBytes, &n)) return damaged("a block size \"" + w[1] + "\"");
      if (out.blocks.size() + out.parts.size() >= kMaxItems) return damaged("too many blocks and parts");
      out.blocks.emplace_back();
      if (!lines.Bytes(size_t(n), out.blocks.back())) return damaged("a block shorter than its size");
      continue;
    }
    if (w[0] == "part" && w.size() == 6) {
      Part p;
      uint64_t layer = 0;
      if (!IsKind(format, w[1])) return damaged("a part kind \"" + w[1] + "\"");
      p.kind = w[1];
      if (!Number(w[2], 9999, &layer)) return damaged("a layer \"" + w[2] + "\"");
      p.layer = int(layer);
      if (!Flags(w[3], format.partFlags, &p.flags)) return damaged("part flags \"" + w[3] + "\"");
      if (w[4] != "-") {
        size_t at = 0;
        while (at <= w[4].size()) {
          size_t comma = w[4].find(',', at);
          if (comma == std::string::npos) comma = w[4].size();
          uint64_t b = 0;
          if (!Number(w[4].substr(at, comma - at), out.blocks.empty() ? 0 : out.blocks.size() - 1, &b) ||
              out.blocks.empty())
            return damaged("a block number in \"" + w[4] + "\"");
          p.blocks.push_back(uint32_t(b));
          at = comma + 1;
        }
      }
      if (!Number(w[5], kMaxBytes, &n)) return damaged("a part size \"" + w[5] + "\"");
      if (out.blocks.size() + out.parts.size() >= kMaxItems) return damaged("too many blocks and parts");
      if (!lines.Bytes(size_t(n), p.data)) return damaged("a part shorter than its size");
      out.parts.push_back(std::move(p));
      continue;
    }
    return damaged("\"" + line.substr(0, 32) + "\" is no line of the container");
  }
  if (!lines.AtEnd()) return damaged("bytes after \"end\"");
  return Status::Ok;
}

namespace {

// The container in the format's layout, piece by piece into `put`.
template <typename Put>
void Lay(const Format& format, const Container& c, Put put) {
  put(format.mark);
  put("\n");
  for (const Field& f : c.fields) {
    put("field ");
    put(f.name);
    put(" ");
    put(f.value);
    put("\n");
  }
  if (format.assembly) {
    for (const Component& k : c.components) {
      put("component ");
      put(k.flags.empty() ? "-" : k.flags);
      put(" ");
      put(k.name);
      put("\n");
    }
  } else {
    // Blocks first: a part names only blocks before it.
    for (const std::string& b : c.blocks) {
      put("shared " + std::to_string(b.size()) + "\n");
      put(b);
      put("\n");
    }
    for (const Part& p : c.parts) {
      std::string blocks;
      for (uint32_t b : p.blocks) blocks += (blocks.empty() ? "" : ",") + std::to_string(b);
      put("part " + p.kind + ' ' + std::to_string(p.layer) + ' ' + (p.flags.empty() ? "-" : p.flags) + ' ' +
          (blocks.empty() ? "-" : blocks) + ' ' + std::to_string(p.data.size()) + '\n');
      put(p.data);
      put("\n");
    }
  }
  put("end\n");
}


}  // namespace

std::string Write(const Format& format, const Container& c) {
  std::string out;
  Lay(format, c, [&](std::string_view piece) { out.append(piece.data(), piece.size()); });
  return out;
}

Status Check(const Format& format, const Container& c, std::string* what, std::string* text) {
  size_t size = 0;
  Lay(format, c, [&](std::string_view piece) { size += piece.size(); });
  if (size > kMaxBytes) {
    if (what) *what = "larger than " + std::to_string(kMaxBytes) + " bytes";
    return Status::TooLarge;
  }
  // What the reader makes of the very bytes that would be written.
  std::string written = Write(format, c);
  Container back;
  Status status = Parse(written.data(), written.size(), format, back, what);
  if (status == Status::Ok && text) *text = std::move(written);
  return status;
}

}  // namespace kqbox
