// Fuzz target: the exchange-structure reader as the translator reads a file
// (the table form with the default limits, then the shapes found on it), the
// instance form and the bare instance lists of the kernel's payloads beside
// it, the same read under tighter limits, and a round trip of what was read
// through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "P21Model.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string TableText(const p21::InstanceTable& table) {
  std::string text;
  for (size_t k = 0; k < table.size(); ++k) text.append(table.Text(k));
  return text;
}

// The shapes as the translator makes its parts: every instance in at most
// one part or in the shared data.
void CheckShapes(const p21::InstanceTable& table) {
  std::vector<size_t> roots = p21::TopLevelRepresentations(table);
  for (size_t r : roots) Check(r < table.size() && table.IsShapeRepresentation(r));
  p21::ShapePartition partition = p21::PartitionShapes(table, roots);
  Check(partition.parts.size() == roots.size());
  std::vector<char> seen(table.size(), 0);
  auto mark = [&](size_t k) {
    Check(k < table.size() && !seen[k]);
    seen[k] = 1;
  };
  for (const auto& part : partition.parts)
    for (size_t k : part.own) mark(k);
  for (size_t k : partition.shared) mark(k);
  for (size_t r : roots) Check(seen[r]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);

  p21::Header header;
  p21::InstanceTable table;
  p21::Error error;
  p21::MemorySource source(text, size);
  p21::Status status = p21::ReadFile(source, header, table, &error);
  Check(status == p21::Status::Ok || table.size() == 0);
  Check((status == p21::Status::Ok) == (error.status == p21::Status::Ok));

  // The instance form reads the same inputs.
  p21::File file;
  p21::MemorySource again(text, size);
  Check(p21::ReadFile(again, file, nullptr) == status);

  // Tighter limits only turn a result into TooLarge.
  p21::Limits tight;
  tight.maxTokenBytes = 64;
  tight.maxDepth = 8;
  tight.maxInstances = 16;
  p21::Header smallHeader;
  p21::InstanceTable small;
  p21::MemorySource bounded(text, size);
  p21::Status limited = p21::ReadFile(bounded, smallHeader, small, nullptr, tight);
  Check(limited == status || limited == p21::Status::TooLarge);

  p21::InstanceTable payload;
  p21::MemorySource list(text, size);
  p21::ReadInstances(list, payload, nullptr, p21::Limits(), true);

  if (status != p21::Status::Ok) return 0;
  Check(file.instances.size() == table.size());
  CheckShapes(table);

  // Written out, it reads back as it was written, and writes the same again.
  const std::string written = p21::WriteFileText(header, TableText(table));
  p21::Header header2;
  p21::InstanceTable table2;
  p21::MemorySource back(written);
  Check(p21::ReadFile(back, header2, table2, nullptr) == p21::Status::Ok);
  Check(table2.size() == table.size());
  for (size_t k = 0; k < table.size(); ++k) Check(table2.Id(k) == table.Id(k) && table2.Text(k) == table.Text(k));
  Check(p21::WriteFileText(header2, TableText(table2)) == written);
  return 0;
}
