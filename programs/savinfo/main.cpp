#include "front_end.hpp"
#include "show_report.hpp"

namespace {
constexpr savtools::ProgramTexts TEXTS{
    "savinfo Version 1.00",
    "Usage: savinfo msxPlayer_sav_file dsk_file"};
}  // namespace

// On Windows the wide entry point: the operands as Windows keeps them.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  return savtools::run_report_front_end(argc, argv, TEXTS, savtools::show_report);
}
