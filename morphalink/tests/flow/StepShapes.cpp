#include "StepShapes.h"

#include "P21Model.h"
#include "testkit.h"

namespace flowtest {

std::vector<std::string> ShapesOf(const std::wstring& path) {
  std::string text;
  if (!qztest::ReadFileBytes(path, &text)) return {"(no file)"};
  p21::MemorySource source(text);
  p21::File model;
  if (p21::ReadFile(source, model, nullptr) != p21::Status::Ok) return {"(unreadable)"};
  std::vector<std::string> names;
  for (const p21::Shape& s : p21::SplitShapes(model)) names.push_back(s.name);
  return names;
}

}  // namespace flowtest
