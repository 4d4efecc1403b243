// The far end of a FIFO that a program under test reads or writes, served
// on a thread of its own.  Whatever the program does, even failing before
// it opens its end, finish() returns: it opens the FIFO itself to release
// a peer still waiting for the program.
#pragma once

#include <filesystem>
#include <memory>
#include <thread>

#include "files.hpp"

namespace savtools::testing {

class FifoPeer {
 public:
  // Makes the FIFO and starts writing `bytes` into it, once or endlessly,
  // until the program has read them or closed its end.
  static FifoPeer feeding(const std::filesystem::path& fifo, Bytes bytes, bool endlessly = false);
  // Makes the FIFO and starts reading all that the program writes into it.
  static FifoPeer draining(const std::filesystem::path& fifo);

  FifoPeer(FifoPeer&&) = default;
  FifoPeer& operator=(FifoPeer&&) = delete;
  FifoPeer(const FifoPeer&) = delete;
  FifoPeer& operator=(const FifoPeer&) = delete;
  ~FifoPeer();

  // Waits for the peer; gives what it read (nothing, for a feeding peer).
  Bytes finish();

 private:
  FifoPeer(std::filesystem::path fifo, bool feeds);

  std::filesystem::path fifo_;
  bool feeds_;
  std::unique_ptr<Bytes> read_ = std::make_unique<Bytes>();  // stays put when the peer moves
  std::thread thread_;
};

}  // namespace savtools::testing
