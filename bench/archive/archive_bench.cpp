// Writing and reading zip containers, and the measurement behind the deflate
// level the writer uses: the same document-like members written through
// libzip at every level, timed and sized.

#include <zip.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "archive/archive.hpp"

namespace {

using orvel::archive::Bytes;
using orvel::archive::Limits;
using orvel::archive::Members;

// Times the archive library on 64 MiB of members: reading, writing, and the two together, then the
// same members deflated directly through libzip at levels 1 to 9. The two inputs, random letters
// and JSON-like records, and the finished container live in function-local statics, so they are
// built once on first use and shared by the benchmarks. Each benchmark obtains its input before
// its timed loop. Throughput is counted in uncompressed member bytes, and the size of the
// container is reported beside it where one is written.
const orvel::archive::DiagnosticContext bench_context{"bench", "orvel-bench-v1"};

// The largest container every caller accepts: 128 members of 512 KiB, 64 MiB
// in all. The bytes are drawn from 16 letters, so they deflate about two to
// one: well inside the ratio limit, and real work for the compressor.
Members largest_members() {
  constexpr std::size_t member_bytes = (64u << 20) / 128;
  Members members;
  // The generator is a 32-bit xorshift with a fixed seed, so every run measures the same bytes.
  // The seed must not be zero, because xorshift maps zero to itself and every byte would become
  // 'a'.
  std::uint32_t state = 2463534242u;
  for (int i = 0; i < 128; ++i) {
    Bytes content(member_bytes);
    for (std::uint8_t& byte : content) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // The low four bits pick one of 'a' to 'p', for example 15 gives 'p'. Each 8-bit byte thus
      // carries four random bits, which is where the ratio of about two to one comes from.
      byte = static_cast<std::uint8_t>('a' + (state & 15u));
    }
    members.emplace("documents/member-" + std::to_string(i) + ".json", std::move(content));
  }
  return members;
}

// Returns a reference to the one shared set; the first call pays for generating it, so call it
// outside a timed loop.
const Members& members() {
  static const Members built = largest_members();
  return built;
}

const Bytes& container() {
  static const Bytes written = *orvel::archive::write(members(), Limits{}, bench_context);
  return written;
}

