#pragma once

// The port through which the import commands read design files. A host may
// install its own (one that answers from memory, say); the default reads the
// file system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/diagnostic.hpp"

namespace orvel::application {

// The largest design file an import reads: 8 MiB.
inline constexpr std::uintmax_t design_source_byte_limit = 8'388'608;

class DesignSourcePort {
 public:
  virtual ~DesignSourcePort() = default;
  // The whole file, or why it could not be read.
  virtual base::Expected<std::vector<std::uint8_t>> read(const std::filesystem::path& path) const = 0;
};

namespace detail {

// The default port: reads the file system, refusing a file above the limit
// before anything is allocated or read.
class FilesystemDesignSource final : public DesignSourcePort {
 public:
  base::Expected<std::vector<std::uint8_t>> read(const std::filesystem::path& path) const override;
};

std::shared_ptr<const DesignSourcePort> make_filesystem_design_source();

}  // namespace detail
}  // namespace orvel::application
