#include "front_end.hpp"
#include "savtools/make_sav_file.hpp"

namespace {
constexpr savtools::ProgramTexts TEXTS{
    "img2log Version 1.00",
    "Usage:img2log dsk_file msxPlayer_sav_file"};
}  // namespace

// On Windows the wide entry point: the operands as Windows keeps them.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  return savtools::run_front_end(argc, argv, TEXTS, savtools::make_sav_file);
}
