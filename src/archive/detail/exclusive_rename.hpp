#pragma once

// The one platform seam of the durable file operations: a rename that
// refuses to replace an existing destination.

#include <filesystem>

namespace orvel::archive::detail {

// Renames `source` to `destination` unless something exists there. Returns
// 0 on success, otherwise the errno value (EEXIST when the destination
// exists). Uses the kernel's no-replace rename; where the filesystem does not
// offer one, falls back to `link_then_unlink`.
int rename_no_replace(const std::filesystem::path& source,
                      const std::filesystem::path& destination) noexcept;

// The fallback: a hard link, which cannot replace an existing name, then the
// removal of the source. When the source cannot be removed the new link is
// taken back, so a failure leaves things as they were.
int link_then_unlink(const std::filesystem::path& source,
                     const std::filesystem::path& destination) noexcept;

}  // namespace orvel::archive::detail
