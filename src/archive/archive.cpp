// Zip containers read and written through libzip, under size and count limits.
#include "archive/detail/zip_container.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <set>
#include <utility>

#include "base/base.hpp"

namespace orvel::archive {
namespace {

// Unix file-type and permission bits as a zip entry records them: the mode
// shifted into the top half of the external attributes.
constexpr std::uint32_t file_type_mask = 0xF0000000u;
constexpr std::uint32_t symbolic_link_type = 0xA0000000u;
constexpr std::uint32_t any_execute_bits = 0x00490000u;  // mode 0111 << 16

struct ArchiveDiscard {
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
using OpenArchive = std::unique_ptr<zip_t, ArchiveDiscard>;

struct SourceFree {
  void operator()(zip_source_t* source) const noexcept { zip_source_free(source); }
};
using HeldSource = std::unique_ptr<zip_source_t, SourceFree>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const noexcept { return fd_; }
  void close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A name is usable only when it cannot reach outside the folder a container
// is unpacked into, nor mean different things on different systems.
bool safe_member_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string_view segment = name.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// A file is named in findings by its file name alone: the folders above it
// may say more about the user than the finding needs to.
std::string path_subject(const std::filesystem::path& path) { return path.filename().string(); }

// 1980-01-01 12:00:00 local time, the one stored date of every entry. Noon
// keeps the date on 1 January whatever the zone's daylight rule does.
std::time_t fixed_member_time() {
  std::tm calendar{};
  calendar.tm_year = 1980 - 1900;
  calendar.tm_mon = 0;
  calendar.tm_mday = 1;
  calendar.tm_hour = 12;
  calendar.tm_isdst = -1;
  return std::mktime(&calendar);
}

// Every save and autosave deflates the whole project, so the level is a
// measured trade: on document-like members level 6 writes about three times
// as fast as level 9 for containers some 3 % larger, while every lower level
// gives up more than 5 %.
constexpr zip_uint32_t deflate_level = 6;

bool over_size_limit(std::uint64_t size, std::uint64_t running_total, const Limits& limits) {
  return size > limits.max_member_bytes || size > limits.max_total_bytes ||
         size > limits.max_total_bytes - running_total;
}

// The container of `members`, entries in name order, those named in `stored`
// without compression.
base::Expected<Bytes> write_members(const Members& members, const std::set<std::string>& stored,
                                    const DiagnosticContext& context) {
  const auto fail = [&context](base::Code code, std::string_view subject = {}) {
    return base::failure<Bytes>(error(context, code, subject));
  };
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  HeldSource output(zip_source_buffer_create(nullptr, 0, 0, &zip_error));
  if (!output) {
    zip_error_fini(&zip_error);
    return fail("archive_source_create_failed");
  }
  // The archive takes one reference to the output; ours keeps the written
  // bytes alive after the archive is closed.
  zip_source_keep(output.get());
  OpenArchive archive(zip_open_from_source(output.get(), ZIP_TRUNCATE, &zip_error));
  zip_error_fini(&zip_error);
  if (!archive) {
    zip_source_free(output.get());  // the reference the archive did not take
    return fail("archive_create_failed");
  }

  const std::time_t stored_time = fixed_member_time();
  for (const auto& [name, content] : members) {
    zip_source_t* member = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
    if (member == nullptr) return fail("archive_write_failed", name);
    const zip_int64_t index =
        zip_file_add(archive.get(), name.c_str(), member, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(member);
      return fail("archive_write_failed", name);
    }
    if (zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), stored_time, 0) != 0) {
      return fail("archive_write_failed", name);
    }
    // An empty member is stored too: there is nothing to deflate.
    const bool store = stored.contains(name) || content.empty();
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                 store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : deflate_level) != 0) {
      return fail("archive_write_failed", name);
    }
  }

  if (zip_close(archive.get()) != 0) return fail("archive_finalize_failed");
  static_cast<void>(archive.release());  // zip_close has freed it

  if (zip_source_open(output.get()) < 0) return fail("archive_result_open_failed");
  zip_stat_t result;
  zip_stat_init(&result);
  if (zip_source_stat(output.get(), &result) < 0 || (result.valid & ZIP_STAT_SIZE) == 0) {
    zip_source_close(output.get());
    return fail("archive_result_size_failed");
  }
  Bytes container(result.size);
  const zip_int64_t n = zip_source_read(output.get(), container.data(), result.size);
  zip_source_close(output.get());
  if (n < 0 || static_cast<std::uint64_t>(n) != result.size)
    return fail("archive_result_short_read");
  return container;
}

