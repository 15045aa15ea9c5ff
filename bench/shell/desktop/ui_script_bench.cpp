// Scripted runs: one window-sized capture image, and a whole 100-step
// script run by the real program on the offscreen driver with the software
// presenter (each step captured at 1280 by 800).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop_process.hpp"
#include "shell/desktop/platform/png_writer.hpp"

namespace {

namespace fs = std::filesystem;

void BM_WritePngWindow(benchmark::State& state) {
  constexpr std::uint32_t width = 1280;
  constexpr std::uint32_t height = 800;
  // A UI-like image: flat panels with some text-like noise.
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 30);
  // The step of 97 is odd, so the touched bytes move through all four channels. The value wraps to
  // a byte: at 97 it is 679, stored as 167. Without this the image would be one flat colour, far
  // easier to compress.
  for (std::size_t at = 0; at < pixels.size(); at += 97) pixels[at] = static_cast<std::uint8_t>(at * 7);
  const fs::path path = fs::temp_directory_path() / "orvel-bench-capture.png";
  for (auto _ : state) {
    if (!orvel::shell::desktop::detail::write_png(path, width, height, pixels)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  fs::remove(path);
}
BENCHMARK(BM_WritePngWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptedRun100Steps(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "orvel-bench-script";
  fs::create_directories(folder);
  const fs::path script = folder / "hundred.json";
  {
    // The braces close the stream before the program starts, so the child reads a fully written
    // script.
    std::ofstream out(script);
    out << R"({"schema":"orvel-ui-script-v1","settle":1,"steps":[)";
    // Each of these 99 steps ends in a comma and the expect step after them has none, which makes
    // 100 steps and keeps the JSON valid.
    for (int i = 0; i < 99; ++i) out << R"({"kind":"text","text":"1"},)";
    out << R"({"kind":"expect","name":"End","node":"inspector"}]})";
  }
  const std::vector<std::string> arguments{"--software-renderer", "--ui-script", script.string(),
                                           "--capture-dir", (folder / "capture").string()};
  for (auto _ : state) {
    // Every iteration starts a new process, so the time includes start-up and exit as well as the
    // steps.
    orvel::bench::DesktopProcess process = orvel::bench::start_desktop(arguments, false);
    if (!process.error.empty()) throw std::runtime_error(process.error);
    if (!orvel::bench::finish(process).error.empty()) {
      state.SkipWithError("the scripted run failed");
      break;
    }
  }
  fs::remove_all(folder);
}
// Real time, because the work happens in a child process, whose processor time the benchmark's own
// clock does not count.
BENCHMARK(BM_ScriptedRun100Steps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
