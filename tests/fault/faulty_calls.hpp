// System calls that fail on request, linked into a test in place of the
// real ones, so that every I/O call of a conversion can be made to fail in
// turn, be interrupted, or move fewer bytes than asked.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace savtools::fault {

enum class SystemCall { open, stat, read, write, pwrite, fstat, ftruncate, fdatasync, close };
inline constexpr std::size_t CALL_KINDS = 9;
inline constexpr std::array<SystemCall, CALL_KINDS> ALL_CALLS = {
    SystemCall::open,      SystemCall::stat,      SystemCall::read,
    SystemCall::write,     SystemCall::pwrite,    SystemCall::fstat,
    SystemCall::ftruncate, SystemCall::fdatasync, SystemCall::close};

std::string_view name_of(SystemCall call);

struct Plan {
  std::optional<SystemCall> failing;  // the kind of call to fail, if any
  int nth = 0;                  // which call of that kind fails (from 1)
  bool from_then_on = false;    // every later call of that kind fails too
  int error = 0;                // the errno it fails with; 0 for ENOSPC or EIO
  bool interrupt_first = false; // every call that can be is interrupted (EINTR) once first
  std::size_t max_transfer = 0; // when set, a transfer moves at most this many bytes
  bool disguise_files = false;  // every status query tells another inode, as a layer
                                // that hides that two names are one file
};

// Sets the plan and starts counting calls afresh.
void set_plan(const Plan& plan);
bool plan_reached();  // the planned failure happened at least once

}  // namespace savtools::fault
