// What every container target checks: a container that reads is well formed,
// passes the writer's check and reads back the same after it is written; one
// that does not read is left empty with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KqContainer.h"

namespace containerfuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

inline bool IsEmpty(const kqbox::Container& c) {
  return c.fields.empty() && c.blocks.empty() && c.parts.empty() && c.components.empty();
}

inline bool Same(const kqbox::Container& a, const kqbox::Container& b) {
  if (a.fields.size() != b.fields.size() || a.blocks != b.blocks || a.parts.size() != b.parts.size() ||
      a.components.size() != b.components.size())
    return false;
  for (size_t i = 0; i < a.fields.size(); ++i)
    if (a.fields[i].name != b.fields[i].name || a.fields[i].value != b.fields[i].value) return false;
  for (size_t i = 0; i < a.parts.size(); ++i) {
    const kqbox::Part &p = a.parts[i], &q = b.parts[i];
    if (p.kind != q.kind || p.layer != q.layer || p.flags != q.flags || p.blocks != q.blocks || p.data != q.data)
      return false;
  }
  for (size_t i = 0; i < a.components.size(); ++i)
    if (a.components[i].flags != b.components[i].flags || a.components[i].name != b.components[i].name) return false;
  return true;
}

inline bool IsKind(const kqbox::Format& format, const std::string& word) {
  for (const char* const* k = format.kinds; *k; ++k)
    if (word == *k) return true;
  return false;
}

inline bool FlagsAllowed(const std::string& flags, const char* allowed) {
  for (char c : flags)
    if (c == '\0' || !std::strchr(allowed, c)) return false;
  return true;
}

inline void WellFormed(const kqbox::Format& format, const kqbox::Container& c) {
  Require(c.fields.size() <= kqbox::kMaxItems);
  for (const kqbox::Field& f : c.fields) Require(!f.name.empty() && f.value.size() <= kqbox::kMaxFieldValue);
  if (format.assembly) {
    Require(c.blocks.empty() && c.parts.empty() && c.components.size() <= kqbox::kMaxItems);
    for (const kqbox::Component& k : c.components) {
      Require(FlagsAllowed(k.flags, format.componentFlags));
      kqbox::IsBareFileName(k.name);  // the translator's check of every name
    }
    return;
  }
  Require(c.components.empty() && c.blocks.size() + c.parts.size() <= kqbox::kMaxItems);
  for (const kqbox::Part& p : c.parts) {
    Require(IsKind(format, p.kind) && p.layer >= 0 && p.layer <= 9999 && FlagsAllowed(p.flags, format.partFlags));
    for (uint32_t b : p.blocks) Require(b < c.blocks.size());
  }
}

// Reads the input with the format as the translator does, and round-trips
// what reads.
inline void Check(const uint8_t* data, size_t size, const kqbox::Format& format) {
  const char* text = reinterpret_cast<const char*>(data);
  kqbox::Container model;
  std::string what;
  kqbox::Status status = kqbox::Parse(text, size, format, model, &what);
  if (status != kqbox::Status::Ok) {
    Require(IsEmpty(model));
    Require(status != kqbox::Status::Damaged || what.compare(0, 5, "line ") == 0);
    return;
  }
  WellFormed(format, model);
  // What reads, the writer writes.
  Require(kqbox::Check(format, model, nullptr) == kqbox::Status::Ok);
  const std::string written = kqbox::Write(format, model);
  kqbox::Container again;
  Require(kqbox::Parse(written.data(), written.size(), format, again, &what) == kqbox::Status::Ok);
  Require(Same(model, again));
  Require(kqbox::Write(format, again) == written);
}

}  // namespace containerfuzz
