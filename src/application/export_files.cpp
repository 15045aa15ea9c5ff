// The pieces every report export and printout shares: the typed report of
// the current plan, the question before a file is replaced or removed, the
// durable writers and the outcome record.
//
// A user's file is never left half written: each file goes to a temporary
// beside it (created exclusively, never through a link), is flushed and read
// back, and only once every file of the export is staged are they renamed
// into place. A failure before the renames removes the temporaries and
// leaves every old file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <string>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "domain/readers.hpp"
#include "report/report.hpp"
#include "report/report.hpp"

namespace orvel::application {
namespace {

namespace fs = std::filesystem;

std::string decimal(std::uint64_t value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

// Nothing is at the path: no such name, or a file where a folder should be.
bool nothing_there(int query_error) noexcept {
  return query_error == ENOENT || query_error == ENOTDIR;
}

// A name part no other write of this process uses; the exclusive create
// refuses a clash with anyone else's file.
std::string unique_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  return decimal(static_cast<std::uint64_t>(ticks)) + "-" +
         decimal(counter.fetch_add(1, std::memory_order_relaxed));
}

fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

base::Expected<void> consult(
    const std::function<std::optional<base::Diagnostic>(archive::SaveStage)>& hook,
    archive::SaveStage stage) {
  if (!hook) return {};
  if (std::optional<base::Diagnostic> injected = hook(stage)) {
    return base::failure<void>(std::move(*injected));
  }
  return {};
}

base::Expected<void> write_failed(const fs::path& path) {
  return base::failure<void>(detail::error("export_write_failed", detail::path_utf8(path)));
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The file holds exactly these bytes, read without following a link.
bool reads_back(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::size_t at = 0;
  bool same = true;
  while (same) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      same = false;
      break;
    }
    if (n == 0) break;
    const auto count = static_cast<std::size_t>(n);
    same = at + count <= bytes.size() &&
           std::equal(buffer.begin(), buffer.begin() + n, bytes.begin() + static_cast<long>(at));
    at += count;
  }
  ::close(fd);
  return same && at == bytes.size();
}

// Temporaries of one export, removed when it ends unless renamed into place.
class Staging {
 public:
  Staging() = default;
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging() {
    for (const fs::path& temporary : created_) ::unlink(temporary.c_str());
  }
  void created(fs::path temporary) { created_.push_back(std::move(temporary)); }
  void placed(const fs::path& temporary) { std::erase(created_, temporary); }

