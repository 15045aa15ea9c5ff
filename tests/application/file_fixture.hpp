#pragma once

// What the tests of the file-writing commands share: the desktop's starter
// Work, a folder's whole content to compare before and after, a recording
// opener in place of the desktop's, and the outside tools that read back
// what was written.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/stone_fixtures.hpp"
#include "report/typed_report.hpp"
#include "work_fixture.hpp"

namespace orvel::application::testing {

// The Work the desktop starts with: its starter design alone, never saved.
inline Application starter_work() {
  project::Project project = project_of({starter_design()});
  project.id = base::ProjectId::from_stable_name("project", "desktop-starter");
  return Application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void put_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Every entry of the folder by name: a file's bytes, or "-> target" for a
// link, so that a comparison sees any file added, removed, changed or
// replaced by a link.
inline std::map<std::string, std::string> folder_state(const std::filesystem::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      state[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      state[name] = file_text(entry.path());
    }
  }
  return state;
}

inline int run_tool(const std::string& command_line) {
  const int status = std::system(command_line.c_str());
  if (status == -1 || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

inline std::string parameter(const base::Diagnostic& diagnostic, std::string_view name) {
  for (const base::DiagnosticParameter& p : diagnostic.parameters) {
    if (p.name == name) return p.value;
  }
  return "<none>";
}

inline std::vector<std::string> parameters_named(const base::Diagnostic& diagnostic,
                                                 std::string_view name) {
  std::vector<std::string> values;
  for (const base::DiagnosticParameter& p : diagnostic.parameters) {
    if (p.name == name) values.push_back(p.value);
  }
  return values;
}

// An opener that opens nothing: it records what it was asked, answers as
// told, and notes whether the Work's document mutex was free when called.
class RecordingPort final : public report::OpenExternalPort {
 public:
  explicit RecordingPort(const Application::Impl* work = nullptr) : work_(work) {}

  base::Expected<void> open(const std::filesystem::path& path) const override {
    opened.push_back(path);
    if (work_ != nullptr) {
      const bool free = work_->document_mutex.try_lock();
      if (free) work_->document_mutex.unlock();
      called_unlocked.push_back(free);
    }
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  std::optional<base::Diagnostic> unavailable(const report::OpenTarget& target) const override {
    asked.push_back(target);
    return unavailable_answer;
  }

  mutable std::vector<std::filesystem::path> opened;
  mutable std::vector<report::OpenTarget> asked;
  mutable std::vector<bool> called_unlocked;
  std::optional<base::Diagnostics> refusal;
  std::optional<base::Diagnostic> unavailable_answer;

 private:
  const Application::Impl* work_;
};

}  // namespace orvel::application::testing
