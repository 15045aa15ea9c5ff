// The library's folder scan: walk, import, reconstruct, measure.

#include "shell/semantics/studios/library_folder_scan.hpp"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "application/design_facts.hpp"
#include "application/design_source.hpp"
#include "import/design_import.hpp"

namespace orvel::shell {

namespace fs = std::filesystem;

namespace {

// The largest 64-bit value has 20 digits, so 24 characters are enough. `to_chars` writes no
// terminator, which is why the string is built from the end pointer.
std::string decimal(std::uint64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

bool design_extension(const fs::path& file) {
  std::string extension = file.extension().string();
  // Lowers ASCII letters only, so the result does not depend on the locale: ".GCS" and ".Gcs" both
  // become ".gcs".
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".asc" || extension == ".gcs";
}

// The whole file, or nothing when it cannot be read, is empty or is above
// the design-source limit. The size is checked before anything is read and
// again while reading, in case the file grew in between.
std::optional<std::vector<std::uint8_t>> read_design_file(const fs::directory_entry& entry) {
  std::error_code ec;
  const std::uintmax_t size = entry.file_size(ec);
  if (ec || size == 0 || size > application::design_source_byte_limit) return std::nullopt;
  std::ifstream in(entry.path(), std::ios::binary);
  if (!in) return std::nullopt;
  // The extra byte exposes growth at the limit: a file reported at exactly the limit that has
  // since grown reads as limit + 1 bytes and is refused below.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Reading an unchanged file comes up one byte short and sets the stream's fail state, so the
  // byte count decides here, not the stream.
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == 0 || got > application::design_source_byte_limit) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

authoring::LibraryEntry local_entry(const fs::path& file, domain::Design design) {
  authoring::LibraryEntry entry;
  // The full path keeps the ids of equally named files in different sub-folders apart.
  entry.id = "local-" + file.string();
  entry.name = design.name.empty() ? file.stem().string() : design.name;
  entry.shape = "Local";
  entry.licence = "Local Folder";
  entry.description = file.filename().string();
  entry.gear = design.gear.count;
  entry.facet_count = 0;
  entry.length_to_width = 1.0;
  const application::WorkingRi working = application::working_material(design);
  entry.refractive_index = working.material ? working.material->refractive_index : 1.54;
  entry.source_path = file.string();

  // Has to come before the move below, which takes the contents out of `design`.
  authoring::add_stone_figures(entry, design);
  entry.design = std::move(design);
  return entry;
}

// One entry the walk met: imported and appended when it is a design file.
void consider(const fs::directory_entry& entry, FolderScanResult& result) {
  // With an error code, an entry whose status cannot be read is skipped instead of throwing out of
  // the scan.
  std::error_code status_error;
  if (!entry.is_regular_file(status_error) || status_error) return;
  if (!design_extension(entry.path())) return;
  std::optional<std::vector<std::uint8_t>> bytes = read_design_file(entry);
  if (!bytes) return;

  importing::DesignImportRequest request;
  request.bytes = *bytes;
  request.file_name = entry.path().filename().string();
  // Numbered by the entries accepted so far: the first design gets "local-0", and a file that
  // fails to import leaves its number to the next one. Keys are therefore unique within one scan,
  // but a later scan starts again at 0.
  request.design_key = "local-" + decimal(result.entries.size());
  request.design_name = entry.path().stem().string();
  importing::DesignImportOutcome outcome = importing::import_design(request);
  // Status 2 rejects the file even if the outcome carries a design.
  if (!outcome.design || outcome.status == 2) return;
  result.entries.push_back(local_entry(entry.path(), std::move(*outcome.design)));
}

}  // namespace

// A path that is not a directory gives an empty result still marked complete, so its status line
// is the plain "No valid" text without the suffix about an unfinished folder.
FolderScanResult scan_library_folder(const fs::path& path, std::string folder) {
  FolderScanResult result;
  result.folder = std::move(folder);
  std::error_code ec;
  if (!fs::is_directory(path, ec) || ec) return result;

  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    result.complete = false;
    return result;
  }
  std::size_t visited = 0;
  while (it != fs::recursive_directory_iterator() &&
         result.entries.size() < library_scan_design_limit) {
    // Tested before the visit is counted, while another entry is known to exist: a folder of
    // exactly 20,000 entries ends as complete, and one of 20,001 does not.
    if (visited == library_scan_visit_limit) {
      result.complete = false;
      break;
    }
    ++visited;
    consider(*it, result);
    // An error of the walk itself ends it with what was found.
    it.increment(ec);
    // A failed increment turns the iterator into the end iterator, so without this check the loop
    // would stop as though the whole folder had been read.
    if (ec) {
      result.complete = false;
      break;
    }
  }
  return result;
}

LibraryScanStatus library_scan_status(const FolderScanResult& result) {
  LibraryScanStatus status;
  if (result.entries.empty()) {
    status.is_error = true;
    status.text = "No valid .asc/.gcs files found in " + result.folder;
  } else {
    status.text = "Indexed " + decimal(result.entries.size()) + " local design(s) from " + result.folder;
  }
  // Added to either text, so a scan cut short after finding designs still reports their number.
  if (!result.complete) status.text += " (the folder was not read to the end)";
  return status;
}

}  // namespace orvel::shell
