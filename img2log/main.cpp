#include "make_sav_file.hpp"
#include "savtools/front_end.hpp"

// On Windows the wide entry point: the operands as Windows keeps them.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  return savtools::run_front_end(argc, argv, savtools::IMG2LOG_TEXTS, savtools::make_sav_file);
}
