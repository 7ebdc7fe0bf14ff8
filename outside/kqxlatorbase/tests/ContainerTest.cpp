// The marked containers' reader on damaged input.
#include "KqContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MallocSeam.h"

namespace {

const char* const kKinds[] = {"SOLIDE", nullptr};
const kqbox::Format kFormat = {"KQTEST-MODEL 1", kKinds, "h", false, ""};

// A line of 2 MiB, of blanks or of words, is refused as damaged with no more
// heap than a few copies of it.
TEST(KqContainer, LongLinesAreRefusedWithinAFewCopiesOfTheirSize) {
  const size_t size = size_t(2) << 20;
  std::string words;
  while (words.size() < size) words += "part x ";
  for (const std::string& line : {std::string(size, ' '), words}) {
    std::string text = std::string(kFormat.mark) + "\n" + line + "\nend\n";
    kqbox::Container container;
    std::string what;
    qztest::HeapPeak peak;
    EXPECT_EQ(kqbox::Status::Damaged, kqbox::Parse(text.data(), text.size(), kFormat, container, &what));
    EXPECT_LT(peak.bytes(), static_cast<long long>(4 * size)) << what;
    EXPECT_EQ(0, what.find("line 2: ")) << what;
  }
}

// A container the reader would refuse is refused before it is written, as
// the reader refuses what the writer would make of it.
TEST(KqContainer, TheWriterRefusesWhatTheReaderWould) {
  static const char* const kAssemblyKinds[] = {nullptr};
  const kqbox::Format assembly = {"KQTEST-ASSEMBLY 1", kAssemblyKinds, "", true, "i"};
  struct Case {
    const char* what;
    const kqbox::Format& format;
    std::function<void(kqbox::Container&)> change;
    kqbox::Status status;
  } cases[] = {
      {"a sound model", kFormat, [](kqbox::Container&) {}, kqbox::Status::Ok},
      {"blocks and parts at the limit", kFormat,
       [](kqbox::Container& c) { c.parts.resize(kqbox::kMaxItems - c.blocks.size(), c.parts[0]); },
       kqbox::Status::Ok},
      {"one part more", kFormat,
       [](kqbox::Container& c) { c.parts.resize(kqbox::kMaxItems - c.blocks.size() + 1, c.parts[0]); },
       kqbox::Status::Damaged},
      {"too many fields", kFormat, [](kqbox::Container& c) { c.fields.resize(kqbox::kMaxItems + 1, c.fields[0]); },
       kqbox::Status::Damaged},
      {"a field name too long", kFormat, [](kqbox::Container& c) { c.fields[0].name = std::string(33, 'n'); },
       kqbox::Status::Damaged},
      {"a field value on two lines", kFormat, [](kqbox::Container& c) { c.fields[0].value = "Ann\nOther"; },
       kqbox::Status::Damaged},
      {"a field value too long", kFormat,
       [](kqbox::Container& c) { c.fields[0].value.assign(kqbox::kMaxFieldValue + 1, 'v'); }, kqbox::Status::Damaged},
      {"a kind of another layout", kFormat, [](kqbox::Container& c) { c.parts[0].kind = "FACE"; },
       kqbox::Status::Damaged},
      {"a layer past 9999", kFormat, [](kqbox::Container& c) { c.parts[0].layer = 10000; }, kqbox::Status::Damaged},
      {"a flag of another layout", kFormat, [](kqbox::Container& c) { c.parts[0].flags = "p"; },
       kqbox::Status::Damaged},
      {"a block that is not there", kFormat, [](kqbox::Container& c) { c.parts[0].blocks = {1}; },
       kqbox::Status::Damaged},
      {"too many components", assembly,
       [](kqbox::Container& c) { c.components.resize(kqbox::kMaxItems + 1, {"", "part.prt"}); },
       kqbox::Status::Damaged},
      {"a component flag of another layout", assembly, [](kqbox::Container& c) { c.components = {{"h", "a.prt"}}; },
       kqbox::Status::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kqbox::Container model;
    model.fields = {{"author", "Ann"}};
    model.blocks = {"shared\nend\n"};
    model.parts = {{"SOLIDE", 1, "h", {0}, "data\nend\n"}};
    c.change(model);
    std::string why;
    EXPECT_EQ(c.status, kqbox::Check(c.format, model, &why)) << why;
    EXPECT_EQ(c.status == kqbox::Status::Ok, why.empty()) << why;
    const std::string text = kqbox::Write(c.format, model);
    kqbox::Container back;
    EXPECT_EQ(c.status, kqbox::Parse(text.data(), text.size(), c.format, back, nullptr));
  }
}

}  // namespace
