#pragma once

// Zip containers of project files and machine archives. A container held in
// memory is read into a map of member names to bytes, refusing anything that
// could escape a folder, hide a link or an executable, or blow up in size; a
// map is written back with fixed member metadata so that the same map always
// gives the same bytes; and a whole file is read from disk without following
// a link and with a check that it did not change meanwhile.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"

namespace orvel::archive {

using Bytes = std::vector<std::uint8_t>;

// Member name to bytes, ordered bytewise by name: the order of the entries in
// a written container.
using Members = std::map<std::string, Bytes>;

// The bounds under which a container is read or written. The defaults are
// the values every caller uses.
struct Limits {
  std::uint64_t max_entries = 128;
  std::uint64_t max_member_bytes = 16ull * 1024 * 1024;  // uncompressed, one member
  std::uint64_t max_total_bytes = 64ull * 1024 * 1024;   // the container or file, and all members
  double max_compression_ratio = 100.0;                  // uncompressed over compressed, one member
  std::uint64_t max_json_depth = 64;                     // handed to the members' JSON parser
};

// How the caller wants its findings labelled.
struct DiagnosticContext {
  std::string component;          // prefix of every message_key
  std::string component_version;  // copied into every diagnostic
};

// The module's one diagnostic: severity error, the context's labels.
base::Diagnostic error(const DiagnosticContext& context, base::Code code, std::string_view subject);

// The members of the container `bytes`, read in place. Every limit is applied
// before the work it bounds: no member is inflated before its declared size
// and compression ratio have passed.
base::Expected<Members> read(std::span<const std::uint8_t> bytes, const Limits& limits,
                             const DiagnosticContext& context);

// The whole container of `members`, entries in name order, each with the same
// fixed modification time, deflated at one fixed level; an empty member, or
// one that would deflate past the ratio limit, is stored. Every name and size
// is checked before anything is built.
base::Expected<Bytes> write(const Members& members, const Limits& limits,
                            const DiagnosticContext& context);

// The whole content of the regular file at `path`, read without following a
// link as its last component. A failure to open raises `open_failure_code`,
// or "archive_file_open_failed" when none is given. Findings name the file by
// its file name only, never the folders above it.
base::Expected<Bytes> read_file(const std::filesystem::path& path, const Limits& limits,
                                const DiagnosticContext& context,
                                std::optional<base::Code> open_failure_code = std::nullopt);

}  // namespace orvel::archive
