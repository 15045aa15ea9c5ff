// The files the desktop writes of its own (the performance trace, the
// performance bundle's files and the preferences) are put in place whole:
// written to a temporary beside the target and renamed over it, so a
// reader sees the old file or the whole new one, and a write that fails
// leaves the old state and no temporary behind.
#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "support/design_builder.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// Whether a name is one of a write's temporaries beside its target.
bool temporary_name(const std::string& name) { return name.find(".tmp") != std::string::npos; }

std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (temporary_name(entry.path().filename().string())) found.push_back(entry.path().string());
  }
  return found;
}

application::Application small_work() {
  project::Project project;
  project.designs.push_back(test_support::round_design());
  return application::Application(std::move(project), {}, nullptr, {}, nullptr, nullptr);
}

// Each writer puts its file at the given path; true when it says it did.
struct Writer {
  const char* name;
  std::function<bool(const fs::path&)> write;
};

std::vector<Writer> writers() {
  return {
      Writer{"trace",
             [](const fs::path& target) {
               application::Application work = small_work();
               const auto collector = std::make_shared<instrumentation::InMemoryCollector>(1024);
               // Not a smoke run: a failed trace keeps the code, so the code says nothing here.
               detail::exit_path(0, work, {false, target, "", collector});
               return fs::is_regular_file(target) && read_file(target).starts_with("{");
             }},
      Writer{"bundle manifest",
             [](const fs::path& target) {
               return detail::publish_performance_bundle(target.parent_path(), {}, R"({"traceEvents":[]})") &&
                      target.filename() == "manifest.json";
             }},
      Writer{"preferences",
             [](const fs::path& target) { return detail::save_user_preferences(target, detail::UserPreferences{}); }},
  };
}

class OwnFileWrites : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OwnFileWrites, AnEarlierFileIsReplacedWholeAndNoTemporaryStays) {
  const Writer writer = writers()[GetParam()];
  const test_support::TemporaryFolder folder("orvel-own-writes");
  const fs::path target = folder.path() / "out" / "manifest.json";
  fs::create_directories(target.parent_path());
  // A byte no JSON text holds raw.
  write_file(target, std::string(100000, '\x01'));
  ASSERT_TRUE(writer.write(target)) << writer.name;
  const std::string now = read_file(target);
  EXPECT_EQ(now.find('\x01'), std::string::npos) << writer.name << ": something of the earlier file is left";
  EXPECT_FALSE(now.empty()) << writer.name;
  EXPECT_EQ(temporaries_in(folder.path()), std::vector<std::string>{}) << writer.name;
}

// The target is a folder holding a file: the rename over it fails after the
// temporary was written and flushed. Nothing is written in its place, the
// folder keeps its file, and the temporary is gone.
TEST_P(OwnFileWrites, AFailedRenameLeavesTheTargetAndNoTemporary) {
  const Writer writer = writers()[GetParam()];
  const test_support::TemporaryFolder folder("orvel-own-writes");
  const fs::path target = folder.path() / "out" / "manifest.json";
  fs::create_directories(target);
  write_file(target / "kept", "kept");
  EXPECT_FALSE(writer.write(target)) << writer.name;
  EXPECT_EQ(read_file(target / "kept"), "kept") << writer.name;
  EXPECT_EQ(names_in(target), std::vector<std::string>{"kept"}) << writer.name;
  EXPECT_EQ(temporaries_in(folder.path()), std::vector<std::string>{}) << writer.name;
}

std::string writer_name(const ::testing::TestParamInfo<std::size_t>& info) {
  static const std::array<const char*, 3> names{"Trace", "BundleManifest", "Preferences"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Table, OwnFileWrites, ::testing::Values(0u, 1u, 2u), writer_name);

}  // namespace
}  // namespace orvel::shell::desktop::testing
