/*
 * Supports the fuzz targets: it picks where scratch directories go, runs a conversion with its
 * stderr sent to a file and returns its status with that text, and reports a model mismatch on the
 * real stderr before aborting. keep_reports_on_stderr must run before any capture, so that
 * report_fd and the sanitizer's reports point at a copy of stderr that the capture's dup2 does not
 * replace. Each target defines check_input, and LLVMFuzzerTestOneInput passes every input to it.
 */
#include "fuzz_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "savtools/outcome.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang shows AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, so
// either one defines the macro.
#define SAVTOOLS_FUZZ_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SAVTOOLS_FUZZ_SANITIZED 1
#endif
#ifdef SAVTOOLS_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace savtools::fuzz {

namespace {

// Until keep_reports_on_stderr succeeds, reports go to descriptor 2, which lands in the capture
// file while a conversion runs.
int report_fd = STDERR_FILENO;

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    // A write cut short by a signal is retried; any other error or a zero-byte write ends the
    // loop, so it cannot spin.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

[[noreturn]] void fail(const std::string& what) {
  write_all(report_fd, what + "\n");
  // Aborting is what libFuzzer and the corpus replay count as a crash.
  std::abort();
}

}  // namespace

std::filesystem::path scratch_parent() {
  const char* chosen = std::getenv("SAVTOOLS_FUZZ_DIR");
  // An empty value counts as unset.
  if (chosen != nullptr && *chosen != '\0') return chosen;
  struct stat status {};
  if (::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) &&
      ::access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

void keep_reports_on_stderr() {
  // F_DUPFD_CLOEXEC with 3 takes the lowest free descriptor from 3 up, so the copy never lands on
  // 0 to 2 and is not inherited across exec.
  const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return;
  report_fd = fd;
#ifdef SAVTOOLS_FUZZ_SANITIZED
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the sanitizer API takes the descriptor as a pointer
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
#endif
}

void mismatch(const std::string& what) { fail("model mismatch: " + what); }

RoutineCall routine_call_of(std::byte header) {
  // Only the low two bits count: 0x05 gives 1 (one_file), and 0x07 gives 3 (normal).
  switch (std::to_integer<unsigned>(header) & 3U) {
    case 1:
      return RoutineCall::one_file;
    case 2:
      return RoutineCall::missing_image;
    default:
      return RoutineCall::normal;
  }
}

void check_refused(const RoutineResult& result, const std::string& what) {
  expect(result.status == STATUS_FAILURE, what + ": status " + std::to_string(result.status));
  expect(result.message.empty(), what + ": printed \"" + result.message + "\"");
}

bool same_bytes(std::span<const std::byte> a, std::span<const std::byte> b) {
  // An empty pair is equal without calling memcmp, whose pointers may then be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

std::size_t first_difference(std::span<const std::byte> a, std::span<const std::byte> b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < common && a[i] == b[i]) ++i;
  return i;
}

namespace {

// Runs CALL, which runs the conversion, with its stderr sent to a file in
// `scratch`.
template <typename Call>
RoutineResult captured(const ScratchDir& scratch, const Call& call) {
  const std::string capture_path = path_in(scratch, "stderr");
  const int capture = testing::open_retrying(capture_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  // The real stderr is saved before dup2 so it can be restored after the call.
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (capture < 0 || saved < 0 || ::dup2(capture, STDERR_FILENO) < 0) {
    fail("cannot capture stderr");
  }
  const int status = call();
  // Stderr is restored before the file is read, so fail() from here on writes to report_fd and not
  // into the capture.
  if (::dup2(saved, STDERR_FILENO) < 0) fail("cannot restore stderr");
  (void)::close(saved);
  (void)::close(capture);
  const auto bytes = read_file(capture_path);
  if (!bytes) fail("cannot read the captured stderr");
  (void)::unlink(capture_path.c_str());
  std::string message;
  for (const std::byte b : *bytes) message += static_cast<char>(b);
  return {status, message};
}

}  // namespace

RoutineResult run_captured(const ScratchDir& scratch, Conversion convert,
                           const std::string& input_path, const std::string& output_path) {
  return captured(scratch, [&] { return convert(input_path.c_str(), output_path.c_str()); });
}

RoutineResult run_captured(const ScratchDir& scratch, TwoInputConversion convert,
                           const std::string& first_path, const std::string& second_path,
                           const std::string& output_path) {
  return captured(scratch, [&] {
    return convert(first_path.c_str(), second_path.c_str(), output_path.c_str());
  });
}

}  // namespace savtools::fuzz

// Every target, and the corpus replay, starts this way.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  savtools::fuzz::keep_reports_on_stderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  savtools::fuzz::check_input({reinterpret_cast<const std::byte*>(data), size});
  return 0;
}
