#pragma once

// Races and failures of the system calls the archive makes, staged on cue:
// the test executable defines `read`, `write` and `unlink` itself, forwarding every
// call to the C library unless a test has armed a fault for the next one.
// No test in this executable runs two threads, so the cue is a plain global.

#include <filesystem>
#include <cstddef>
#include <functional>
#include <string>

namespace orvel::archive::fault {

// `action` runs once, just before the next `read` of any file.
void before_next_read(std::function<void()> action);

// The next `write` to a file whose name starts with `name_prefix` stores only
// its first `kept` bytes yet reports the whole count written: a file system
// that loses the end of a write without saying so.
void keep_only_start_of_next_write(std::string name_prefix, std::size_t kept);

// The next `unlink` of exactly `path` fails with `error`, removing nothing.
void fail_next_unlink(const std::filesystem::path& path, int error);

// Disarms whatever was armed and not yet used.
void clear();

}  // namespace orvel::archive::fault
