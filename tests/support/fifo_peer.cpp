#include "fifo_peer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace savtools::testing {

namespace {

void make_fifo(const std::filesystem::path& fifo) {
  if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  // A program that closes its end early must not kill the test with SIGPIPE.
  (void)std::signal(SIGPIPE, SIG_IGN);
}

void feed(const std::filesystem::path& fifo, const Bytes& bytes, bool endlessly) {
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  if (fd < 0) return;
  do {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) {
        ::close(fd);
        return;
      }
      done += static_cast<std::size_t>(put);
    }
  } while (endlessly);
  ::close(fd);
}

Bytes drain(const std::filesystem::path& fifo) {
  Bytes bytes;
  const int fd = ::open(fifo.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

FifoPeer::FifoPeer(std::filesystem::path fifo, bool feeds) : fifo_(std::move(fifo)), feeds_(feeds) {}

FifoPeer FifoPeer::feeding(const std::filesystem::path& fifo, Bytes bytes, bool endlessly) {
  make_fifo(fifo);
  FifoPeer peer(fifo, true);
  peer.thread_ = std::thread([fifo, bytes = std::move(bytes), endlessly] {
    feed(fifo, bytes, endlessly);
  });
  return peer;
}

FifoPeer FifoPeer::draining(const std::filesystem::path& fifo) {
  make_fifo(fifo);
  FifoPeer peer(fifo, false);
  peer.thread_ = std::thread([read = peer.read_.get(), fifo] { *read = drain(fifo); });
  return peer;
}

FifoPeer::~FifoPeer() {
  if (thread_.joinable()) (void)finish();
}

Bytes FifoPeer::finish() {
  // A peer still blocked in open() is waiting for the program's end;
  // opening that end here and closing it at once releases it.  Fails
  // harmlessly when the peer is no longer waiting.
  const int fd = ::open(fifo_.c_str(), (feeds_ ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  thread_.join();
  return *read_;
}

}  // namespace savtools::testing
