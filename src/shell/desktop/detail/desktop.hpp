#pragma once

// The desktop's own output: one JSON line per notable event on standard
// output, files put in place by an atomic rename, the performance bundle,
// and the exit path every run that built its Work ends through.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "application/application.hpp"
#include "instrumentation/instrumentation.hpp"

namespace orvel::shell::desktop::detail {

// {"code":..,"component":"desktop","message":..,"severity":..} without a line
// end; invalid UTF-8 becomes U+FFFD.
std::string diagnostic_json(std::string_view code, std::string_view severity,
                            std::string_view message);
// The line and a line feed on standard output, flushed at once.
void diagnostic(std::string_view code, std::string_view severity, std::string_view message);

// "<name>.tmp.<n>" beside the target; every call a new number.
std::filesystem::path unique_temporary_path(const std::filesystem::path& target);
// True when the target now holds exactly the content; no temporary is left
// behind on any failure.
bool write_atomic(const std::filesystem::path& target, std::string_view content);
// The same with the temporaries named by `temporary_for`, one call per
// attempt (the tests name them to take a name away first).
bool write_atomic(const std::filesystem::path& target, std::string_view content,
                  const std::function<std::filesystem::path(const std::filesystem::path&)>&
                      temporary_for);

// The trace file under its hash name and the manifest, in a folder (a
// target that is an existing folder or has no extension) or beside a
// manifest file name.
bool publish_performance_bundle(const std::filesystem::path& target,
                                const instrumentation::CollectorSnapshot& snapshot,
                                std::string_view trace);
// The manifest's bytes: compact, keys in byte order, no final line end.
std::string bundle_manifest(const instrumentation::CollectorSnapshot& snapshot,
                            std::string_view trace_file, std::string_view trace_hash,
                            std::uint64_t trace_bytes);

// What the exit path needs of a run besides its Work.
struct ExitOutputs {
  bool smoke = false;
  std::filesystem::path performance_trace;
  std::filesystem::path performance_bundle;
  // The run's collector; null when neither output was asked for.
  std::shared_ptr<instrumentation::InMemoryCollector> collector;
};

// Stops the background work, writes the requested trace and bundle, reports
// what could not be written and answers the final exit code.
int exit_path(int code, application::Application& application, const ExitOutputs& outputs);

}  // namespace orvel::shell::desktop::detail
