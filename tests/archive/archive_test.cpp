// Tests of the zip container: round trips, limits and refused entries.
#include "archive/archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"
#include "system_call_faults.hpp"

namespace orvel::archive {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The first text becomes the prefix of each message key and the second the component version.
// failure_code checks both, so the two places must change together.
const DiagnosticContext machine_context{"machine", "orvel-machine-schema-v1.0"};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The one code of a one-element failure, after checking the labels every
// diagnostic of this module carries.
std::string failure_code(const base::Diagnostics& diagnostics, std::string_view subject) {
  EXPECT_EQ(diagnostics.size(), 1u);
  // Taking front() of an empty list is undefined. The empty string returned instead matches no
  // real code, so the caller's comparison fails as well.
  if (diagnostics.size() != 1) return {};
  const base::Diagnostic& diagnostic = diagnostics.front();
  EXPECT_EQ(diagnostic.severity, base::Severity::error);
  EXPECT_EQ(diagnostic.message_key, "machine." + diagnostic.code.string());
  EXPECT_EQ(diagnostic.component_version, "orvel-machine-schema-v1.0");
  EXPECT_EQ(diagnostic.subject, subject);
  return diagnostic.code.string();
}

// ---------------------------------------------------------------------------
// Containers made with libzip, as another program would make them.

struct Crafted {
  std::string name;
  // craft gives libzip a pointer to these bytes and not a copy, so they must stay alive and
  // unchanged until the archive is closed.
  Bytes content;
  std::optional<std::uint32_t> unix_mode{};  // recorded as made on Unix
  bool stored = false;                       // no compression
};

// Builds the container in memory: libzip writes into a growable buffer source, which is then
// opened again and read out. The entries keep the order of the vector, which the tests use to put
// a good member before a bad one.
Bytes craft(const std::vector<Crafted>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Closing the archive gives up its reference to the buffer. Without this second reference the
  // finished bytes would be freed before they could be read, and zip_source_free below releases
  // it.
  zip_source_keep(output);
  zip_t* archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const Crafted& entry : entries) {
    // The final 0 says that libzip must not free the data, which still belongs to the entry.
    zip_source_t* source =
        zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << entry.name;
    if (entry.unix_mode) {
      // ZIP keeps a Unix mode in the upper 16 bits of the external attributes, so 0100644, which
      // is 0x81A4, is recorded as 0x81A40000.
      EXPECT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                                 *entry.unix_mode << 16),
                0);
    }
    if (entry.stored) {
      EXPECT_EQ(zip_set_file_compression(archive, index, ZIP_CM_STORE, 0), 0);
    }
  }
  // The members are compressed and written only now, so the size is not known earlier and the
  // entries must have lived until here.
  EXPECT_EQ(zip_close(archive), 0);
  zip_source_open(output);
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_source_stat(output, &stat);
  Bytes bytes(stat.size);
  zip_source_read(output, bytes.data(), stat.size);
  zip_source_close(output);
  zip_source_free(output);
  zip_error_fini(&error);
  return bytes;
}

struct Record {
  // The name inside stat points into memory of the open archive and is dead once that is
  // discarded. This copy is the one to use afterwards.
  std::string name;
  zip_stat_t stat;
};

// The directory records of a container, as libzip reads them.
std::vector<Record> records_of(const Bytes& container) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(container.data(), container.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::vector<Record> records;
  if (archive == nullptr) {
    ADD_FAILURE() << "not a container";
    // A failed open does not take over the source, so it has to be freed here. After a successful
    // open, zip_discard does that.
    zip_source_free(source);
    return records;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    // The index is below the entry count just asked for, so the record is filled in although it
    // starts out uninitialised.
    zip_stat_t record;
    zip_stat_index(archive, i, 0, &record);
    records.push_back({record.name, record});
  }
  zip_discard(archive);
  zip_error_fini(&error);
  return records;
}

// ---------------------------------------------------------------------------
// Containers written byte by byte, for records libzip would never write: a
// wrong checksum, a size of nothing, an unknown method, an encryption flag.

