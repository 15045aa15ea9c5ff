// orvel_renderer_conformance --backend reference|webgpu --json FILE
//
// Runs the conformance checks against the named backend and writes the
// report as one compact JSON object to FILE. Exit status 0 when every check
// passed, 1 when some failed, the backend could not start or the file could
// not be written, 64 for a usage error. The WebGPU backend makes its own
// device on the implementation's default back-ends; rendering is offscreen.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "renderer/conformance/conformance.hpp"
#include "renderer/wgpu/wgpu.hpp"

namespace {

int usage(std::string_view problem) {
  std::cerr << "orvel_renderer_conformance: " << problem << "\n"
            << "usage: orvel_renderer_conformance --backend reference|webgpu --json FILE\n";
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  std::string backend_name;
  std::string json_path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if ((option == "--backend" || option == "--json") && i + 1 < argc) {
      (option == "--backend" ? backend_name : json_path) = argv[++i];
    } else {
      return usage("unknown or incomplete option: " + std::string(option));
    }
  }
  if (backend_name.empty() || json_path.empty()) return usage("both --backend and --json are needed");
  if (backend_name != "reference" && backend_name != "webgpu") {
    return usage("unknown backend: " + backend_name);
  }

  using namespace orvel::renderer::conformance;
  Report report;
  std::string candidate;
  if (backend_name == "reference") {
    ReferenceBackend backend;
    report = run(backend);
    candidate = "reference-cpu";
  } else {
    orvel::renderer::wgpu::Backend backend;
    report = run(backend);
    candidate = "webgpu";
  }
  // A backend that could not even start is blocked rather than failed.
  const bool blocked = report.checks.size() == 1 && !report.checks.front().passed;
  const CandidateOutcome outcome = report.passed() ? CandidateOutcome::pass
                                   : blocked       ? CandidateOutcome::blocked
                                                   : CandidateOutcome::fail;
  const std::string json = report_json(candidate, outcome, report);

  std::ofstream file(json_path, std::ios::binary | std::ios::trunc);
  file << json << '\n';
  file.close();
  if (!file) {
    std::cerr << "orvel_renderer_conformance: could not write " << json_path << "\n";
    return 1;
  }
  std::cout << json << '\n';
  return report.passed() ? 0 : 1;
}
