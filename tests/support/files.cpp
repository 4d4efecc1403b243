#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace savtools::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "savtools-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

fs::path unique_temp_path(const std::string& stem) {
  static std::atomic<unsigned> counter{0};
  return fs::temp_directory_path() /
         (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const fs::path& path) {
  std::error_code missing;
  return fs::exists(path, missing) ? read_bytes(path) : std::string();
}

Bytes read_bytes_at(const fs::path& path, std::uint64_t offset, std::size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  Bytes bytes(count, '\0');
  const ssize_t got = ::pread(fd, bytes.data(), count, static_cast<off_t>(offset));
  ::close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

std::uint64_t allocated_bytes(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
  return std::uint64_t(status.st_blocks) * 512;
}

Bytes sector_of(std::uint32_t seed) {
  Bytes sector(512, '\0');
  std::uint32_t state = seed * 2654435761U + 12345U;
  for (auto& byte : sector) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<char>(state >> 24);
  }
  sector[0] = static_cast<char>(seed & 0xFFU);
  sector[1] = static_cast<char>((seed >> 8) & 0xFFU);
  return sector;
}

Bytes record(std::uint32_t sector, const Bytes& data) {
  Bytes bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((sector >> shift) & 0xFFU));
  }
  return bytes + data;
}

Bytes image_of(std::uint32_t sectors, std::uint32_t base) {
  Bytes image;
  image.reserve(std::size_t{sectors} * 512);
  for (std::uint32_t n = 0; n < sectors; ++n) image += sector_of(base + n);
  return image;
}

Bytes sav_of(const Bytes& image, std::uint32_t sectors) {
  Bytes sav;
  for (std::uint32_t k = 0; k < sectors; ++k) {
    sav += record(k, image.substr(std::size_t{k} * 512, 512));
  }
  return sav;
}

}  // namespace savtools::testing
