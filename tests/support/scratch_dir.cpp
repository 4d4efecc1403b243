#include "scratch_dir.hpp"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace savtools::testing {

ScratchDir::ScratchDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "savtools-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory in " + parent.string());
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;  // nothing to be done about a leftover file here
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace savtools::testing
