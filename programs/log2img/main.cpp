#include "front_end.hpp"
#include "savtools/apply_sav_file.hpp"

namespace {
constexpr savtools::ProgramTexts TEXTS{
    "log2img Version 1.00",
    "Usage:log2img msxPlayer_sav_file dsk_file"};
}  // namespace

// On Windows the wide entry point: the operands as Windows keeps them.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  return savtools::run_front_end(argc, argv, TEXTS, savtools::apply_sav_file);
}
