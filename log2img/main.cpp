/*
 * Applies the sav file named by the first operand to the image named by the second.
 */
#include "apply_sav_file.hpp"
#include "savtools/front_end.hpp"

int main(int argc, char** argv) {
  return savtools::run_front_end(argc, argv, savtools::LOG2IMG_TEXTS,
                                 savtools::apply_sav_file);
}
