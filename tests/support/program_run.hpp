// Runs a built program the way a user does and keeps what it left behind.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace savtools::testing {

struct RunOptions {
  std::filesystem::path directory;          // the program's working directory
  std::string stdin_path = "/dev/null";     // what its standard input reads
  std::optional<rlim_t> file_size_limit;    // RLIMIT_FSIZE, in bytes
  bool stderr_to_closed_pipe = false;       // standard error is a pipe nobody reads
  // A program still running after this long is killed, so that a program
  // that hangs fails its test instead of stalling the suite.
  std::chrono::seconds time_limit{120};
};

struct ProgramResult {
  int status = -1;        // exit status, or -1 when it did not exit normally
  int signal = 0;         // the signal that ended it, if one did
  bool timed_out = false; // it ran past the time limit and was killed
  std::string out;        // everything on standard output
  std::string err;        // everything on standard error
};

// Runs a command as it stands: an absolute path, then its arguments.
ProgramResult run_command(const std::vector<std::string>& command, const RunOptions& options);

// Runs one of the programs under test, through the runner if there is one.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const RunOptions& options);

// The program NAME under test: built here, or in the folder that
// SAVTOOLS_TEST_PROGRAMS names (another build's, installed or unpacked).
std::string program_path(const std::string& name);
std::string log2img_path();
std::string img2log_path();
std::string savinfo_path();
std::string diff2log_path();

// The path of a command that PATH finds, or "" when none does.
std::string find_on_path(const std::string& name);

// What runs the programs under test, with its arguments: SAVTOOLS_RUNNER,
// or wine for the Windows ones, or qemu-user with the target's libraries
// for another processor's.  Empty when they run directly.
std::vector<std::string> program_runner();

// The command that runs a program under test: the runner's words, then
// the program.
std::vector<std::string> program_command(const std::string& program);

// Whether the programs under test are the Windows ones (.exe files, run
// under Wine).  Tests of what only POSIX has (FIFOs, file-size limits) skip
// then, and tests of what only Windows does run then alone.
bool windows_programs();

}  // namespace savtools::testing
