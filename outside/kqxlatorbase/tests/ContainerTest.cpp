// The marked containers' reader on damaged input.
#include "KqContainer.h"

#include <gtest/gtest.h>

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

}  // namespace
