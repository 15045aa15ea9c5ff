// Reading a design file from the file system for an import.
#include "application/design_source.hpp"

#include <fstream>
#include <system_error>

#include "application/detail/diagnostics.hpp"

namespace orvel::application::detail {

base::Expected<std::vector<std::uint8_t>> FilesystemDesignSource::read(
    const std::filesystem::path& path) const {
  using Bytes = std::vector<std::uint8_t>;
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(path, size_error);
  if (size_error) return base::failure<Bytes>(error("design_source_unreadable", path_utf8(path)));
  // The limit is checked on the size the file system reports, so an
  // oversized file is never opened, let alone read into memory.
  if (size > design_source_byte_limit) {
    return base::failure<Bytes>(error("design_source_byte_limit_exceeded", path_utf8(path)));
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::failure<Bytes>(error("design_source_unreadable", path_utf8(path)));
  Bytes bytes(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const bool short_read = static_cast<std::uintmax_t>(file.gcount()) != size;
  // A file that grew since its size was read would be cut short: refuse it
  // rather than import part of it.
  const bool longer = !short_read && file.peek() != std::char_traits<char>::eof();
  if (short_read || longer) {
    return base::failure<Bytes>(error("design_source_read_failed", path_utf8(path)));
  }
  return bytes;
}

std::shared_ptr<const DesignSourcePort> make_filesystem_design_source() {
  return std::make_shared<const FilesystemDesignSource>();
}

}  // namespace orvel::application::detail
