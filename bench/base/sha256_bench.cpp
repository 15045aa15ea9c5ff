// Content hashes run over whole project archives and blobs; this measures
// the hash over 64 MiB so its throughput can be set beside another tool's
// (`openssl speed -evp sha256`), on the path this processor uses and on
// the portable one.

#include "base/detail/sha256_paths.hpp"
#include "base/base.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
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

void Sha256Portable(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = sample_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string hash = orvel::base::detail::sha256_on(orvel::base::detail::Sha256Path::portable,
                                                      std::span<const std::uint8_t>(bytes));
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Sha256Portable)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
