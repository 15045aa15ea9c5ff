// A design's stone written as a mesh file (Wavefront OBJ or binary STL) for
// other tools. The mesh is made from a copy of the design, outside every
// lock; the file replaces what is there without asking, but only once it is
// whole, so a failed write leaves the old file as it was.
#include <string>
#include <system_error>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {
namespace {

namespace fs = std::filesystem;

std::optional<domain::Design> copy_of(const Application::Impl& work, const base::DesignId& id) {
  std::lock_guard lock(work.document_mutex);
  if (const domain::Design* design = work.design_of(id)) return *design;
  return std::nullopt;
}

base::Expected<void> write_mesh(const Application::Impl& work, const fs::path& file,
                                std::span<const std::uint8_t> bytes) {
  if (file.has_parent_path()) {
    // A folder that cannot be made shows as the write's own failure.
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
  }
  return work.write_export_files({Application::Impl::ExportFile{file, bytes}});
}

base::Diagnostic design_missing(const base::DesignId& id) {
  return detail::error("design_not_found", id.to_string());
}

}  // namespace

base::Expected<report::MeshExportStats> Application::export_obj_file(
    const base::DesignId& design, const fs::path& file, const report::MeshExportOptions& options) {
  const std::optional<domain::Design> copy = copy_of(*impl_, design);
  if (!copy) return base::failure<report::MeshExportStats>(design_missing(design));
  auto mesh = report::export_obj(*copy, options);
  if (!mesh) return std::unexpected(std::move(mesh.error()));
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(mesh->text.data()), mesh->text.size());
  if (auto written = write_mesh(*impl_, file, bytes); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return mesh->stats;
}

base::Expected<report::MeshExportStats> Application::export_stl_file(
    const base::DesignId& design, const fs::path& file, const report::MeshExportOptions& options) {
  const std::optional<domain::Design> copy = copy_of(*impl_, design);
  if (!copy) return base::failure<report::MeshExportStats>(design_missing(design));
  auto mesh = report::export_stl_binary(*copy, options);
  if (!mesh) return std::unexpected(std::move(mesh.error()));
  if (auto written = write_mesh(*impl_, file, mesh->bytes); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return mesh->stats;
}

}  // namespace orvel::application
