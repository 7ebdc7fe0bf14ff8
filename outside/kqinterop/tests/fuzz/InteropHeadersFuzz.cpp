// Fuzz target: the header readers of the document library over a file's
// start, as it reads them: the format told from the first bytes, then the
// STEP or IGES header read. Both readers see every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "HeaderParsers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFields(const kqio::HeaderFields& fields) {
  Check(fields.author.size() <= kqio::kMaxFieldLength);
  Check(fields.organization.size() <= kqio::kMaxFieldLength);
  Check(fields.sourceSystem.size() <= kqio::kMaxFieldLength);
  Check(fields.hasAuthor || fields.author.empty());
  Check(fields.hasOrganization || fields.organization.empty());
  Check(fields.hasSourceSystem || fields.sourceSystem.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  kqio::DetectFormat(text, size);
  kqio::HeaderFields fields;
  if (kqio::ParseStepHeader(text, size, fields)) CheckFields(fields);
  if (kqio::ParseIgesGlobal(text, size, fields)) CheckFields(fields);
  return 0;
}
