// savtools_messages PROGRAM: the messages that PROGRAM's manual page must
// quote word for word, a line each (beside its usage, which the manual
// pages' test takes from the program itself), from the tests' one header
// of them.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "messages.hpp"

int main(int argc, char** argv) {
  using namespace savtools::testing;
  const std::vector<std::string> conversion{READ_ERROR, WRITE_ERROR};
  const std::map<std::string, std::vector<std::string>> messages{
      {"log2img", conversion},
      {"img2log", conversion},
      {"diff2log", conversion},
      {"savinfo",
       {CANNOT_READ_SAV, CANNOT_READ_DSK, WRITE_ERROR, OUT_OF_MEMORY, SWAPPED.sentence,
        NOT_A_SAV.sentence, NO_FILE_SYSTEM, SAV_IS_A_DISK.sentence, SAV_UNENDING.sentence,
        ALREADY_MERGED}},
  };
  const auto found = argc == 2 ? messages.find(argv[1]) : messages.end();
  if (found == messages.end()) {
    std::cerr << "usage: savtools_messages log2img|img2log|diff2log|savinfo\n";
    return 2;
  }
  for (const std::string& message : found->second) std::cout << message << '\n';
  return std::cout.flush() ? 0 : 1;
}
