// The seed makers' entry: <maker> <target> <folder>.
#include <cstdio>

#include "FuzzSeeds.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <target> <folder>\n", argv[0]);
    return 2;
  }
  qzfuzz::SeedFolder folder(argv[2]);
  if (!MakeSeeds(argv[1], folder)) {
    std::fprintf(stderr, "%s: no seeds for %s\n", argv[0], argv[1]);
    return 2;
  }
  return folder.failed() ? 1 : 0;
}
