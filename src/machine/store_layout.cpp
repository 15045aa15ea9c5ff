// The machine store's layout: paths, file checks, presence, discovery,
// folders and writer locks.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

#include "machine/detail/store_files.hpp"
#include "machine/store.hpp"

namespace orvel::machine {

namespace fs = std::filesystem;

namespace store_detail {

base::Diagnostic error(base::Code code, std::string subject) {
  return base::raised("machine", schema_component_version, code, subject);
}

archive::DiagnosticContext context() { return {"machine", std::string(schema_component_version)}; }

const archive::Limits& limits() {
  static const archive::Limits store_limits{};
  return store_limits;
}

const DocumentLimits& document_limits() {
  static const DocumentLimits store_document_limits{};
  return store_document_limits;
}

archive::SaveOptions save_options() {
  archive::SaveOptions options;
  options.limits = limits();
  options.keep_last_good = true;
  return options;
}

// Loads the whole archive and then compares its id, because a file found under one machine's name
// may hold another machine's data. presence() uses the result to tell a good archive from a
// damaged one, and the recovery writer uses it as the check on the file it writes.
base::Expected<void> validate_machine_file(const fs::path& path, base::MachineId id) {
  auto loaded = load(path, limits(), document_limits());
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (loaded->archive.machine.machine_id != id) return refuse("machine_identity_mismatch");
  return {};
}

// Accepts a trash file as a reservation when it is a JSON object with the tombstone schema, this
// machine's id and a prior archive hash of the right form. It reads the same trash path as
// validate_machine_file, so presence() tries both to learn which kind of file lies there.
base::Expected<void> validate_reservation(const fs::path& path, base::MachineId id) {
  auto bytes = archive::read_file(path, limits(), context(),
                                  base::Code("machine_tombstone_file_open_failed"));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const document::DiagnosticContext json{"machine", std::string(schema_component_version),
                                         "non_finite_machine_value"};
  auto parsed = document::parse_json(document::as_string(*bytes), limits().max_json_depth,
                                     "machine_tombstone", json);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // A member of another JSON type than a string reads as no text at all.
  const auto text = [&](const char* key) -> std::string {
    const auto found = parsed->find(key);
    if (found == parsed->end() || !found->is_string()) return {};
    return found->get<std::string>();
  };
  if (!parsed->is_object() || text("schema") != tombstone_schema) {
    return refuse("invalid_machine_tombstone_reservation");
  }
  const auto reserved = base::MachineId::parse(text("machine_id"));
  // The all-zero id is refused by itself, so it fails even when the caller asks about id zero and
  // the comparison would match.
  if (!reserved || (reserved->high == 0 && reserved->low == 0) || *reserved != id) {
    return refuse("machine_tombstone_identity_mismatch");
  }
  const std::string hash = text("prior_archive_hash");
  // The 71 characters are the 7 of "sha256:" and the 64 hex digits of a SHA-256 digest.
  if (hash.size() != 71 || !hash.starts_with("sha256:")) {
    return refuse("invalid_machine_tombstone_hash");
  }
  return {};
}

// Folders that already exist are accepted, so each locked operation can call this first. It stops
// at the first folder that fails and leaves those made before it in place.
base::Expected<void> ensure_store_directories(const fs::path& root) {
  for (const fs::path& folder :
       {root, root / trash_folder, root / locks_folder, root / recovery_folder}) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return refuse("machine_store_directory_failed");
  }
  return {};
}

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept {
  // Without this test a self-assignment would release the very lock it is meant to keep.
  if (this != &other) {
    this->~WriterLock();
    // Leaving -1 behind gives the descriptor a single owner; otherwise the destructor of the
    // source would unlock and close it under the new holder.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WriterLock::~WriterLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

// The lock is held for as long as the returned WriterLock lives. flock belongs to the open file
// description, so a second call for the same machine contends even within one process. The lock
// file stays on disk after release: removing it would let a later writer lock a new file while
// another still holds the old one.
base::Expected<WriterLock> acquire_lock(const fs::path& lock_path) {
  std::error_code ec;
  fs::create_directories(lock_path.parent_path(), ec);
  if (ec) return refuse<WriterLock>("writer_lock_directory_failed");
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and holding the
  // lock on, and O_NOFOLLOW makes the open fail when the lock name is a symbolic link.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return refuse<WriterLock>("writer_lock_open_failed");
  // LOCK_NB makes a held lock fail at once instead of waiting, so a caller gets
  // writer_lock_contended and must decide itself whether to try again.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return refuse<WriterLock>("writer_lock_contended");
  }
  return WriterLock(fd);
}

// Runs after the archive has been written, when a leftover recovery file no longer makes the write
// a failure. The errors are therefore lowered to warnings and handed back with the successful
// result.
std::vector<base::Diagnostic> drop_recovery_file(const fs::path& recovery_path) {
  auto removed = archive::remove_file_durable(recovery_path, context());
  if (removed) return {};
  std::vector<base::Diagnostic> warnings = std::move(removed.error());
  for (base::Diagnostic& warning : warnings) warning.severity = base::Severity::warning;
  return warnings;
}

// These codes can come from a file being replaced while it is read, so looking again may help.
// Other codes count as a lasting verdict on the file's content.
bool is_retry_code(const base::Diagnostic& d) {
  return d.code == "machine_archive_file_open_failed" ||
         d.code == "archive_file_changed_during_read" ||
         d.code == "machine_tombstone_file_open_failed";
}

}  // namespace store_detail

namespace {

using namespace store_detail;

constexpr int presence_attempts = 32;
// An open failure seen this many times in a row, with the store otherwise
// unchanged, is a file that can never be opened (a link, a special file),
// not one that is being replaced: it is reported rather than retried.
constexpr int stable_failure_repeats = 8;

struct Probe {
  bool active = false;
  bool trash = false;
  friend bool operator==(const Probe&, const Probe&) = default;
};

// The two paths are looked at one after the other, not in one step, so a file moved between them
// can be missed or seen twice. presence() probes a second time for that reason.
base::Expected<Probe> probe(const fs::path& active, const fs::path& trash) {
  const auto holds = [](const fs::path& path) -> base::Expected<bool> {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // This test comes before the one on ec because a missing path may set ec too, and absence is
    // an answer here, not an error. status() follows links, so a link to nothing counts as
    // missing.
    if (status.type() == fs::file_type::not_found) return false;
    if (ec) return refuse<bool>("machine_store_discovery_failed");
    return status.type() != fs::file_type::none;
  };
  auto a = holds(active);
  if (!a) return std::unexpected(std::move(a.error()));
  auto t = holds(trash);
  if (!t) return std::unexpected(std::move(t.error()));
  return Probe{*a, *t};
}

bool is_open_failure(const base::Diagnostic& d) {
  return d.code == "machine_archive_file_open_failed" ||
         d.code == "machine_tombstone_file_open_failed";
}

// What a failed attempt saw: the probe and the codes of its failed checks.
struct Sighting {
  Probe probe;
  std::vector<std::string> codes;
  // True when the sighting has at least one retry code and each of its retry codes is an open
  // failure. Codes that call for no retry do not affect it.
  bool only_open_failures = false;
  // The flag is left out because it follows from the codes: equal codes give equal flags.
  friend bool operator==(const Sighting& a, const Sighting& b) {
    return a.probe == b.probe && a.codes == b.codes;
  }
};

struct Checks {
  std::vector<base::Diagnostic> failed;
  void add(const base::Expected<void>& result) {
    if (!result) failed.insert(failed.end(), result.error().begin(), result.error().end());
  }
  bool any_retry() const { return std::any_of(failed.begin(), failed.end(), is_retry_code); }
  Sighting sighting(Probe p) const {
    Sighting s{p, {}, true};
    bool any_retry_code = false;
    for (const base::Diagnostic& d : failed) {
      s.codes.push_back(d.code.string());
      if (is_retry_code(d)) {
        any_retry_code = true;
        // A file that changed during the read proves that someone is writing, so such a sighting
        // must not count towards a stable failure.
        if (!is_open_failure(d)) s.only_open_failures = false;
      }
    }
    s.only_open_failures = s.only_open_failures && any_retry_code;
    return s;
  }
};

}  // namespace

MachineStore::MachineStore(fs::path root) : root_(std::move(root)) {}

fs::path MachineStore::active_path(base::MachineId id) const {
  return root_ / archive_filename(id);
}

fs::path MachineStore::trash_path(base::MachineId id) const {
  return root_ / trash_folder / archive_filename(id);
}

fs::path MachineStore::lock_path(base::MachineId id) const {
  return root_ / locks_folder / (id.to_string() + ".lock");
}

fs::path MachineStore::recovery_path(base::MachineId id) const {
  return root_ / recovery_folder / (archive_filename(id) + ".autosave");
}

// Works without a lock. Each attempt probes both paths, checks the files found and returns at once
// when the checks give a good answer. Failed checks and an empty store are believed only if a
// second probe matches the first, and failures that may be passing are tried again.
base::Expected<StorePresence> MachineStore::presence(base::MachineId id) const {
  const fs::path active = active_path(id);
  const fs::path trash = trash_path(id);
  std::optional<Sighting> last;
  int repeats = 0;
  for (int attempt = 0; attempt < presence_attempts; ++attempt) {
    if (attempt > 0) std::this_thread::yield();
    auto first = probe(active, trash);
    if (!first) return std::unexpected(std::move(first.error()));
    Checks checks;
    std::optional<StorePresence> settled;  // the answer when the store held still
    if (first->active && first->trash) {
      const auto active_ok = validate_machine_file(active, id);
      const auto trashed_ok = validate_machine_file(trash, id);
      const auto reserved_ok = validate_reservation(trash, id);
      // The trash file may be an archive or a reservation; either one beside a good active archive
      // is a conflict. Failures of all three checks are collected below, since a retry code in one
      // of them makes the verdict uncertain.
      if (active_ok && (trashed_ok || reserved_ok)) return StorePresence::conflicted;
      checks.add(active_ok);
      checks.add(trashed_ok);
      checks.add(reserved_ok);
      settled = StorePresence::conflicted;
    } else if (first->active) {
      const auto active_ok = validate_machine_file(active, id);
      if (active_ok) return StorePresence::active;
      checks.add(active_ok);
      settled = StorePresence::unreadable;
    } else if (first->trash) {
      const auto trashed_ok = validate_machine_file(trash, id);
      if (trashed_ok) return StorePresence::trashed;
      const auto reserved_ok = validate_reservation(trash, id);
      if (reserved_ok) return StorePresence::tombstoned;
      checks.add(trashed_ok);
      checks.add(reserved_ok);
      settled = StorePresence::unreadable;
    } else {
      settled = StorePresence::absent;
    }
    // Suppose the active path is probed, then the machine is moved from trash to active, then the
    // trash is probed. The first probe sees nothing, but this one finds the active file, so the
    // machine is not reported absent.
    auto second = probe(active, trash);
    if (!second) return std::unexpected(std::move(second.error()));
    if (*second != *first) {
      last.reset();
      repeats = 0;
      continue;
    }
    // No failure here hints at a file in motion, so the verdict stands. An absent machine also
    // leaves here, as it has no checks.
    if (!checks.any_retry()) return *settled;
    const Sighting sighting = checks.sighting(*first);
    // The first sighting counts as 1, so eight equal ones in a row settle the answer on the eighth
    // attempt. A different probe or list of codes starts again at 1.
    repeats = (last && *last == sighting) ? repeats + 1 : 1;
    last = sighting;
    if (sighting.only_open_failures && repeats >= stable_failure_repeats) return *settled;
  }
  return refuse<StorePresence>("machine_store_changed_during_discovery");
}

// Collects ids from the names in the root and the trash, then asks presence() about each. A
// missing root is an empty store, while a failed scan or presence check fails the whole discovery.
// An id whose file has gone since the scan is still listed, with the state presence() gives it.
base::Expected<std::vector<DiscoveryEntry>> MachineStore::discover() const {
  std::error_code ec;
  const fs::file_status root_status = fs::status(root_, ec);
  if (root_status.type() == fs::file_type::not_found) return std::vector<DiscoveryEntry>{};
  if (ec) return refuse<std::vector<DiscoveryEntry>>("machine_store_discovery_failed");

  // The set merges a machine found in both folders into one entry and puts the result in order of
  // id.
  std::set<std::pair<std::uint64_t, std::uint64_t>> ids;
  const auto scan = [&ids](const fs::path& folder) -> bool {
    std::error_code status_error;
    const fs::file_status status = fs::status(folder, status_error);
    if (status.type() == fs::file_type::not_found) return true;
    if (status_error) return false;
    std::error_code iteration_error;
    fs::directory_iterator it(folder, iteration_error);
    if (iteration_error) return false;
    for (; it != fs::directory_iterator(); it.increment(iteration_error)) {
      std::error_code type_error;
      const fs::file_status entry_status = it->status(type_error);
      // An entry that vanished meanwhile or a link to nothing names no file:
      // skipping it keeps one stray name from hiding every other machine.
      if (entry_status.type() == fs::file_type::not_found) continue;
      if (type_error) return false;
      if (entry_status.type() != fs::file_type::regular) continue;
      const std::string name = it->path().filename().string();
      constexpr std::string_view suffix = archive_extension;
      if (name.size() < suffix.size() || !name.ends_with(suffix)) continue;
      const std::string stem = name.substr(0, name.size() - suffix.size());
      const auto id = base::MachineId::parse(stem);
      // The name must be exactly what to_string() gives. Another spelling of the same id would
      // lead active_path() and trash_path() to a different file name than the one found.
      if (!id || (id->high == 0 && id->low == 0) || id->to_string() != stem) continue;
      ids.emplace(id->high, id->low);
    }
    // A failed increment turns the iterator into the end iterator, so the loop ends as if the
    // folder were finished. Only this error code tells a partial scan from a full one.
    return !iteration_error;
  };
  if (!scan(root_) || !scan(root_ / trash_folder)) {
    return refuse<std::vector<DiscoveryEntry>>("machine_store_discovery_failed");
  }
  std::vector<DiscoveryEntry> entries;
  for (const auto& [high, low] : ids) {
    const base::MachineId id{high, low};
    auto where = presence(id);
    if (!where) return std::unexpected(std::move(where.error()));
    entries.push_back(DiscoveryEntry{id, *where, {}});
  }
  return entries;
}

}  // namespace orvel::machine
