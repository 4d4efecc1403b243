#include "make_sav_file.hpp"
#include "savtools/front_end.hpp"

int main(int argc, char** argv) {
  return savtools::run_front_end(argc, argv, savtools::IMG2LOG_TEXTS,
                                 savtools::make_sav_file);
}
