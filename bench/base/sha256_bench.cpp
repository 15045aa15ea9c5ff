// Content hashes run over whole project archives and blobs; this measures
// the hash over 64 MiB so its throughput can be set beside sha256sum's.

#include "base/stable.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> sample_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 0x9e3779b9u;
  for (std::uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

void Sha256(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = sample_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string hash = orvel::base::sha256(std::span<const std::uint8_t>(bytes));
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(Sha256)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha256)->Arg(4 << 10)->Unit(benchmark::kMicrosecond);

}  // namespace
