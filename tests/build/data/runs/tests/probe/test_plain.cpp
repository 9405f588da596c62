// A test file that runs no program.
namespace {
[[maybe_unused]] const int kPlain = 0;
}  // namespace
