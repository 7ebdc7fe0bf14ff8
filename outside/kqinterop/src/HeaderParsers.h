// Header readers of foreign files, over bytes already in memory.
#pragma once

#include <cstddef>
#include <string>

namespace kqio {

struct HeaderFields {
  bool hasAuthor = false, hasOrganization = false, hasSourceSystem = false;
  std::string author, organization, sourceSystem;
};

enum class HeaderFormat { Unknown, Step, Iges };

// Longest header field kept; longer texts are cut.
constexpr std::size_t kMaxFieldLength = 4096;

HeaderFormat DetectFormat(const char* data, std::size_t size);
// FILE_NAME of an ISO 10303-21 header: author and organisation lists (their
// items joined with ", ") and the originating system, as UTF-8 with the
// format's escapes decoded.
bool ParseStepHeader(const char* data, std::size_t size, HeaderFields& fields);
// True when data holds the whole header of its format, so that any longer
// start of the same file gives the same fields: a STEP header whose
// FILE_NAME is read, or an IGES file with a record past its start and
// global sections.
bool HeaderEndsWithin(const char* data, std::size_t size);
// Global section of an IGES file, read by the IGES reader: native system
// id (5), author (21) and the author's organisation (22), as the file's
// bytes; an empty field gives no value.
bool ParseIgesGlobal(const char* data, std::size_t size, HeaderFields& fields);

}  // namespace kqio
