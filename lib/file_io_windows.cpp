// The file layer on Windows, straight on Win32 handles.  No C runtime
// stream or descriptor sits in between, so nothing translates line ends
// (the error lines end in "\n" alone, as on POSIX) and every position is
// 64 bits wide.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "read_back.hpp"
#include "savtools/file_io.hpp"
#include "savtools/wide_names.hpp"

namespace savtools {

static_assert(sizeof(HANDLE) == sizeof(File{}.handle));

namespace {

HANDLE native(File file) { return static_cast<HANDLE>(file.handle); }

// ReadFile and WriteFile take a DWORD count.
DWORD chunk(std::size_t remaining) {
  constexpr std::size_t most = std::size_t{1} << 30;
  return static_cast<DWORD>(std::min(remaining, most));
}

struct OpenParameters {
  DWORD access;
  DWORD disposition;
  DWORD flags;
};

OpenParameters open_parameters(OpenMode mode) {
  switch (mode) {
    case OpenMode::read:
      // Backup semantics let a folder be opened, as on POSIX, so that
      // naming one as the input is a read error on both.
      return {GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS};
    case OpenMode::update:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL};
    case OpenMode::write:
      // Telling the output from the input needs its attributes.
      return {GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL};
  }
  return {GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL};
}

// FILE_TYPE_UNKNOWN is also a valid answer; only the last error tells a
// failure from it.
std::optional<DWORD> file_type(HANDLE handle) {
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return std::nullopt;
  return type;
}

// NTFS fills a gap before a write past the end with zeros on the disk
// unless the file is sparse: sector 0xFFFFFFFF would cost 2 TiB of
// writing.  Deliberately best effort: a file system without sparse files
// refuses and fills the gap, which is still a correct image, and the
// write that follows reports any real failure.
void keep_gap_sparse(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return;
  if (offset <= static_cast<std::uint64_t>(size.QuadPart)) return;
  DWORD returned = 0;
  (void)DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

// The volume serial number and file index name a file, as st_dev and
// st_ino do on POSIX; the C runtime's st_ino is always 0 here.
std::optional<BY_HANDLE_FILE_INFORMATION> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info;
}

bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Windows' own reading of a name as a full path, as CreateFileW would
// read it: relative to the current folder (or to a drive's), "/" read as
// "\\", "." and ".." taken out, a device name such as NUL found.  Long
// paths are read in full.
std::optional<WideString> full_path(const WideString& name) {
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);  // with its NUL
  if (needed == 0) return std::nullopt;
  WideString full(needed, L'\0');
  const DWORD written = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::nullopt;
  full.resize(written);
  return full;
}

// The one place where an operand becomes the name given to CreateFileW;
// whatever else looks a file up by an operand takes the name from here.
// Every drive and UNC path gets the long form (\\?\), not only those past
// MAX_PATH: made from Windows' own full path, it names the same file, and
// long paths then open whether or not the system enables them.  A name
// that already carries a device prefix is Windows' to read as it is.
std::optional<WideString> path_for_create_file(const char* operand) {
  return name_to_open(operand, full_path);
}

}  // namespace

// A drive without a medium (a floppy drive, say) fails the open instead
// of asking the user to insert a disk.
void prepare_process() { (void)SetErrorMode(SEM_FAILCRITICALERRORS); }

// Opened only to read the attributes that identify the file, which
// neither blocks nor changes anything.
bool one_file(const char* first_path, const char* second_path) {
  const auto look_up = [](const char* path) {
    const std::optional<WideString> name = path_for_create_file(path);
    if (!name) return INVALID_HANDLE_VALUE;
    return CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  };
  const HANDLE first = look_up(first_path);
  if (first == INVALID_HANDLE_VALUE) return false;
  const HANDLE second = look_up(second_path);
  bool same = false;
  if (second != INVALID_HANDLE_VALUE) {
    const std::optional<BY_HANDLE_FILE_INFORMATION> a = identity_of(first);
    const std::optional<BY_HANDLE_FILE_INFORMATION> b = identity_of(second);
    same = a && b && same_identity(*a, *b);
    (void)CloseHandle(second);  // deliberately unchecked: nothing was written
  }
  (void)CloseHandle(first);  // likewise
  return same;
}

bool open_file(const char* path, OpenMode mode, File& file) {
  file.handle = INVALID_HANDLE_VALUE;
  const std::optional<WideString> name = path_for_create_file(path);
  if (!name) return false;
  const OpenParameters open = open_parameters(mode);
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE handle = CreateFileW(name->c_str(), open.access, share, nullptr, open.disposition,
                                    open.flags, nullptr);
  file.handle = handle;
  return handle != INVALID_HANDLE_VALUE;
}

