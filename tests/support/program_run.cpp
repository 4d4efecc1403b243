#include "program_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "files.hpp"

namespace savtools::testing {

namespace {

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& arguments,
                             const RunOptions& options, int out_fd, int err_fd) {
  const int in_fd = ::open(options.stdin_path.c_str(), O_RDONLY);
  if (in_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) {
    ::_exit(126);
  }
  if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
  if (options.file_size_limit) {
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  const std::string runner = program_runner();
  std::vector<char*> argv;
  if (!runner.empty()) argv.push_back(const_cast<char*>(runner.c_str()));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  // Output goes to files rather than pipes, so nothing can fill up and
  // stall the program while the test waits for it.
  const auto out_path = unique_temp_path("stdout");
  const auto err_path = unique_temp_path("stderr");
  const int out_fd = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int err_fd = ::open(err_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  RunResult result;
  const pid_t child = (out_fd >= 0 && err_fd >= 0) ? ::fork() : -1;
  if (child == 0) exec_child(program, arguments, options, out_fd, err_fd);
  int wait_status = 0;
  if (child > 0 && ::waitpid(child, &wait_status, 0) == child) {
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  }
  if (out_fd >= 0) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

std::string log2img_path() { return LOG2IMG_PATH; }
std::string img2log_path() { return IMG2LOG_PATH; }
std::string program_runner() { return PROGRAM_RUNNER; }

}  // namespace savtools::testing