// The members of a container just written whose size over compressed size
// exceeds the limits' ratio, as the reader would measure it.
std::set<std::string> over_ratio_members(const Bytes& container, const Limits& limits) {
  std::set<std::string> names;
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source =
      zip_source_buffer_create(container.data(), container.size(), 0, &zip_error);
  if (source == nullptr) {
    zip_error_fini(&zip_error);
    return names;
  }
  OpenArchive archive(zip_open_from_source(source, ZIP_RDONLY, &zip_error));
  zip_error_fini(&zip_error);
  if (!archive) {
    zip_source_free(source);
    return names;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t record;
    zip_stat_init(&record);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &record) != 0 ||
        record.name == nullptr || (record.valid & ZIP_STAT_SIZE) == 0 ||
        (record.valid & ZIP_STAT_COMP_SIZE) == 0) {
      continue;
    }
    if ((record.comp_size == 0 && record.size != 0) ||
        (record.comp_size != 0 &&
         static_cast<double>(record.size) / static_cast<double>(record.comp_size) >
             limits.max_compression_ratio)) {
      names.insert(record.name);
    }
  }
  return names;
}

}  // namespace

base::Diagnostic error(const DiagnosticContext& context, base::Code code,
                       std::string_view subject) {
  return base::raised(context.component, context.component_version, code, subject);
}

base::Expected<Members> read(std::span<const std::uint8_t> bytes, const Limits& limits,
                             const DiagnosticContext& context) {
  const auto fail = [&context](base::Code code, std::string_view subject = {}) {
    return base::failure<Members>(error(context, code, subject));
  };

  if (bytes.size() > limits.max_total_bytes) return fail("archive_total_size_limit_exceeded");
  // libzip opens empty input as a new, empty archive; but every container,
  // even one without members, ends with its 22-byte directory record, so no
  // bytes at all is a truncated or foreign file, not an empty container.
  if (bytes.empty()) return fail("invalid_archive");

  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zip_error);
  if (source == nullptr) {
    zip_error_fini(&zip_error);
    return fail("invalid_archive");
  }
  OpenArchive archive(zip_open_from_source(source, ZIP_RDONLY, &zip_error));
  zip_error_fini(&zip_error);
  if (!archive) {
    // Only an archive that opened owns its source.
    zip_source_free(source);
    return fail("invalid_archive");
  }

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries) {
    return fail("archive_entry_count_limit_exceeded");
  }

  Members members;
  std::set<std::string> folded_names;
  std::uint64_t total = 0;
  constexpr zip_uint64_t needed_facts = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                        ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t record;
    zip_stat_init(&record);
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_STRICT, &record) != 0 ||
        (record.valid & needed_facts) != needed_facts || record.name == nullptr) {
      return fail("archive_stat_failed");
    }
    const std::string name = record.name;
    if (!safe_member_name(name)) return fail("unsafe_archive_member_path", name);
    // Names differing only in letter case would land on one file on a
    // case-insensitive disk.
    if (!folded_names.insert(base::ascii_lower(name)).second) {
      return fail("duplicate_archive_member", name);
    }
    Bytes& content = members[name];

    if (record.encryption_method != ZIP_EM_NONE) return fail("encrypted_archive_member", name);
    if (record.comp_method != ZIP_CM_STORE && record.comp_method != ZIP_CM_DEFLATE) {
      return fail("unsupported_archive_compression", name);
    }
    const std::uint64_t size = record.size;
    if (over_size_limit(size, total, limits)) return fail("archive_size_limit_exceeded", name);
    const std::uint64_t compressed = record.comp_size;
    if ((compressed == 0 && size != 0) ||
        (compressed != 0 && static_cast<double>(size) / static_cast<double>(compressed) >
                                limits.max_compression_ratio)) {
      return fail("archive_compression_ratio_exceeded", name);
    }

    zip_uint8_t host_system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), index, 0, &host_system, &attributes) == 0 &&
        host_system == ZIP_OPSYS_UNIX) {
      if ((attributes & file_type_mask) == symbolic_link_type) {
        return fail("archive_link_member_rejected", name);
      }
      if ((attributes & any_execute_bits) != 0) {
        return fail("archive_executable_member_rejected", name);
      }
    }

    zip_file_t* file = zip_fopen_index(archive.get(), index, 0);
    if (file == nullptr) return fail("archive_member_open_failed", name);
    content.resize(size);
    std::uint64_t arrived = 0;
    while (arrived < size) {
      const zip_int64_t n = zip_fread(file, content.data() + arrived, size - arrived);
      if (n <= 0) break;
      arrived += static_cast<std::uint64_t>(n);
    }
    // libzip checks the entry's CRC-32 only when a read meets the end of the
    // entry, which filling exactly the declared size never does: one more
    // read must find that end, or the bytes are not the ones recorded.
    bool ends_as_recorded = true;
    if (arrived == size) {
      std::uint8_t beyond = 0;
      ends_as_recorded = zip_fread(file, &beyond, 1) == 0;
    }
    const bool closed = zip_fclose(file) == 0;
    if (arrived < size || !ends_as_recorded || !closed) {
      return fail("archive_member_short_read", name);
    }
    total += size;
  }
  return members;
}