std::uint32_t crc32_of(const Bytes& bytes) {
  // This is the CRC-32 that ZIP uses: it starts with all bits set, takes the low bit first and is
  // inverted at the end. Having it here lets the raw entries carry a checksum that does not come
  // from libzip.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied or left out without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The checksum and both sizes are separate from the data, so a test can make a record say
// something its bytes do not bear out.
struct Raw {
  std::string name;
  Bytes data;  // as stored
  std::uint16_t method = 0;
  std::uint16_t flags = 0x0800;  // name is UTF-8
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  // A regular file without execute bits, so that a test about another field does not run into the
  // checks on links and executables.
  std::uint32_t external = 0100644u << 16;
};

// Gives an entry whose fields all agree with its data. Tests then change one field, so a refusal
// has one cause. Both sizes are equal because method 0 stores the bytes as they are.
Raw raw_stored(std::string name, std::string_view content) {
  Raw entry{.name = std::move(name), .data = bytes_of(content)};
  entry.crc = crc32_of(entry.data);
  entry.compressed_size = entry.size = static_cast<std::uint32_t>(entry.data.size());
  return entry;
}

// Writes the three parts of a container in order: a local header with data for each entry, the
// central directory, and the end record. Numbers are little-endian, and names and fields go out as
// given, without any check.
Bytes raw_container(const std::vector<Raw>& entries) {
  Bytes out;
  // Keeps the low 16 bits and drops the rest, so lengths and counts passed here must be below
  // 65536.
  const auto u16 = [&out](std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto append = [&out](const auto& text) { out.insert(out.end(), text.begin(), text.end()); };
  // In DOS form the hour sits above bit 11, so 12 << 11 is 0x6000. The date counts years from
  // 1980, with the month from bit 5 and the day below it: (1 << 5) | 1 is 0x0021.
  constexpr std::uint16_t dos_time = 0x6000, dos_date = 0x0021;  // 1980-01-01 12:00
  std::vector<std::uint32_t> offsets;
  for (const Raw& e : entries) {
    // The offset must be taken before the header is written, because the directory entry has to
    // point at the header's first byte.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    u32(0x04034b50);
    u16(20);
    u16(e.flags);
    u16(e.method);
    u16(dos_time);
    u16(dos_date);
    u32(e.crc);
    u32(e.compressed_size);
    u32(e.size);
    u16(static_cast<std::uint32_t>(e.name.size()));
    u16(0);
    append(e.name);
    append(e.data);
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Raw& e = entries[i];
    u32(0x02014b50);
    // The high byte 3 names Unix as the maker, which is what gives the upper half of the external
    // attributes the meaning of a file mode.
    u16((3u << 8) | 20u);  // made on Unix
    u16(20);
    u16(e.flags);
    u16(e.method);
    u16(dos_time);
    u16(dos_date);
    u32(e.crc);
    u32(e.compressed_size);
    u32(e.size);
    u16(static_cast<std::uint32_t>(e.name.size()));
    // These four zeros are the extra-field length, the comment length, the disk number and the
    // internal attributes. With the first two at zero, the next record starts right after the
    // name.
    u16(0);
    u16(0);
    u16(0);
    u16(0);
    u32(e.external);
    u32(offsets[i]);
    append(e.name);
  }
  // This is computed before the end record is added, so it covers the directory alone.
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
  u32(0x06054b50);
  u16(0);
  u16(0);
  // The count appears twice, once for this disk and once for the whole archive. The two agree
  // because the container is not split.
  u16(static_cast<std::uint32_t>(entries.size()));
  u16(static_cast<std::uint32_t>(entries.size()));
  u32(directory_size);
  u32(directory);
  u16(0);
  return out;
}

// Text that deflates well, but not beyond the ratio every caller allows.
Bytes varied_text(std::size_t size) {
  Bytes text(size);
  // The fixed start value gives the same text on every run. Each byte is one of the sixteen
  // letters a to p and so carries about 4 bits of 8, which lets deflate save roughly half and stay
  // far below 100 to 1.
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : text) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>('a' + (state >> 16) % 16);
  }
  return text;
}

std::string read_refusal(const Bytes& container, std::string_view subject,
                         const Limits& limits = Limits{}) {
  const auto members = read(container, limits, machine_context);
  EXPECT_FALSE(members.has_value());
  // The expectation above has already failed the test here. Returning early avoids asking a
  // successful result for its error.
  if (members.has_value()) return {};
  return failure_code(members.error(), subject);
}

// ---------------------------------------------------------------------------

TEST(ArchiveLimits, DefaultsAreTheValuesEveryCallerUses) {
  const Limits limits;
  EXPECT_EQ(limits.max_entries, 128u);
  // This is 16 MiB, and the total below is 64 MiB, so exactly four members of the largest size fit
  // into one container.
  EXPECT_EQ(limits.max_member_bytes, 16'777'216u);
  EXPECT_EQ(limits.max_total_bytes, 67'108'864u);
  EXPECT_EQ(limits.max_compression_ratio, 100.0);
  EXPECT_EQ(limits.max_json_depth, 64u);
}

