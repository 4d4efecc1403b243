#include "program_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "files.hpp"

namespace savtools::testing {

namespace {

// Built before the fork: the child only calls what is safe between fork
// and exec, since other threads of the test (FIFO peers) may hold locks.
std::vector<char*> argv_of(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

struct ChildSetup {
  const char* directory;
  int in_fd;
  int out_fd;
  int err_fd;
  const std::optional<rlim_t>& file_size_limit;
};

[[noreturn]] void exec_child(const ChildSetup& setup, const std::vector<char*>& argv) {
  if (setup.in_fd < 0 || ::dup2(setup.in_fd, 0) < 0 || ::dup2(setup.out_fd, 1) < 0 ||
      ::dup2(setup.err_fd, 2) < 0) {
    ::_exit(126);
  }
  if (::chdir(setup.directory) != 0) ::_exit(126);
  if (setup.file_size_limit) {
    const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  // The test process ignores SIGPIPE (see FifoPeer); a program must start
  // with the dispositions a shell gives it, or a test of its own handling
  // would pass whatever the program did.
  (void)::signal(SIGPIPE, SIG_DFL);
  (void)::signal(SIGXFSZ, SIG_DFL);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Waits for the child, killing it once the time limit has passed.
int wait_within(pid_t child, std::chrono::seconds limit, bool& timed_out) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int wait_status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &wait_status, WNOHANG);
    if (done == child) return wait_status;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline && !timed_out) {
      timed_out = true;
      ::kill(child, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A pipe whose reading end is already closed: every write to it fails.
int closed_pipe() {
  int ends[2] = {-1, -1};
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  return ends[1];
}

}  // namespace

ProgramResult run_command(const std::vector<std::string>& command, const RunOptions& options) {
  // Output goes to files rather than pipes, so nothing can fill up and
  // stall the program while the test waits for it.
  const auto out_path = unique_temp_path("stdout");
  const auto err_path = unique_temp_path("stderr");
  const int out_fd = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int err_fd = options.stderr_to_closed_pipe
                         ? closed_pipe()
                         : ::open(err_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int in_fd = ::open(options.stdin_path.c_str(), O_RDONLY);
  const std::vector<char*> argv = argv_of(command);
  const std::string directory = options.directory.string();
  const ChildSetup setup{directory.c_str(), in_fd, out_fd, err_fd, options.file_size_limit};

  ProgramResult result;
  const pid_t child = (out_fd >= 0 && err_fd >= 0) ? ::fork() : -1;
  if (child == 0) exec_child(setup, argv);
  if (child > 0) {
    const int wait_status = wait_within(child, options.time_limit, result.timed_out);
    if (wait_status >= 0 && WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (wait_status >= 0 && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  }
  for (const int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) ::close(fd);
  }
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const RunOptions& options) {
  std::vector<std::string> command = program_command(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_command(command, options);
}

// The programs built here, or those in the folder SAVTOOLS_TEST_PROGRAMS
// names, as NAME or NAME.exe.
std::string program_path(const std::string& name) {
  const char* folder = std::getenv("SAVTOOLS_TEST_PROGRAMS");
  if (folder == nullptr || *folder == '\0') return std::string(PROGRAMS_DIR) + "/" + name;
  const std::filesystem::path program = std::filesystem::path(folder) / name;
  if (std::filesystem::exists(program)) return program.string();
  return program.string() + ".exe";
}

std::string log2img_path() { return program_path("log2img"); }
std::string img2log_path() { return program_path("img2log"); }
std::string savinfo_path() { return program_path("savinfo"); }
std::string diff2log_path() { return program_path("diff2log"); }

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && std::filesystem::exists(candidate)) return candidate.string();
  }
  return "";
}
// SAVTOOLS_RUNNER, if set (empty for none); else wine for Windows
// programs, and the build's own runner for the rest.  A first word
// without a slash is looked for on PATH.
std::vector<std::string> program_runner() {
  const char* given = std::getenv("SAVTOOLS_RUNNER");
  std::stringstream words(given != nullptr ? given : windows_programs() ? "wine" : DEFAULT_RUNNER);
  std::vector<std::string> runner;
  for (std::string word; words >> word;) runner.push_back(word);
  if (!runner.empty() && runner[0].find('/') == std::string::npos) {
    const std::string found = find_on_path(runner[0]);
    if (!found.empty()) runner[0] = found;
  }
  return runner;
}

bool windows_programs() { return log2img_path().ends_with(".exe"); }

std::vector<std::string> program_command(const std::string& program) {
  std::vector<std::string> command = program_runner();
  command.push_back(program);
  return command;
}

}  // namespace savtools::testing
