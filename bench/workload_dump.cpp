// Prints one workload of workloads.h, so that scripts/bench can check that the C++ and the
// Python generators (workloads.py) make the same content byte for byte.
//   workload_dump {W1,W1u,W2,W3} [size]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "workloads.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: workload_dump {W1,W1u,W2,W3} [size]\n", stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  const std::size_t size = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 0;
  namespace w = tarvik::bench;
  std::string text;
  if (name == "W1") {
    text = w::table_notation(size ? size : 100'000);
  } else if (name == "W1u") {
    text = w::table_notation(size ? size : 100'000, true);
  } else if (name == "W2") {
    text = w::chatter_notation(size ? size : 1'000);
  } else if (name == "W3") {
    text = w::orders_document(size ? size : 10'000);
  } else {
    std::fputs("unknown workload\n", stderr);
    return 2;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
