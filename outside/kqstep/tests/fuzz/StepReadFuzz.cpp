// Fuzz target: the exchange-structure reader as the translator reads a file
// (the table form with the default limits, then the shapes found on it), the
// instance form beside it (the same result, and the table holding what the
// writer writes of its instances), the bare instance lists of the kernel's
// payloads in both forms, the same read under tighter limits, a round trip
// of what was read through the writer, and its data labelled with a schema.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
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

// Of several names defined twice, the table names the lowest when its names
// are sparse, the instance form the first in file order.
bool SameError(const p21::Error& a, const p21::Error& b) {
  return a.status == b.status && a.line == b.line && (a.what == b.what || a.status == p21::Status::DuplicateName);
}

// The table holds each instance as WriteInstance writes it, its references
// and its representation type and name.
void CheckSameInstances(const p21::InstanceTable& table, const std::vector<p21::Instance>& instances) {
  Check(table.size() == instances.size());
  std::string text;
  std::vector<uint64_t> refs;
  for (size_t k = 0; k < table.size(); ++k) {
    const p21::Instance& inst = instances[k];
    text.clear();
    p21::WriteInstance(inst, text);
    Check(table.Id(k) == inst.id && table.Text(k) == text);
    refs.clear();
    p21::CollectReferences(inst, refs);
    Check(std::vector<uint64_t>(table.RefsBegin(k), table.RefsEnd(k)) == refs);
    std::string type = p21::RepresentationTypeOf(inst);
    Check(table.IsShapeRepresentation(k) == !type.empty());
    if (!type.empty())
      Check(table.RepresentationType(k) == type && table.RepresentationName(k) == p21::RepresentationNameOf(inst));
  }
}

// The shapes as the translator makes its parts: every instance in one part,
// in the shared data or in the data that makes no body, what is carried
// closed under references. Written together, the parts carry all of that
// data again from the block the translator would make.
void CheckShapes(const p21::InstanceTable& table) {
  std::vector<size_t> roots = p21::TopLevelRepresentations(table);
  for (size_t r : roots) Check(r < table.size() && table.IsShapeRepresentation(r) && p21::MakesBody(table, r));
  // The last root left out, styled items refused.
  std::vector<size_t> kept = roots, leftOut;
  if (!kept.empty() && (table.size() & 1)) {
    leftOut.push_back(kept.back());
    kept.pop_back();
  }
  auto styled = [&](size_t k) {
    return p21::AnyRecordType(table.Text(k), [](std::string_view type) { return type == "STYLED_ITEM"; });
  };
  for (bool refuse : {false, true}) {
    p21::ShapePartition partition =
        refuse ? p21::PartitionShapes(table, kept, leftOut, styled) : p21::PartitionShapes(table, kept, leftOut);
    Check(partition.parts.size() == kept.size() && (refuse || partition.refused == 0));
    std::vector<char> seen(table.size(), 0);
    auto mark = [&](size_t k) {
      Check(k < table.size() && !seen[k]);
      seen[k] = 1;
    };
    for (const auto& part : partition.parts)
      for (size_t k : part.own) mark(k);
    for (size_t k : partition.shared) mark(k);
    for (size_t k : partition.attached) mark(k);
    for (size_t r : kept) Check(seen[r]);
    for (size_t k = 0; k < table.size(); ++k) {
      if (!seen[k]) continue;
      for (const uint64_t* ref = table.RefsBegin(k); ref != table.RefsEnd(k); ++ref)
        Check(seen[table.Find(*ref)]);
    }
    if (!refuse && leftOut.empty())
      for (size_t k = 0; k < table.size(); ++k) Check(seen[k]);  // nothing is lost

    // The block: shared instances, then the attached ones.
    std::string text;
    for (size_t k : partition.shared) text.append(table.Text(k));
    for (size_t k : partition.attached) text.append(table.Text(k));
    p21::InstanceTable block;
    p21::MemorySource source(text);
    Check(p21::ReadInstances(source, block, nullptr, p21::Limits(), true) == p21::Status::Ok);
    p21::AttachedChoice all = p21::ChooseAttached(block, partition.shared.size(), [&](uint64_t name, size_t at) {
      size_t in = table.Find(name);
      return at != p21::InstanceTable::npos || (in != p21::InstanceTable::npos && seen[in]);
    });
    Check(all.leftOut == 0 && all.carried.size() == partition.attached.size());
  }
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

  // The instance form reads the same inputs, with the same faults.
  p21::File file;
  p21::Error fileError;
  p21::MemorySource again(text, size);
  Check(p21::ReadFile(again, file, &fileError) == status && SameError(error, fileError));
  if (status == p21::Status::Ok) {
    CheckSameInstances(table, file.instances);
    const p21::Header& h = file.header;
    Check(header.description == h.description && header.implementationLevel == h.implementationLevel &&
          header.name == h.name && header.timeStamp == h.timeStamp && header.author == h.author &&
          header.organization == h.organization && header.preprocessorVersion == h.preprocessorVersion &&
          header.originatingSystem == h.originatingSystem && header.authorization == h.authorization &&
          header.schemas == h.schemas);
  }

  // Tighter limits only turn a result into TooLarge.
  p21::Limits tight;
  tight.maxTokenBytes = 64;
  tight.maxDepth = 8;
  tight.maxInstances = 16;
  tight.maxHeaderBytes = 256;
  p21::Header smallHeader;
  p21::InstanceTable small;
  p21::MemorySource bounded(text, size);
  p21::Status limited = p21::ReadFile(bounded, smallHeader, small, nullptr, tight);
  Check(limited == status || limited == p21::Status::TooLarge);

  p21::InstanceTable payload;
  p21::MemorySource list(text, size);
  p21::ReadInstances(list, payload, nullptr, p21::Limits(), true);
  // Without outside references a list reads as its instance form does.
  p21::Error listError, instancesError;
  std::vector<p21::Instance> instances;
  p21::MemorySource list2(text, size), list3(text, size);
  p21::Status listed = p21::ReadInstances(list2, payload, &listError);
  Check(p21::ReadInstances(list3, instances, &instancesError) == listed && SameError(listError, instancesError));
  if (listed == p21::Status::Ok) CheckSameInstances(payload, instances);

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

  // Labelled with its schema, either way, the data reads back with the same
  // names and references, and labels the same again.
  for (bool ap214 : {false, true}) {
    std::string labelled = TableText(table);
    const p21::Schema& schema = p21::LabelSchema(labelled, ap214);
    Check(!ap214 || schema.fileSchema[0] == 'A');
    p21::InstanceTable table3;
    p21::MemorySource relabelled(labelled);
    Check(p21::ReadInstances(relabelled, table3, nullptr) == p21::Status::Ok && table3.size() == table.size());
    for (size_t k = 0; k < table.size(); ++k)
      Check(table3.Id(k) == table.Id(k) &&
            std::vector<uint64_t>(table3.RefsBegin(k), table3.RefsEnd(k)) ==
                std::vector<uint64_t>(table.RefsBegin(k), table.RefsEnd(k)));
    std::string twice = labelled;
    Check(&p21::LabelSchema(twice, ap214) == &schema && twice == labelled);
  }
  return 0;
}