TEST(ArchiveRead, ReadsWhatAnotherProgramWrote) {
  // The entries mix deflated and stored members, an empty one, and modes that are set or left to
  // libzip. "..." and ".x" look like the refused path parts "." and ".." but are ordinary names.
  const Bytes container = craft({{"manifest.json", bytes_of("{\"a\":1}"), 0100644},
                                 {"documents/designs.json", bytes_of(std::string(500, 'x'))},
                                 {"blobs/empty", {}, std::nullopt, true},
                                 {"...", bytes_of("dots")},
                                 {".x", bytes_of("hidden"), 0100600}});
  const auto members = read(container, Limits{}, machine_context);
  ASSERT_TRUE(members.has_value());
  EXPECT_EQ(*members, (Members{{"manifest.json", bytes_of("{\"a\":1}")},
                               {"documents/designs.json", bytes_of(std::string(500, 'x'))},
                               {"blobs/empty", {}},
                               {"...", bytes_of("dots")},
                               {".x", bytes_of("hidden")}}));
}

struct ModeCase {
  // This also becomes the name of the test instance, so it may hold only letters, digits and
  // underscores and must not occur twice.
  std::string name;
  std::uint32_t mode;
  const char* code;  // null: accepted
};

class ArchiveUnixModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ArchiveUnixModes, LinksAndExecutablesAreRefused) {
  // A good member stands first, so a refusal has to name the second one and not simply the first
  // it meets.
  const Bytes container =
      craft({{"ok.json", bytes_of("{}")}, {"member", bytes_of("target"), GetParam().mode}});
  if (GetParam().code == nullptr) {
    EXPECT_TRUE(read(container, Limits{}, machine_context).has_value());
  } else {
    EXPECT_EQ(read_refusal(container, "member"), GetParam().code);
  }
}

// One execute bit is enough, whether it belongs to the owner, the group or others. 0120777 is a
// link and has execute bits too. It must be reported as a link, so that test takes precedence.
INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveUnixModes,
    ::testing::Values(ModeCase{"plain_file", 0100644, nullptr},
                      ModeCase{"owner_only", 0100600, nullptr},
                      ModeCase{"executable", 0100755, "archive_executable_member_rejected"},
                      ModeCase{"group_execute_only", 0100610, "archive_executable_member_rejected"},
                      ModeCase{"other_execute_only", 0100601, "archive_executable_member_rejected"},
                      ModeCase{"symbolic_link", 0120777, "archive_link_member_rejected"},
                      ModeCase{"symbolic_link_no_execute", 0120644,
                               "archive_link_member_rejected"}),
    [](const auto& info) { return info.param.name; });

TEST(ArchiveRead, NamesDifferingOnlyInCaseAreDuplicates) {
  // The refusal names the second entry in its own spelling. The pair of identical names below is
  // written raw, because libzip refuses to add a name that is already there.
  EXPECT_EQ(read_refusal(craft({{"a.json", bytes_of("1")}, {"A.json", bytes_of("2")}}), "A.json"),
            "duplicate_archive_member");
  EXPECT_EQ(
      read_refusal(raw_container({raw_stored("a.json", "1"), raw_stored("a.json", "2")}), "a.json"),
      "duplicate_archive_member");
}

TEST(ArchiveRead, NamesThatCouldEscapeAreRefused) {
  // The list covers climbing out with "..", absolute paths, empty and "." parts, and the backslash
  // and drive forms that have a meaning on Windows.
  for (const std::string name : {"../x", "/x", "a//b", "a/./b", "a/../b", "a\\b", "c:x", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_refusal(craft({{"fine.json", bytes_of("{}")}, {name, bytes_of("x")}}), name),
              "unsafe_archive_member_path");
  }
}

