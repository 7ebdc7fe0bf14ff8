#include "DeepArchive.h"

#include <cstdio>

#include "ZipBytes.h"

namespace prefhaventest {

namespace {

// The folders of a branch below "files", "/" separated, with a final "/".
std::string BranchFolders(const ArchiveShape& shape, int branch) {
  char top[16];
  snprintf(top, sizeof top, "b%02d/", branch);
  std::string folders = top;
  for (int level = 1; level < shape.depth; ++level) folders += "d/";
  return folders;
}

std::string FileName(int index) {
  char name[24];
  snprintf(name, sizeof name, "f%05d.txt", index);
  return name;
}

}  // namespace

std::string ManyFilesBytes(int branch, int index) {
  return "file " + std::to_string(branch) + "." + std::to_string(index) + "\n";
}

std::wstring ManyFilesPath(const ArchiveShape& shape, int branch, int index) {
  std::string path = BranchFolders(shape, branch) + FileName(index);
  std::wstring wide(path.begin(), path.end());
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

std::string ManyFilesArchive(const ArchiveShape& shape) {
  fixtures::ZipLayout layout;
  layout.items.reserve(shape.files + 2);
  layout.items.push_back({"QZSettings.txt", "QZSETTINGS 1\ngroup=Templates\n"});
  layout.items.push_back({"Templates/registry.txt", "QZREG 1\nK\t\nV\t4\tProbe\t09000000\n"});
  const int perBranch = (shape.files + shape.branches - 1) / shape.branches;
  for (int n = 0; n < shape.files; ++n) {
    const int branch = n / perBranch, index = n % perBranch;
    fixtures::ZipItem item;
    item.name = "Templates/files/" + BranchFolders(shape, branch) + FileName(index);
    item.data = ManyFilesBytes(branch, index);
    layout.items.push_back(std::move(item));
  }
  return fixtures::ZipBytes(layout);
}

}  // namespace prefhaventest