base::Expected<Bytes> write(const Members& members, const Limits& limits,
                            const DiagnosticContext& context) {
  const auto fail = [&context](base::Code code, std::string_view subject = {}) {
    return base::failure<Bytes>(error(context, code, subject));
  };

  if (members.size() > limits.max_entries) return fail("archive_entry_count_limit_exceeded");
  std::uint64_t total = 0;
  for (const auto& [name, content] : members) {
    if (!safe_member_name(name)) return fail("unsafe_archive_member_path", name);
    if (over_size_limit(content.size(), total, limits)) {
      return fail("archive_size_limit_exceeded", name);
    }
    total += content.size();
  }

  // libzip removes an archive left with no entries instead of writing it, so
  // the empty container, a lone end-of-central-directory record, is written
  // here.
  if (members.empty()) {
    Bytes empty(22, 0);
    empty[0] = 'P';
    empty[1] = 'K';
    empty[2] = 5;
    empty[3] = 6;
    return empty;
  }

  // A member that deflates better than the reader's ratio limit (a large
  // repetitive file) is stored as it is, so that every container written
  // here can be read back under the same limits.
  auto container = write_members(members, {}, context);
  if (!container) return container;
  const std::set<std::string> stored = over_ratio_members(*container, limits);
  if (stored.empty()) return container;
  return write_members(members, stored, context);
}

base::Expected<Bytes> read_file(const std::filesystem::path& path, const Limits& limits,
                                const DiagnosticContext& context,
                                std::optional<base::Code> open_failure_code) {
  const auto fail = [&context](base::Code code, std::string_view subject = {}) {
    return base::failure<Bytes>(error(context, code, subject));
  };
  const std::string subject = path_subject(path);

  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    return fail(open_failure_code.value_or(base::Code("archive_file_open_failed")), subject);
  }
  struct stat before {};
  if (::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode)) {
    return fail("archive_file_not_regular", subject);
  }
  if (before.st_size < 0 || static_cast<std::uint64_t>(before.st_size) > limits.max_total_bytes) {
    return fail("archive_total_size_limit_exceeded");
  }

  Bytes content(static_cast<std::size_t>(before.st_size));
  std::size_t arrived = 0;
  while (arrived < content.size()) {
    const ssize_t n = ::read(file.get(), content.data() + arrived, content.size() - arrived);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("archive_file_short_read", subject);
    arrived += static_cast<std::size_t>(n);
  }

  // The only guard against a writer that changed the file while it was read.
  struct stat after {};
  const bool queried = ::lstat(path.c_str(), &after) == 0;  // what the name holds now
  file.close();
  if (!queried || after.st_dev != before.st_dev || after.st_ino != before.st_ino ||
      after.st_size != before.st_size) {
    return fail("archive_file_changed_during_read", subject);
  }
  return content;
}

}  // namespace orvel::archive
