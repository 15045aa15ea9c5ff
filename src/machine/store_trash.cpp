// The machine store's trash: moving an archive there and back, purging it to
// a tombstone reservation, and clearing the temporaries of broken writes.

#include "base/base.hpp"
#include "machine/detail/store_files.hpp"
#include "machine/store.hpp"

namespace orvel::machine {

namespace fs = std::filesystem;

namespace store_detail {

// Matches are collected first and removed only after the listing has ended, because whether a
// directory iterator notices entries deleted during its walk is unspecified. A listing that fails
// therefore removes nothing, while a failed removal leaves the later matches in place.
base::Expected<void> remove_write_temporaries(const fs::path& target) {
  // A bare file name has an empty parent path, which cannot be opened as a directory, so the
  // current directory stands in for it.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that does not exist ends here as a failure, not as an empty result.
  if (ec) return refuse("machine_store_temporary_cleanup_failed");
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (archive::is_write_temporary(target, it->path())) found.push_back(it->path());
  }
  // A failed increment also turns the iterator into the end iterator, so the loop stops as if it
  // were done. Only this check tells a broken listing from a complete one.
  if (ec) return refuse("machine_store_temporary_cleanup_failed");
  for (const fs::path& temporary : found) {
    if (auto removed = archive::remove_file_durable(temporary, context()); !removed) {
      return removed;
    }
  }
  return {};
}

// Copies well-formed UTF-8 sequences whole and replaces every other byte on its own, so the bytes
// 61 FF 62 become 61 EF BF BD 62. The result can be up to three times as long as the name.
std::string filename_utf8(const fs::path& path) {
  const std::string bytes = path.filename().string();
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = base::utf8_sequence_at(bytes, i).length;
    if (length > 0) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for one offending byte
      i += 1;
    }
  }
  return out;
}

}  // namespace store_detail

using namespace store_detail;

namespace {

// Removes each file durably, in order, stopping at the first failure.
base::Expected<void> remove_each(std::initializer_list<fs::path> paths) {
  for (const fs::path& path : paths) {
    if (auto removed = archive::remove_file_durable(path, context()); !removed) return removed;
  }
  return {};
}

// Stops at the first target that fails, leaving the later ones unswept.
base::Expected<void> remove_temporaries_of(std::initializer_list<fs::path> targets) {
  for (const fs::path& target : targets) {
    if (auto removed = remove_write_temporaries(target); !removed) return removed;
  }
  return {};
}

archive::AtomicRenameOptions rename_options(base::MachineId id) {
  archive::AtomicRenameOptions options;
  options.context = context();
  // The id is captured by value because the validator outlives this function's parameter.
  options.validator = [id](const fs::path& source) { return validate_machine_file(source, id); };
  return options;
}

}  // namespace

base::Expected<void> MachineStore::move_to_trash(base::MachineId id) {
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  // Presence is read only once the lock is held, so the answer cannot be outdated by another
  // holder of the same lock before the move.
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (*where != StorePresence::active) return refuse("machine_store_not_active", id.to_string());
  const fs::path active = active_path(id);
  const fs::path trash = trash_path(id);
  // The move comes before any cleanup: if it fails, the files removed below are still there. An
  // error from the cleanup, however, is returned with the archive already in the trash.
  if (auto moved = archive::rename_atomic(active, trash, rename_options(id)); !moved) return moved;
  if (auto removed = remove_each(
          {archive::last_good_path(active), archive::last_good_path(trash), recovery_path(id)});
      !removed) {
    return removed;
  }
  return remove_temporaries_of({active, trash, recovery_path(id)});
}

base::Expected<void> MachineStore::restore(base::MachineId id) {
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (*where != StorePresence::trashed) {
    return refuse("machine_store_not_restorable", id.to_string());
  }
  const fs::path active = active_path(id);
  const fs::path trash = trash_path(id);
  // The same validator as on the way into the trash checks the file against this id, here with the
  // trash path as the source.
  if (auto moved = archive::rename_atomic(trash, active, rename_options(id)); !moved) return moved;
  return remove_each(
      {archive::last_good_path(active), archive::last_good_path(trash), recovery_path(id)});
}

base::Expected<void> MachineStore::purge(base::MachineId id, std::string deleted_at) {
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (*where != StorePresence::trashed) {
    return refuse("machine_store_not_purgeable", id.to_string());
  }
  const fs::path trash = trash_path(id);
  // The archive is read and decoded before anything is written, since the tombstone takes its hash
  // and display data from it. A trash file that cannot be read or decoded stops the purge
  // unchanged.
  auto bytes = archive::read_file(trash, limits(), context(),
                                  base::Code("machine_archive_file_open_failed"));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto decoded = decode(*bytes, limits(), document_limits());
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const DisplayMetadata& display = decoded->archive.machine.display;

  document::Json tombstone = document::Json::object();
  tombstone["schema"] = tombstone_schema;
  tombstone["machine_id"] = id.to_string();
  tombstone["deleted_at"] = std::move(deleted_at);
  // The hash covers the file's raw bytes, not the decoded archive.
  tombstone["prior_archive_hash"] = base::sha256(std::span<const std::uint8_t>(*bytes));
  document::Json last_display = document::Json::object();
  last_display["display_name"] = display.display_name;
  last_display["notes"] = display.notes;
  tombstone["last_display"] = std::move(last_display);
  // deleted_at comes from the caller as it is; bytes that are not UTF-8 are
  // written as U+FFFD instead of failing the purge halfway.
  const std::string text = tombstone.dump(-1, ' ', false, document::Json::error_handler_t::replace);

  archive::AtomicWriteOptions write;
  write.context = context();
  write.validator = [id](const fs::path& temporary) { return validate_reservation(temporary, id); };
  // The tombstone replaces the archive at the trash path itself. The files below go only after
  // this succeeds, so a failed write leaves them in place.
  if (auto written = archive::write_atomic(trash, document::as_bytes(text), write); !written) {
    return written;
  }
  const fs::path active = active_path(id);
  if (auto removed = remove_each(
          {archive::last_good_path(active), archive::last_good_path(trash), recovery_path(id)});
      !removed) {
    return removed;
  }
  return remove_temporaries_of({active, trash, recovery_path(id)});
}

}  // namespace orvel::machine
