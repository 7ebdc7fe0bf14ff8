// Settings archives of many small files in the Templates group, laid out
// flat or many folders deep, for the apply's completion test and its
// benchmark.
#pragma once
#include <string>

namespace prefhaventest {

struct ArchiveShape {
  int files;       // in all
  int branches;    // folders below "files", each with files / branches of them
  int depth;       // folders a file lies in below "files" (1: flat)
};

// The archive's bytes: the manifest, the group's registry text (Probe 9)
// and the files, stored.
std::string ManyFilesArchive(const ArchiveShape& shape);

// Where file `index` of branch `branch` lies below the group's folder ("\"
// separated), and the bytes it holds.
std::wstring ManyFilesPath(const ArchiveShape& shape, int branch, int index);
std::string ManyFilesBytes(int branch, int index);

}  // namespace prefhaventest
