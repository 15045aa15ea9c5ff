// Opening a Work from a project file and saving it back, with the archive
// size gauge of every file read or written.
#include <cctype>
#include <string>
#include <system_error>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "project/save.hpp"

namespace orvel::application {
namespace detail {

// Sets the archive-size gauge from the file's size; nothing when the size
// cannot be read.
void record_archive_bytes(const instrumentation::Context& context,
                          const std::filesystem::path& path) {
  // The error_code overload keeps a missing or unreadable file from throwing; the gauge then holds
  // its earlier value.
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(path, size_error);
  if (size_error) return;
  instrumentation::Gauge(context, metric_named("resource.project.archive_bytes"))
      .set(static_cast<double>(size));
}

}  // namespace detail

namespace {

// A project file that does not load but is named like a GemCad or Gem Cut
// Studio design was most likely meant to be imported.
bool named_like_design_file(const std::filesystem::path& path) {
  // Lower-cases the extension first, so ".GCS" matches as well as ".gcs". The cast to unsigned
  // char is needed because tolower is undefined for negative values.
  std::string extension = detail::path_utf8(path.extension());
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension == ".asc" || extension == ".gcs";
}

}  // namespace

// Loads the project first and builds the Application only from a successful load, handing the
// load's warnings on to it.
base::Expected<Application> Application::open(
    const std::filesystem::path& path, const archive::Limits& limits,
    instrumentation::Context instrumentation, std::shared_ptr<const DesignSourcePort> design_source,
    std::shared_ptr<machine::MachineStore> machine_store,
    std::shared_ptr<base::IdGenerator> id_generator) {
  instrumentation::Span span(instrumentation, detail::scope_named("application.project.open"));
  base::Expected<project::LoadResult> loaded = project::load(path, limits);
  if (!loaded) {
    span.set_outcome(false);
    // Replaces the loader's errors with a single diagnostic that carries only the file name. The
    // name is looked at only after loading has failed, so a valid project with such an extension
    // still opens.
    if (named_like_design_file(path)) {
      return base::failure<Application>(
          detail::error("project_open_design_file", detail::path_utf8(path.filename())));
    }
    return std::unexpected(std::move(loaded.error()));
  }
  detail::record_archive_bytes(instrumentation, path);
  span.set_outcome(true);
  Application application(std::move(loaded->project), instrumentation, std::move(design_source),
                          std::move(loaded->warnings), std::move(machine_store),
                          std::move(id_generator));
  {
    // The new Application has not been returned yet, but its state is still changed under the
    // document mutex, as elsewhere.
    Impl& work = *application.impl_;
    std::lock_guard lock(work.document_mutex);
    work.opened_or_saved = true;
    // A Work with designs starts in its first one; an empty Work enters none, and front() is not
    // called on it.
    if (!work.project.designs.empty()) {
      work.enter_design(work.project.designs.front().id, std::nullopt);
    }
  }
  return application;
}

// Holds the document mutex for the whole write, so no edit made under that mutex can change the
// project halfway through the file.
base::Expected<void> Application::save(const std::filesystem::path& path,
                                       const project::SaveOptions& options) {
  instrumentation::Span span(impl_->instrumentation,
                             detail::scope_named("application.project.save"));
  std::lock_guard lock(impl_->document_mutex);
  base::Expected<project::SaveReport> saved = project::save_atomic(path, impl_->project, options);
  span.set_outcome(saved.has_value());
  if (!saved) return std::unexpected(std::move(saved.error()));
  detail::record_archive_bytes(impl_->instrumentation, path);
  // Set only after a successful write; a failed save returns above and leaves the flag as it was.
  impl_->opened_or_saved = true;
  return {};
}

// Follows the same steps as save but leaves opened_or_saved alone, so an autosave does not count
// as the user's own save.
base::Expected<void> Application::autosave(const std::filesystem::path& path,
                                           const project::SaveOptions& options) {
  instrumentation::Span span(impl_->instrumentation,
                             detail::scope_named("application.project.autosave"));
  std::lock_guard lock(impl_->document_mutex);
  base::Expected<project::SaveReport> saved = project::save_autosave(path, impl_->project, options);
  span.set_outcome(saved.has_value());
  if (!saved) return std::unexpected(std::move(saved.error()));
  // The size is read from the autosave's own path, because the file at the given path is not the
  // one just written.
  detail::record_archive_bytes(impl_->instrumentation, project::autosave_path(path));
  return {};
}

}  // namespace orvel::application
