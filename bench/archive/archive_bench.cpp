// Benchmarks of writing and reading zip containers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "archive/archive.hpp"

namespace {

using orvel::archive::Bytes;
using orvel::archive::Limits;
using orvel::archive::Members;

const orvel::archive::DiagnosticContext bench_context{"bench", "orvel-bench-v1"};

// The largest container every caller accepts: 128 members of 512 KiB, 64 MiB
// in all. The bytes are drawn from 16 letters, so they deflate about two to
// one: well inside the ratio limit, and real work for the compressor.
Members largest_members() {
  constexpr std::size_t member_bytes = (64u << 20) / 128;
  Members members;
  std::uint32_t state = 2463534242u;
  for (int i = 0; i < 128; ++i) {
    Bytes content(member_bytes);
    for (std::uint8_t& byte : content) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<std::uint8_t>('a' + (state & 15u));
    }
    members.emplace("documents/member-" + std::to_string(i) + ".json", std::move(content));
  }
  return members;
}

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
      break;
    }
    auto written = orvel::archive::write(*read, Limits{}, bench_context);
    if (!written) {
      state.SkipWithError("the members were refused");
      break;
    }
    benchmark::DoNotOptimize(written->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
  state.counters["container_bytes"] = static_cast<double>(bytes.size());
}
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
}
BENCHMARK(WriteLargestContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
