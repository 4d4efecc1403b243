// A fixture for running one of the programs in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.hpp"
#include "messages.hpp"
#include "program_run.hpp"

namespace savtools::testing {

class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program with the scratch directory as its working directory,
  // so that operands can be plain file names.
  ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                    RunOptions options = {}) const {
    options.directory = dir.path();
    return run_program(program, arguments, options);
  }
  ProgramResult run_command(const std::vector<std::string>& command,
                            RunOptions options = {}) const {
    options.directory = dir.path();
    return savtools::testing::run_command(command, options);
  }

  std::filesystem::path file(const std::string& name) const { return dir / name; }
  void put(const std::string& name, const Bytes& bytes) const { write_bytes(file(name), bytes); }
  Bytes get(const std::string& name) const { return read_bytes(file(name)); }

  ScratchDir dir;
};

// Every run: nothing on standard output, the exact messages on standard
// error, the expected status, and a normal exit rather than a signal.
inline void expect_run(const ProgramResult& result, int status, const std::string& err) {
  EXPECT_FALSE(result.timed_out) << "still running at its time limit";
  EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.out, "");
}

// Every write to it fails as on a full disk.  Linux has one, which Wine
// reaches through drive Z:; other systems have none.
inline const std::string FULL_DEVICE = "/dev/full";
inline bool full_device_missing() { return !std::filesystem::exists(FULL_DEVICE); }

}  // namespace savtools::testing
