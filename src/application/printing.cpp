// Printing: the cutting report written as a new PDF and handed to the
// operating system through the host's opener, which also opens folders. The
// program never starts a process itself; the port does, and it is called
// with no lock held because opening may take a while.
#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "report/report.hpp"

namespace orvel::application {
namespace {

namespace fs = std::filesystem;

// Highest number tried for an automatically named printout. The search in print starts at 1 and
// gives up after this one, so a folder full of old printouts cannot keep it looping without end.
constexpr std::uint64_t print_name_attempts = 100000;

// The longest 64-bit value has 20 digits, so the conversion always fits in the 24 bytes. to_chars
// writes no terminating zero, so the string ends at the returned pointer.
std::string decimal(std::uint64_t value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

// Compares against ASCII ranges directly, so the result does not depend on the locale. Bytes above
// 127 fail every test.
bool name_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// The design's key made safe as a file name, with the product's prefix,
// then "-", the revision and "-"; the caller appends the number and ".pdf".
std::string print_name_stem(const std::string& key, std::uint64_t revision) {
  std::string name;
  name.reserve(key.size() + 32);
  // Replaces byte by byte, so a character that takes two bytes in UTF-8 becomes two dashes. The
  // key "Oval 8" at revision 12 gives a stem that ends in "Oval-8-12-".
  for (const char c : key) name += name_byte(static_cast<unsigned char>(c)) ? c : '-';
  // Tested after the replacement, so a key that already begins with either prefix does not get a
  // second one.
  if (!name.starts_with("korvand-") && !name.starts_with("orvel-")) name = "korvand-" + name;
  return name + "-" + decimal(revision) + "-";
}

// A folder's diagnostic as the workstation words it: about opening a
// folder, and never naming the folder.
base::Diagnostic folder_adjusted(base::Diagnostic diagnostic) {
  diagnostic.subject = "notice.openFolder";
  std::erase_if(diagnostic.parameters,
                [](const base::DiagnosticParameter& parameter) { return parameter.name == "path"; });
  return diagnostic;
}

}  // namespace

// Asks the port whether it can open a PDF before any report is built, so a refusal leaves no file
// behind. Once the file is written it stays on disk even when opening it fails.
base::Expected<void> Application::Impl::print(ExportReport request) {
  std::unique_lock lock(document_mutex);
  if (open_external == nullptr) {
    return base::failure<void>(detail::error("os_handoff_unavailable", ""));
  }
  const report::OpenTarget pdf_target{report::OpenTarget::Kind::document, ".pdf"};
  if (std::optional<base::Diagnostic> refused = open_external->unavailable(pdf_target)) {
    return base::failure<void>(std::move(*refused));
  }
  // This copy keeps the port alive for the call made after the mutex is released.
  const std::shared_ptr<report::OpenExternalPort> port = open_external;

  // A printout is made from the Work as it stands: no revision is expected.
  auto subject = export_subject(lock, std::nullopt, true);
  if (!subject) return std::unexpected(std::move(subject.error()));
  auto report = build_typed_report(request, subject->plan);
  if (!report) return std::unexpected(std::move(report.error()));
  auto bytes = report::encode_pdf(*report);
  if (!bytes) return std::unexpected(std::move(bytes.error()));

  fs::path written;
  // A path chosen by the caller obeys the overwrite confirmation. Without one, the file gets a
  // numbered name and is only ever created new.
  if (!request.path.empty()) {
    if (auto stored = write_export_file(request.path, *bytes, request.overwrite_confirmed);
        !stored) {
      return stored;
    }
    written = request.path;
  } else {
    fs::path folder = print_directory;
    // With no print directory set, the system's temporary folder is used. The error_code form
    // reports a failure as a diagnostic instead of throwing.
    if (folder.empty()) {
      std::error_code temporary_error;
      folder = fs::temp_directory_path(temporary_error);
      if (temporary_error) {
        return base::failure<void>(detail::error("export_write_failed", detail::path_utf8(folder)));
      }
    }
    const std::string stem = print_name_stem(subject->design.stable_key, subject->revision);
    // Only a name that is already taken moves on to the next number; any other write error is
    // returned at once. If numbers 1 and 2 exist, the third pass writes the file ending in
    // "-3.pdf".
    for (std::uint64_t n = 1;; ++n) {
      const fs::path candidate = folder / (stem + decimal(n) + ".pdf");
      base::Expected<void> stored = write_new_file(candidate, *bytes);
      if (stored) {
        written = candidate;
        break;
      }
      const bool taken = stored.error().front().code == "export_overwrite_confirmation_required";
      if (!taken || n >= print_name_attempts) return stored;
    }
  }
  // Built before the unlock, but stored as the last export only once the file has been opened.
  ExportOutcome outcome =
      printout_outcome("print", written, *report, subject->design, subject->revision, {});
  lock.unlock();

  base::Expected<void> opened = port->open(written);
  if (!opened) {
    base::Diagnostics diagnostics = std::move(opened.error());
    // Guarantees a first entry, which the path is attached to below.
    if (diagnostics.empty()) diagnostics.push_back(detail::error("os_handoff_failed", ""));
    base::Diagnostic& first = diagnostics.front();
    const bool named = std::any_of(first.parameters.begin(), first.parameters.end(),
                                   [](const auto& parameter) { return parameter.name == "path"; });
    // The file exists by now, so the message must say where it is, unless the port has named a
    // path itself.
    if (!named) first.parameters.push_back({"path", detail::path_utf8(written)});
    return std::unexpected(std::move(diagnostics));
  }
  // last_export is shared state, so the lock is taken again to set it. Every earlier return leaves
  // the previous value in place.
  lock.lock();
  last_export = std::move(outcome);
  return {};
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::print_report(const ExportReport& request) {
  return dispatch(CommandRequest{"report.print", request});
}

bool Application::can_open_external() const {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->open_external != nullptr;
}

std::optional<base::Diagnostic> Application::open_external_unavailable(
    const report::OpenTarget& target) const {
  // Copies the port under the lock and questions it after the lock is released, so a slow answer
  // does not block the document.
  std::shared_ptr<report::OpenExternalPort> port;
  {
    std::lock_guard lock(impl_->document_mutex);
    port = impl_->open_external;
  }
  if (port == nullptr) return detail::error("os_handoff_unavailable", "report.print");
  return port->unavailable(target);
}

base::Expected<void> Application::open_folder(const fs::path& folder) const {
  std::shared_ptr<report::OpenExternalPort> port;
  {
    std::lock_guard lock(impl_->document_mutex);
    port = impl_->open_external;
  }
  if (port == nullptr) {
    return base::failure<void>(detail::error("os_handoff_unavailable", "notice.openFolder"));
  }
  // A folder has no extension, so the target carries an empty one.
  if (std::optional<base::Diagnostic> refused =
          port->unavailable(report::OpenTarget{report::OpenTarget::Kind::folder, ""})) {
    return base::failure<void>(folder_adjusted(std::move(*refused)));
  }
  base::Expected<void> opened = port->open(folder);
  if (opened) return {};
  base::Diagnostics diagnostics;
  for (base::Diagnostic& diagnostic : opened.error()) {
    diagnostics.push_back(folder_adjusted(std::move(diagnostic)));
  }
  // A failure that arrives without diagnostics still gives the caller one to show.
  if (diagnostics.empty()) {
    diagnostics.push_back(detail::error("os_handoff_failed", "notice.openFolder"));
  }
  return std::unexpected(std::move(diagnostics));
}

}  // namespace orvel::application
