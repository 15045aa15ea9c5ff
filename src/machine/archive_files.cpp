// Machine archive files: their names, loading, the durable save and the
// import history comparison.

#include "machine/detail/machine_archive.hpp"
#include "machine/detail/archive_codec.hpp"
#include "machine/detail/history.hpp"

namespace orvel::machine {

using namespace archive_detail;

// Reads the bytes and leaves all judgement of their content to decode. The file name is not
// checked here, which lets save_atomic use this on a temporary file with another name.
base::Expected<ArchiveLoadResult> load(const std::filesystem::path& path,
                                       const archive::Limits& limits,
                                       const DocumentLimits& document_limits) {
  auto bytes = archive::read_file(path, limits, archive_context(),
                                  base::Code("machine_archive_file_open_failed"));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return decode(*bytes, limits, document_limits);
}

base::Expected<archive::SaveReport> save_atomic(const std::filesystem::path& path,
                                                const SavedMachineArchive& archive,
                                                const archive::SaveOptions& options,
                                                const DocumentLimits& document_limits) {
  const std::string name = path.filename().string();
  // Only the last path component is compared, and a mismatch ends the save before anything is
  // encoded or written.
  if (name != archive_filename(archive.machine.machine_id)) {
    return refuse<archive::SaveReport>("machine_archive_filename_mismatch", name);
  }
  auto bytes = encode(archive, options.limits, document_limits);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  archive::AtomicWriteOptions write;
  write.fault_hook = options.fault_hook;
  write.keep_last_good = options.keep_last_good;
  write.context = archive_context();
  const base::MachineId expected = archive.machine.machine_id;
  // Requires the temporary file to load under the same limits and to carry the expected machine
  // id. The two reference captures hold because write, which owns this lambda, is local to the
  // call.
  write.validator = [&options, &document_limits, expected](const std::filesystem::path& temporary) {
    auto loaded = load(temporary, options.limits, document_limits);
    if (!loaded) return base::Expected<void>(std::unexpected(std::move(loaded.error())));
    if (loaded->archive.machine.machine_id != expected) return refuse("machine_identity_mismatch");
    return base::Expected<void>();
  };
  auto written = archive::write_atomic(path, *bytes, write);
  return archive::save_outcome(path, *bytes, std::move(written), options.limits, write.context);
}

// Returns 0 when the histories agree and 1 when they differ. The modelled histories are compared
// first; the preserved JSON then shows differences in members the model does not hold.
int compare_import_history(const SavedMachineArchive& stored, const SavedMachineArchive& incoming) {
  if (compare_import_history(stored.machine, incoming.machine) != ImportHistoryComparison::same) {
    return 1;
  }
  // Parsing runs with exceptions off, so bad text gives a discarded value and counts as different.
  // Parsed values are compared, so whitespace does not matter but array order does, and a missing
  // array equals an empty one.
  const auto same_array = [](const std::string& a, const std::string& b, const char* key) {
    const Json left = Json::parse(a, nullptr, false);
    const Json right = Json::parse(b, nullptr, false);
    if (left.is_discarded() || right.is_discarded() || !left.is_object() || !right.is_object()) {
      return false;
    }
    return left.value(key, Json::array()) == right.value(key, Json::array());
  };
  const ArchivePreservation& a = stored.preservation;
  const ArchivePreservation& b = incoming.preservation;
  if (!a.revisions_json.empty() && !b.revisions_json.empty() &&
      !same_array(a.revisions_json, b.revisions_json, "revisions")) {
    return 1;
  }
  // If either side kept no event text there is nothing to compare, and the result rests on the
  // checks above.
  if (a.events_json.empty() || b.events_json.empty()) return 0;
  return same_array(a.events_json, b.events_json, "events") ? 0 : 1;
}

}  // namespace orvel::machine