TEST(ArchiveRead, NamesLibzipWouldNotWriteAreRefusedToo) {
  // A trailing slash is how ZIP marks a folder entry, so folders are refused as unsafe names and
  // not skipped.
  for (const std::string name : {"x/", "", "a/", "./a"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(
        read_refusal(raw_container({raw_stored("fine.json", "{}"), raw_stored(name, "x")}), name),
        "unsafe_archive_member_path");
  }
}

TEST(ArchiveRead, NamesNotMarkedAsUtf8AreReadAsCodePage437) {
  Raw unmarked = raw_stored("\xc3\xbc.json", "1");
  // This clears the bit that marks the name as UTF-8. The bytes C3 BC then stand for two
  // characters of code page 437, U+251C and U+255D, while the marked entry below keeps them as one
  // letter.
  unmarked.flags = 0;
  const auto members = read(raw_container({unmarked}), Limits{}, machine_context);
  ASSERT_TRUE(members.has_value());
  EXPECT_TRUE(members->contains("\u251c\u255d.json"));

  const auto marked =
      read(raw_container({raw_stored("\xc3\xbc.json", "1")}), Limits{}, machine_context);
  ASSERT_TRUE(marked.has_value());
  EXPECT_TRUE(marked->contains("\xc3\xbc.json"));
}

TEST(ArchiveRead, EntryCountLimit) {
  std::vector<Crafted> entries;
  // Exactly 128 entries must still pass, and the one added below makes 129. That refusal has an
  // empty subject because it concerns the container and no single member.
  for (int i = 0; i < 128; ++i) entries.push_back({"m" + std::to_string(i), bytes_of("x")});
  EXPECT_TRUE(read(craft(entries), Limits{}, machine_context).has_value());
  entries.push_back({"m128", bytes_of("x")});
  EXPECT_EQ(read_refusal(craft(entries), ""), "archive_entry_count_limit_exceeded");
}

TEST(ArchiveRead, MemberSizeLimit) {
  // 16 << 20 is 16,777,216, exactly the default limit for a member. The bytes are stored without
  // compression, since such a run would otherwise deflate so well that the ratio limit would
  // refuse it.
  const Bytes exactly(16u << 20, 0x20);
  EXPECT_TRUE(
      read(craft({{"big", exactly, std::nullopt, true}}), Limits{}, machine_context).has_value());

  Bytes one_more = exactly;
  one_more.push_back(0x20);
  Limits roomy;
  roomy.max_total_bytes = 32u << 20;  // so that only the member limit speaks
  EXPECT_EQ(read_refusal(craft({{"big", one_more, std::nullopt, true}}), "big", roomy),
            "archive_size_limit_exceeded");
}

TEST(ArchiveRead, TotalSizeLimits) {
  // Scaled down: members of 1000 bytes that compress well, under a total of
  // 2500 uncompressed bytes.
  Limits limits;
  limits.max_member_bytes = 1000;
  limits.max_total_bytes = 2500;
  // A run of one letter shrinks so much that the ratio limit could answer first, so it is moved
  // out of the way.
  limits.max_compression_ratio = 1e9;
  const Bytes thousand(1000, 'a');
  const auto container = [&](std::size_t last) {
    return craft({{"a", thousand}, {"b", thousand}, {"c", Bytes(last, 'c')}});
  };
  EXPECT_TRUE(read(container(500), limits, machine_context).has_value());
  // 1000 + 1000 + 500 is exactly 2500 and passes. With 501 the sum is 2501, and the refusal names
  // c, the member that crosses the limit, although c is small by itself.
  EXPECT_EQ(read_refusal(container(501), "c", limits), "archive_size_limit_exceeded");

  limits.max_total_bytes = 1000;  // one member alone is over the total
  EXPECT_EQ(read_refusal(craft({{"a", Bytes(1001, 'a')}}), "a", limits),
            "archive_size_limit_exceeded");

  const Bytes whole = craft({{"a", bytes_of("x")}});
  // The same limit also bounds the container's own bytes. The one member holds a single byte, so
  // only the headers and the directory bring the size up to it, and going over gives a different
  // code with no subject.
  limits.max_total_bytes = whole.size();
  EXPECT_TRUE(read(whole, limits, machine_context).has_value());
  limits.max_total_bytes = whole.size() - 1;
  EXPECT_EQ(read_refusal(whole, "", limits), "archive_total_size_limit_exceeded");
}

TEST(ArchiveRead, CompressionRatioLimit) {
  const Bytes container = craft({{"zeros", Bytes(100'000, 0)}});
  // The ratio is taken from the record and not written down as a number, so the test does not
  // depend on how well the installed compressor does.
  const zip_stat_t record = records_of(container).at(0).stat;
  ASSERT_EQ(record.comp_method, ZIP_CM_DEFLATE);
  const double ratio = static_cast<double>(record.size) / static_cast<double>(record.comp_size);

  Limits limits;
  limits.max_compression_ratio = ratio;  // equal to the limit passes
  EXPECT_TRUE(read(container, limits, machine_context).has_value());
  // This is the next smaller double, the least step by which the limit can fall below the ratio.
  // Together with the case above it shows that the limit itself is still allowed.
  limits.max_compression_ratio = std::nextafter(ratio, 0.0);
  EXPECT_EQ(read_refusal(container, "zeros", limits), "archive_compression_ratio_exceeded");

  // A run of zeros deflates far beyond the ratio every caller allows.
  EXPECT_EQ(read_refusal(container, "zeros"), "archive_compression_ratio_exceeded");

  // Nothing stored in nothing is fine; something stored in nothing is not.
  EXPECT_TRUE(
      read(craft({{"empty", {}, std::nullopt, true}}), Limits{}, machine_context).has_value());
  Raw from_nothing = raw_stored("one", "");
  // The record now claims one byte of content from zero stored bytes. A plain division would have
  // zero below the line, so this case has to count as over the ratio.
  from_nothing.size = 1;
  EXPECT_EQ(read_refusal(raw_container({from_nothing}), "one"),
            "archive_compression_ratio_exceeded");
}

TEST(ArchiveRead, RefusesWhatItCannotReadSafely) {
  // The text begins with the signature of a local header but has no directory behind it, so the
  // first bytes alone must not pass for a container.
  EXPECT_EQ(read_refusal(bytes_of("PK\x03\x04 not really a zip"), ""), "invalid_archive");
  // A file cut to nothing is not the empty container (that is 22 bytes).
  EXPECT_EQ(read_refusal(Bytes{}, ""), "invalid_archive");

  Raw encrypted = raw_stored("secret", "abc");
  // Bit 0 of the flags marks an encrypted member. The checksum and the sizes still fit the data,
  // so only the flag can cause the refusal.
  encrypted.flags |= 0x0001;
  EXPECT_EQ(read_refusal(raw_container({encrypted}), "secret"), "encrypted_archive_member");

  Raw bzip2 = raw_stored("packed", "abc");
  // Method 12 is bzip2 in the ZIP format. The data is not really packed, so the refusal has to
  // come from the method number and not from a failed unpacking.
  bzip2.method = 12;
  EXPECT_EQ(read_refusal(raw_container({bzip2}), "packed"), "unsupported_archive_compression");
}

TEST(ArchiveRead, AMemberWhoseBytesDoNotMatchItsChecksumIsNotReadAsGood) {
  Raw corrupt = raw_stored("documents/designs.json", "{\"tiers\":[]}");
  // One bit of the checksum is flipped and the content left whole. The good manifest before it
  // does not help: the read as a whole fails.
  corrupt.crc ^= 1;
  EXPECT_EQ(read_refusal(raw_container({raw_stored("manifest.json", "{}"), corrupt}),
                         "documents/designs.json"),
            "archive_member_short_read");
  // The same two members with the right checksum are accepted, so the refusal above is due to the
  // flipped bit.
  EXPECT_TRUE(read(raw_container({raw_stored("manifest.json", "{}"),
                                  raw_stored("documents/designs.json", "{\"tiers\":[]}")}),
                   Limits{}, machine_context)
                  .has_value());
}

TEST(ArchiveWrite, AnEmptyMapIsAnEmptyContainer) {
  const auto written = write({}, Limits{}, machine_context);
  ASSERT_TRUE(written.has_value());
  // An end record without a comment takes 22 bytes, so nothing else was written.
  EXPECT_EQ(written->size(), 22u);
  EXPECT_TRUE(records_of(*written).empty());
  const auto members = read(*written, Limits{}, machine_context);
  ASSERT_TRUE(members.has_value());
  EXPECT_TRUE(members->empty());
}

TEST(ArchiveWrite, TheSameMapGivesTheSameBytesWithEntriesInNameOrder) {
  // The names are picked for the order of their bytes: the capital B (0x42) comes before the small
  // a (0x61), which an order that ignores case would turn round.
  const Members members{{"a", bytes_of("small a")},
                        {"B", bytes_of("capital B")},
                        {"documents/designs.json", varied_text(4000)},
                        {"blobs/empty", {}},
                        {"blobs/binary", Bytes{0, 1, 2, 255, 254, 0}}};
  const auto first = write(members, Limits{}, machine_context);
  ASSERT_TRUE(first.has_value());
  const auto second = write(members, Limits{}, machine_context);
  ASSERT_TRUE(second.has_value());
  // Equal bytes mean that nothing from the moment of writing, such as the clock, gets into the
  // container.
  EXPECT_EQ(*first, *second);

  std::vector<std::string> names;
  std::tm noon{};
  noon.tm_year = 80;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  // libzip turns the stored DOS time into a time_t in the local zone, so the expected value is
  // built with mktime in the same zone. -1 leaves the question of summer time to the library.
  noon.tm_isdst = -1;
  const std::time_t stored_time = std::mktime(&noon);
  for (const Record& record : records_of(*first)) {
    names.push_back(record.name);
    EXPECT_EQ(record.stat.mtime, stored_time) << record.name;
  }
  EXPECT_THAT(names,
              ElementsAre("B", "a", "blobs/binary", "blobs/empty", "documents/designs.json"));

  const auto back = read(*first, Limits{}, machine_context);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, members);
}

// The general-purpose flags of every central directory record, in order.
std::vector<std::uint16_t> directory_flags(const Bytes& container) {
  // The bytes are put together by hand as little-endian, so the result does not depend on the
  // machine's byte order or on alignment.
  const auto u16 = [&container](std::size_t at) {
    return static_cast<std::uint16_t>(container[at] | (container[at + 1] << 8));
  };
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16);
  };
  std::vector<std::uint16_t> flags;
  // Without a comment the end record is exactly the last 22 bytes. A container with a comment or a
  // shorter input would make this offset wrong.
  const std::size_t end_record = container.size() - 22;  // no archive comment
  // The end record holds the directory's offset at byte 16 and the number of records at byte 10,
  // which bounds the loop below.
  std::size_t at = u32(end_record + 16);
  for (std::uint16_t i = 0; i < u16(end_record + 10); ++i) {
    EXPECT_EQ(u32(at), 0x02014b50u);
    flags.push_back(u16(at + 8));
    // A directory record has 46 fixed bytes, followed by the name, the extra field and the
    // comment, whose lengths stand at 28, 30 and 32. A wrong step would show in the signature
    // check of the next round.
    at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
  return flags;
}

TEST(ArchiveWrite, MembersAreDeflatedAtANormalLevelAndReadBackUnchanged) {
  const Members members{{"blobs/binary", Bytes{0, 1, 2, 255, 254, 0}},
                        {"blobs/empty", {}},
                        {"documents/designs.json", varied_text(70000)},
                        {"manifest.json", bytes_of(R"({"schema":"m","members":[1,2,3]})")}};
  const auto written = write(members, Limits{}, machine_context);
  ASSERT_TRUE(written.has_value());
  std::vector<std::string> deflated;
  for (const Record& record : records_of(*written)) {
    // Any method other than deflate must be plain storing, so a third method fails here and is not
    // passed over.
    if (record.stat.comp_method == ZIP_CM_DEFLATE) deflated.push_back(record.name);
    else
      EXPECT_EQ(record.stat.comp_method, ZIP_CM_STORE) << record.name;
  }
  // Nothing to deflate in an empty member; everything else is.
  EXPECT_THAT(deflated, ElementsAre("blobs/binary", "documents/designs.json", "manifest.json"));
  // Bits 1 and 2 of a deflated record say how hard it was compressed: both
  // clear is the normal range, neither the maximum (level 8 and up) nor a
  // fast level.
  for (const std::uint16_t flags : directory_flags(*written)) EXPECT_EQ(flags & 0x6u, 0u);

  const auto back = read(*written, Limits{}, machine_context);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, members);
}

TEST(ArchiveWrite, RefusesUnsafeNamesBeforeWritingAnything) {
  // The last name is built with an explicit length, since a plain literal would end at the zero
  // byte and test only "a".
  const std::vector<std::string> unsafe{"../x",
                                        "/x",
                                        "x/",
                                        "a//b",
                                        "a/./b",
                                        "a/../b",
                                        "a\\b",
                                        "c:x",
                                        "",
                                        ".",
                                        "..",
                                        "a/..",
                                        std::string("a\0b", 3)};
  for (const std::string& name : unsafe) {
    SCOPED_TRACE(name);
    // The good member does not save the call: one unsafe name makes the whole write fail, and the
    // diagnostic names that one.
    const auto written =
        write({{"fine", bytes_of("1")}, {name, bytes_of("2")}}, Limits{}, machine_context);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(failure_code(written.error(), name), "unsafe_archive_member_path");
  }
  // These come close to refused names or hold unusual characters, and each must survive the way
  // through write and read unchanged.
  for (const std::string name : {"a/b.json", "...", ".x", "ü/ß.json", "a b"}) {
    SCOPED_TRACE(name);
    const auto written = write({{name, bytes_of("2")}}, Limits{}, machine_context);
    ASSERT_TRUE(written.has_value());
    const auto back = read(*written, Limits{}, machine_context);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->contains(name));
  }
}

TEST(ArchiveWrite, AppliesTheCountAndSizeLimits) {
  Limits limits;
  limits.max_entries = 2;
  limits.max_member_bytes = 10;
  limits.max_total_bytes = 25;
  // The limits are captured by reference, so the raised entry count further down applies to later
  // calls as well.
  const auto refusal = [&](const Members& members, std::string_view subject) {
    const auto written = write(members, limits, machine_context);
    EXPECT_FALSE(written.has_value());
    return written.has_value() ? std::string() : failure_code(written.error(), subject);
  };
  EXPECT_EQ(refusal({{"a", {}}, {"b", {}}, {"c", {}}}, ""), "archive_entry_count_limit_exceeded");
  EXPECT_EQ(refusal({{"a", Bytes(11)}}, "a"), "archive_size_limit_exceeded");
  EXPECT_TRUE(write({{"a", Bytes(10)}, {"b", Bytes(10)}}, limits, machine_context).has_value());
  // Three members must now get past the count to reach the size check. 10 + 10 + 5 is exactly 25
  // and passes, while 10 + 10 + 6 is 26 and is refused at c.
  limits.max_entries = 3;
  EXPECT_TRUE(write({{"a", Bytes(10)}, {"b", Bytes(10)}, {"c", Bytes(5)}}, limits, machine_context)
                  .has_value());
  EXPECT_EQ(refusal({{"a", Bytes(10)}, {"b", Bytes(10)}, {"c", Bytes(6)}}, "c"),
            "archive_size_limit_exceeded");
}

// ---------------------------------------------------------------------------

class ArchiveReadFile : public ::testing::Test {
 protected:
  // Replaces a file of the same name. The stream is a temporary and closes at the end of its
  // statement, so the content is in the file before the path is handed on.
  fs::path file(const std::string& name, std::string_view content) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string refusal(const fs::path& path, std::string_view subject,
                      std::optional<base::Code> open_code = std::nullopt,
                      const Limits& limits = Limits{}) {
    // A given open_code takes the place of the usual code when the file cannot be opened. With
    // nullopt, archive_file_open_failed is reported.
    const auto bytes = read_file(path, limits, machine_context, open_code);
    EXPECT_FALSE(bytes.has_value());
    return bytes.has_value() ? std::string() : failure_code(bytes.error(), subject);
  }

  test_support::TemporaryFolder temporary{"orvel-read-file"};
  // Declared after the temporary folder because its value is taken from it, and members are
  // initialised in the order of their declaration.
  const fs::path folder = temporary.path();
};

TEST_F(ArchiveReadFile, ReadsARegularFileWhole) {
  // The explicit length keeps the zero byte in the content. These five bytes are no container, so
  // read_file hands back what is there and leaves judging it to read.
  const auto bytes =
      read_file(file("a.korvand", std::string("PK\0\x01z", 5)), Limits{}, machine_context);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, (Bytes{'P', 'K', 0, 1, 'z'}));

  // An empty file is a success at this level, although read refuses empty input as
  // invalid_archive.
  const auto empty = read_file(file("empty", ""), Limits{}, machine_context);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST_F(ArchiveReadFile, OpensNoLinkAndNoFolderAndNamesOnlyTheFile) {
  const fs::path target = file("real.kormachine", "content");
  // The target is a regular file that could be read, so the refusal is about the link itself. The
  // expected subjects are bare file names, without the folder.
  fs::create_symlink(target, folder / "link.kormachine");
  EXPECT_EQ(refusal(folder / "link.kormachine", "link.kormachine",
                    base::Code("last_good_source_open_failed")),
            "last_good_source_open_failed");
  EXPECT_EQ(refusal(folder / "link.kormachine", "link.kormachine"), "archive_file_open_failed");
  EXPECT_EQ(refusal(folder / "missing.korvand", "missing.korvand"), "archive_file_open_failed");

  // A folder is not reported as a failed open but with a code of its own, which tells it apart
  // from a missing file.
  fs::create_directory(folder / "sub");
  EXPECT_EQ(refusal(folder / "sub", "sub"), "archive_file_not_regular");
}

TEST_F(ArchiveReadFile, RefusesAFileOverTheTotalLimit) {
  Limits limits;
  limits.max_total_bytes = 4;
  EXPECT_TRUE(read_file(file("four", "1234"), limits, machine_context).has_value());
  // Four bytes equal the limit and pass, five are over it. The subject is empty here, unlike in
  // the other refusals of read_file.
  EXPECT_EQ(refusal(file("five", "12345"), "", std::nullopt, limits),
            "archive_total_size_limit_exceeded");
}


TEST(ArchiveRead, MutatedContainersAreReadOrRefusedWithinTheLimits) {
  Limits limits;
  limits.max_entries = 8;
  limits.max_member_bytes = 64 * 1024;
  limits.max_total_bytes = 256 * 1024;
  const Members members{{"manifest.json", bytes_of(R"({"schema":"m","members":[]})")},
                        {"documents/designs.json", varied_text(3000)},
                        {"blobs/binary", Bytes{0, 1, 2, 255, 254, 0}},
                        {"blobs/empty", {}}};
  const auto written = write(members, limits, machine_context);
  ASSERT_TRUE(written.has_value());
  // The two starting containers differ in origin and shape: one comes from write, the other from
  // libzip with a Unix mode and a stored member. Mutations therefore start from both kinds of
  // record.
  const std::vector<std::string> fixtures{
      std::string(written->begin(), written->end()), [] {
        const Bytes crafted = craft({{"manifest.json", bytes_of("{\"a\":1}"), 0100644},
                                     {"doc", bytes_of(std::string(200, 'x')), std::nullopt, true}});
        return std::string(crafted.begin(), crafted.end());
      }()};

  std::size_t accepted = 0;
  test_support::run_mutations(fixtures, 0x21b, test_support::mutation_runs(3000),
                              [&](std::string_view input) {
                                const Bytes bytes(input.begin(), input.end());
                                const auto read_back = read(bytes, limits, machine_context);
                                if (!read_back) {
                                  // A refusal must carry exactly one diagnostic, however badly the
                                  // input is damaged.
                                  EXPECT_EQ(read_back.error().size(), 1u);
                                  return;
                                }
                                ++accepted;
                                // What is accepted is within every limit and writes back to a
                                // container that reads as the same members.
                                ASSERT_LE(read_back->size(), limits.max_entries);
                                std::uint64_t total = 0;
                                for (const auto& [name, content] : *read_back) {
                                  EXPECT_LE(content.size(), limits.max_member_bytes) << name;
                                  total += content.size();
                                }
                                EXPECT_LE(total, limits.max_total_bytes);
                                // What read accepts must also be acceptable to write under the
                                // same limits. A name or size that passes one and not the other
                                // would fail here.
                                const auto rewritten = write(*read_back, limits, machine_context);
                                ASSERT_TRUE(rewritten.has_value());
                                const auto again = read(*rewritten, limits, machine_context);
                                ASSERT_TRUE(again.has_value());
                                EXPECT_EQ(*again, *read_back);
                              });
  // If every mutation were refused, the checks on accepted members would never run and the test
  // would pass without proving them.
  EXPECT_GT(accepted, 0u);
}

// Another writer may replace the file (a rename over it) or rewrite it in
// place while it is read; either way the bytes read are not the file that is
// there now, and the read must say so rather than hand back a stale copy.
TEST_F(ArchiveReadFile, AFileChangedWhileItIsReadIsNoticed) {
  // change receives the path of the watched file and alters what is found there while read_file is
  // at work on it.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"swapped for another file of the same size",
       [this](const fs::path& path) { fs::rename(file("other", "2222"), path); }},
      {"swapped for a link to a file of the same size",
       [this](const fs::path& path) {
         // The link below names its target without a folder, so it resolves next to the link,
         // where this file is written.
         file("other", "2222");
         fs::remove(path);
         fs::create_symlink("other", path);
       }},
      {"grown in place", [](const fs::path& path) { std::ofstream(path, std::ios::app) << "5"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = file("watched.korvand", "1111");
    // The hook is only armed here and fires inside read_file. Capturing c by reference is sound
    // because the read happens within the same round of the loop.
    fault::before_next_read([&] { c.change(path); });
    EXPECT_EQ(refusal(path, "watched.korvand"), "archive_file_changed_during_read");
    fault::clear();
    // After the second case this path is a link, and writing the next watched file would go
    // through it, so it is removed. The third case makes no "other", and removing a file that is
    // not there is no error.
    fs::remove(path);
    fs::remove(folder / "other");
  }

  // Left alone while it is read, the same file reads whole.
  const fs::path path = file("watched.korvand", "1111");
  bool ran = false;
  // This hook changes nothing and only records that it ran. The read must then succeed, so the
  // refusals above come from the changes and not from the hook being there.
  fault::before_next_read([&] { ran = true; });
  const auto bytes = read_file(path, Limits{}, machine_context);
  EXPECT_TRUE(ran);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, bytes_of("1111"));
}

}  // namespace
}  // namespace orvel::archive