 private:
  std::vector<fs::path> created_;
};

// "a", "a and b", "a, b and c".
std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

base::Expected<report::TypedReport> Application::Impl::build_typed_report(
    const ExportReport& request, const plan::CutPlan& plan) const {
  report::BuildRequest build;
  build.plan = &plan;
  if (project.machine_profiles.active) build.pin = &*project.machine_profiles.active;
  build.page_size = request.page_size;
  build.locale = request.locale;
  build.document_id = request.document_id.empty() ? std::string("korvand-report")
                                                  : request.document_id;
  build.date = request.generated_at;
  build.display_angle = request.display_angle;
  build.display_length = request.display_length;
  return report::build_report(build);
}

base::Expected<void> Application::Impl::ask_unconfirmed(const ExportReport& request,
                                                        const std::vector<fs::path>& replaced,
                                                        const std::vector<fs::path>& removed,
                                                        std::uint64_t revision) const {
  std::vector<std::string> names;
  std::vector<base::DiagnosticParameter> parameters;
  const auto confirmed = [&](const fs::path& path) {
    if (request.overwrite_confirmed) return true;
    const fs::path normal = path.lexically_normal();
    for (const fs::path& given : request.confirmed_paths) {
      if (given.lexically_normal() == normal) return true;
    }
    return false;
  };
  const auto look = [&](const std::vector<fs::path>& paths, const char* word) {
    for (const fs::path& path : paths) {
      // A link counts as the file it is: it is what gets replaced.
      struct stat status {};
      if (::lstat(path.c_str(), &status) != 0) continue;
      if (confirmed(path)) continue;
      names.push_back(detail::path_utf8(path.filename()));
      parameters.push_back({word, detail::path_utf8(path)});
    }
  };
  look(replaced, "replaces");
  look(removed, "removes");
  if (names.empty()) return {};
  base::Diagnostic asked =
      detail::error("export_overwrite_confirmation_required", joined_names(names));
  asked.parameters = std::move(parameters);
  asked.parameters.push_back({"revision", decimal(revision)});
  return base::failure<void>(std::move(asked));
}

base::Expected<void> Application::Impl::write_export_files(
    const std::vector<ExportFile>& files) const {
  using archive::SaveStage;
  Staging staging;
  std::vector<fs::path> temporaries;
  for (const ExportFile& file : files) {
    if (auto go_on = consult(export_fault_hook, SaveStage::start); !go_on) return go_on;
    fs::path temporary(archive::write_temporary_prefix(file.path).native() + unique_suffix());
    if (auto go_on = consult(export_fault_hook, SaveStage::temporary_named); !go_on) return go_on;

    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return write_failed(file.path);
    staging.created(temporary);
    const bool written = write_all(fd, file.bytes);
    const bool synced = written && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !synced || !closed) return write_failed(file.path);
    if (auto go_on = consult(export_fault_hook, SaveStage::temporary_written); !go_on) {
      return go_on;
    }
    if (!reads_back(temporary, file.bytes)) return write_failed(file.path);
    if (auto go_on = consult(export_fault_hook, SaveStage::validated); !go_on) return go_on;
    temporaries.push_back(std::move(temporary));
  }
  if (auto go_on = consult(export_fault_hook, SaveStage::before_replace); !go_on) return go_on;

  // rename() replaces a link at the destination with the file itself.
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
      return write_failed(files[i].path);
    }
    staging.placed(temporaries[i]);
    const fs::path folder = folder_of(files[i].path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  // The files are in place; a folder that cannot be flushed only leaves a
  // power cut able to bring the old ones back, which is no reason to call a
  // written export failed.
  for (const fs::path& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
  return {};
}

base::Expected<void> Application::Impl::write_export_file(const fs::path& path,
                                                          std::span<const std::uint8_t> bytes,
                                                          bool overwrite_allowed) const {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (!overwrite_allowed) {
      return base::failure<void>(detail::error("export_overwrite_confirmation_required",
                                               detail::path_utf8(path.filename())));
    }
  } else if (!nothing_there(errno)) {
    return base::failure<void>(
        detail::error("export_destination_unreadable", detail::path_utf8(path)));
  }
  return write_export_files({ExportFile{path, bytes}});
}

base::Expected<void> Application::Impl::write_new_file(const fs::path& path,
                                                       std::span<const std::uint8_t> bytes) const {
  // Owner-only and never through a link: a printout may land in the shared
  // temporary folder, where anyone could have planted a name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int open_error = errno;
    struct stat status {};
    if (open_error == EEXIST || ::lstat(path.c_str(), &status) == 0) {
      return base::failure<void>(detail::error("export_overwrite_confirmation_required",
                                               detail::path_utf8(path.filename())));
    }
    return write_failed(path);
  }
  const bool written = write_all(fd, bytes);
  const bool synced = written && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !synced || !closed) {
    ::unlink(path.c_str());
    return write_failed(path);
  }
  return {};
}

ExportOutcome Application::Impl::printout_outcome(std::string format, fs::path path,
                                                  const report::TypedReport& report,
                                                  const domain::Design& design,
                                                  std::uint64_t revision,
                                                  std::vector<fs::path> written) const {
  ExportOutcome outcome;
  if (written.empty()) written.push_back(path);
  outcome.format = std::move(format);
  outcome.path = std::move(path);
  outcome.written = std::move(written);
  outcome.revision = revision;
  outcome.design_title = domain::design_title(design);
  outcome.design_id = design.id;
  outcome.page_count =
      report::lay_out(report, report::page_geometry(report.page_size)).size();
  return outcome;
}

}  // namespace orvel::application