void ReadThenWriteLargestContainer(benchmark::State& state) {
  const Bytes& bytes = container();
  for (auto _ : state) {
    auto read = orvel::archive::read(bytes, Limits{}, bench_context);
    if (!read) {
      state.SkipWithError("the container was refused");
      // Leaving the loop here keeps the failed result from being dereferenced below; SkipWithError
      // alone does not end the current iteration.
      break;
    }
    auto written = orvel::archive::write(*read, Limits{}, bench_context);
    if (!written) {
      state.SkipWithError("the members were refused");
      break;
    }
    benchmark::DoNotOptimize(written->data());
  }
  // The cast comes before the multiplication because 64 << 20 is an int: 32 iterations already
  // make 2^31, too large for a 32-bit int. The 64 MiB is counted once per iteration, although each
  // iteration both reads and writes it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
  state.counters["container_bytes"] = static_cast<double>(bytes.size());
}
// Real time makes the wall clock, not the CPU time of the main thread, decide the iteration count
// and the byte rate.
BENCHMARK(ReadThenWriteLargestContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadLargestContainer(benchmark::State& state) {
  const Bytes& bytes = container();
  for (auto _ : state) {
    auto read = orvel::archive::read(bytes, Limits{}, bench_context);
    if (!read) {
      state.SkipWithError("the container was refused");
      break;
    }
    benchmark::DoNotOptimize(read->size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(ReadLargestContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteLargestContainer(benchmark::State& state) {
  const Members& input = members();
  for (auto _ : state) {
    auto written = orvel::archive::write(input, Limits{}, bench_context);
    if (!written) {
      state.SkipWithError("the members were refused");
      break;
    }
    benchmark::DoNotOptimize(written->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
  // The size comes from the shared container, not from the loop's results; if it has not been
  // built yet, that extra write happens here, after the timing.
  state.counters["container_bytes"] = static_cast<double>(container().size());
}
BENCHMARK(WriteLargestContainer)->Unit(benchmark::kMillisecond)->UseRealTime();


// ---------------------------------------------------------------------------
// Choosing the deflate level. Members like the documents a project holds:
// records with random identifiers, numbers written with 17 significant
// digits, short names and the same keys over and over.

Members json_like_members() {
  constexpr std::size_t member_bytes = (64u << 20) / 128;
  constexpr char hex[] = "0123456789abcdef";
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  // The lambda advances the captured state, so the sequence runs on from member to member and
  // their contents differ.
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  Members members;
  for (int i = 0; i < 128; ++i) {
    std::string text = "{\"schema\":\"designs-v1\",\"designs\":[";
    // Stopping 400 bytes short leaves room for one more record, under 150 bytes long, and the
    // closing brackets. The resize below therefore only pads with spaces, which JSON allows after
    // a value, and never cuts a record.
    for (int record = 0; text.size() < member_bytes - 400; ++record) {
      if (record > 0) text += ',';
      text += "{\"id\":\"";
      for (int d = 0; d < 32; ++d) text += hex[next() & 15];
      text += "\",\"name\":\"Tier ";
      text += std::to_string(record % 97);
      text += "\",\"side\":\"";
      text += (next() & 1) ? "crown" : "pavilion";
      text += "\",\"angle\":";
      char digits[32];
      // The remainder is below 10^9 and 10^9 * 4.0e-8 is 40, so angles lie from 20 up to 60.
      // Seventeen significant digits and a point need at most 18 of the 32 characters.
      const double angle = 20.0 + static_cast<double>(next() % 1'000'000'000) * 4.0e-8;
      // to_chars writes no terminating zero, so the end pointer it returns bounds the append.
      text.append(
          digits,
          std::to_chars(digits, digits + sizeof digits, angle, std::chars_format::general, 17).ptr);
      text += ",\"index\":";
      text += std::to_string(next() % 96);
      text += ",\"symmetry\":8,\"mirror\":true}";
    }
    text += "]}";
    text.resize(member_bytes, ' ');
    members.emplace("documents/member-" + std::to_string(i) + ".json",
                    Bytes(text.begin(), text.end()));
  }
  return members;
}

const Members& json_members() {
  static const Members built = json_like_members();
  return built;
}

// The container of `members` written as the writer does, every member
// deflated at `level`; returns its size.
std::size_t write_at_level(const Members& members, int level) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Closing the archive releases its reference to the source. This extra one keeps the buffer
  // alive so that its size can be read afterwards, and is given back by zip_source_free.
  zip_source_keep(output);
  zip_t* archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : members) {
    // The final 0 tells libzip not to free the data. It does not copy it either, so the members
    // must stay alive and unchanged until zip_close has run.
    zip_source_t* member = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level));
  }
  // The members have only been queued so far; libzip compresses and writes them during this call,
  // so the size is meaningful only after it.
  zip_close(archive);
  zip_stat_t result;
  zip_stat_init(&result);
  zip_source_stat(output, &result);
  zip_source_free(output);
  zip_error_fini(&error);
  return static_cast<std::size_t>(result.size);
}

void deflate_at_level(benchmark::State& state, const Members& input) {
  std::size_t size = 0;
  // The benchmark's argument is the deflate level. The size of the last pass is kept, and the
  // input is the same in every pass.
  for (auto _ : state) size = write_at_level(input, static_cast<int>(state.range(0)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
  state.counters["container_bytes"] = static_cast<double>(size);
}
void DeflateLevelJsonLikeContainer(benchmark::State& state) {
  deflate_at_level(state, json_members());
}
void DeflateLevelLargestContainer(benchmark::State& state) { deflate_at_level(state, members()); }
// DenseRange registers one run for each level from 1 to 9, so time and container size can be
// compared level by level.
BENCHMARK(DeflateLevelJsonLikeContainer)
    ->DenseRange(1, 9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DeflateLevelLargestContainer)
    ->DenseRange(1, 9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Uses the same members as DeflateLevelJsonLikeContainer, so its time and container size can be
// set beside the per-level results.
void WriteJsonLikeContainer(benchmark::State& state) {
  const Members& input = json_members();
  std::size_t size = 0;
  for (auto _ : state) {
    auto written = orvel::archive::write(input, Limits{}, bench_context);
    if (!written) {
      state.SkipWithError("the members were refused");
      break;
    }
    size = written->size();
    benchmark::DoNotOptimize(written->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
  state.counters["container_bytes"] = static_cast<double>(size);
}
BENCHMARK(WriteJsonLikeContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