namespace orvel::archive {
namespace {

TEST(ArchiveWrite, MembersThatDeflatePastTheRatioAreStoredAndReadBack) {
  // 4 MiB of zeros deflate more than 1000 to 1; text deflates moderately.
  const Members members{{"blobs/zeros", Bytes(4u << 20, 0)}, {"text", varied_text(4000)}};
  // Deflated, the zeros would pass the default ratio of 100 and read would refuse what write had
  // made. Storing them avoids that, and 4 MiB is still within the 16 MiB allowed for a member.
  const auto container = write(members, Limits{}, machine_context);
  ASSERT_TRUE(container.has_value());
  const auto records = records_of(*container);
  ASSERT_EQ(records.size(), 2u);
  // Records come in name order, so index 0 is "blobs/zeros" and index 1 is "text". The choice is
  // made per member: the text is still deflated.
  EXPECT_EQ(records.at(0).stat.comp_method, ZIP_CM_STORE);
  EXPECT_EQ(records.at(1).stat.comp_method, ZIP_CM_DEFLATE);
  const auto read_back = read(*container, Limits{}, machine_context);
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(*read_back, members);
  // Still the same bytes for the same map.
  EXPECT_EQ(write(members, Limits{}, machine_context).value(), *container);
}

}  // namespace
}  // namespace orvel::archive