ReadResult read_fully(File file, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    DWORD got = 0;
    if (!ReadFile(native(file), buffer.data() + done, chunk(buffer.size() - done), &got,
                  nullptr)) {
      // A pipe whose writer has closed it has ended, as on POSIX.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return {done, true};
    }
    if (got == 0) break;
    done += got;
  }
  return {done, false};
}

bool write_fully(File file, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!WriteFile(native(file), bytes.data() + done, chunk(bytes.size() - done), &put,
                   nullptr) ||
        put == 0) {
      return false;
    }
    done += put;
  }
  return true;
}

// Each WriteFile names its own absolute offset, so a short write goes on
// exactly where it stopped.  On a synchronous handle that moves the file
// pointer, so the pointer is read first and put back after.
bool write_at(File file, std::uint64_t offset, std::span<const std::byte> bytes) {
  constexpr auto max_offset = static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max());
  if (offset > max_offset || bytes.size() > max_offset - offset) return false;
  const HANDLE handle = native(file);
  const LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return false;
  keep_gap_sparse(handle, offset);
  bool written = true;
  std::size_t done = 0;
  while (written && done < bytes.size()) {
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFU);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD put = 0;
    written = WriteFile(handle, bytes.data() + done, chunk(bytes.size() - done), &put, &where) &&
              put > 0;
    done += put;
  }
  const bool restored = SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
  return written && restored;
}

bool one_file(File a, File b) {
  const std::optional<DWORD> first_type = file_type(native(a));
  const std::optional<DWORD> second_type = file_type(native(b));
  if (!first_type || !second_type) return true;
  if (*first_type != *second_type) return false;
  const std::optional<BY_HANDLE_FILE_INFORMATION> first = identity_of(native(a));
  const std::optional<BY_HANDLE_FILE_INFORMATION> second = identity_of(native(b));
  return !first || !second || same_identity(*first, *second);
}

// A folder, or a disk file whose attributes cannot be read (a volume,
// say), has no length to stop at: it is read until it ends or fails.
std::optional<std::uint64_t> length_of(File file) {
  const std::optional<DWORD> type = file_type(native(file));
  if (!type) return std::nullopt;
  if (*type != FILE_TYPE_DISK) return STREAM_LENGTH;
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = identity_of(native(file));
  if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return STREAM_LENGTH;
  return (std::uint64_t{info->nFileSizeHigh} << 32) | info->nFileSizeLow;
}

std::optional<bool> starts_with(const char* path, File file, std::span<const std::byte> bytes) {
  const std::optional<WideString> name = path_for_create_file(path);
  if (!name) return std::nullopt;
  File back;
  back.handle = CreateFileW(name->c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native(back) == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<bool> same =
      one_file(back, file) ? reads_as(back, bytes) : std::optional<bool>{};
  close_unwritten(back);
  return same;
}

bool truncate_if_regular(File file) {
  const HANDLE handle = native(file);
  const std::optional<DWORD> type = file_type(handle);
  if (!type) return false;
  if (*type != FILE_TYPE_DISK) return true;
  const LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// Windows reports a write that the cache could not complete ("delayed
// write failed") at a flush, never at CloseHandle, so a disk file is
// flushed first.  Pipes and devices are not: a flush waits for a pipe's
// reader.
bool close_output(File& file) {
  const HANDLE handle = native(file);
  file.handle = INVALID_HANDLE_VALUE;
  const std::optional<DWORD> type = file_type(handle);
  const bool flushed = type && (*type != FILE_TYPE_DISK || FlushFileBuffers(handle));
  const bool closed = CloseHandle(handle) != 0;
  return flushed && closed;
}

void close_unwritten(File& file) {
  // Deliberately unchecked: nothing was written through an input.
  (void)CloseHandle(native(file));
  file.handle = INVALID_HANDLE_VALUE;
}

// Written with WriteFile, not through the C runtime's text mode: the line
// ends in "\n" alone, byte for byte what the POSIX programs print.  A
// console shows it as a line all the same.
void write_error_line(std::string_view text) {
  // The message and its line end in one write.
  std::string line(text);
  line += '\n';
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < line.size()) {
    DWORD put = 0;
    // Deliberately not reported: with stderr broken there is nowhere to say
    // so, and the exit status still tells the failure.
    if (!WriteFile(error, line.data() + done, chunk(line.size() - done), &put, nullptr) ||
        put == 0) {
      return;
    }
    done += put;
  }
}

File standard_output() { return File{GetStdHandle(STD_OUTPUT_HANDLE)}; }

File standard_error() { return File{GetStdHandle(STD_ERROR_HANDLE)}; }

bool regular_file_size(File file, std::uint64_t& size) {
  const HANDLE handle = native(file);
  if (file_type(handle) != std::optional<DWORD>{FILE_TYPE_DISK}) return false;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle, &length)) return false;
  size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

}  // namespace savtools
