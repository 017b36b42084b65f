#include "VORPdiServicesLoad.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vorpdi %s\n", VORPDI_VERSION);
    return 0;
  }
  std::printf("usage: vorpdi [--help] [--version]\n");
  return argc > 1 && std::strcmp(argv[1], "--help") != 0 ? 2 : 0;
}
