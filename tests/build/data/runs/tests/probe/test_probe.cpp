// Prints the path of the program the test program runs.
#include <cstdio>

namespace {
struct TPrintPath {
  TPrintPath() { std::puts(HELPER_PATH); }
} gPrintPath;
}  // namespace
