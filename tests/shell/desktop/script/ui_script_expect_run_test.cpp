// Expectations in scripted runs of the real program on the offscreen driver:
// a script whose expect and file steps all hold passes; the same script
// with a text the file lacks fails with code 15 and names the text; a file
// step that reaches out of the capture folder is refused before the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// The failure cases below replace exact pieces of this script's text, so rewording or respacing it
// can break them.
const fs::path expectation_script = fs::path(ORVEL_UI_SCRIPTS) / "expectations.json";

// The offscreen driver and software renderer let the run do without a display. The capture folder
// is only named here, not created.
Ended run_expectations(const Driver& driver, const fs::path& script, const fs::path& capture) {
  Launch launch;
  launch.arguments = {"--software-renderer", "--ui-script", script.string(), "--capture-dir", capture.string()};
  launch.environment = {"SDL_VIDEO_DRIVER=offscreen"};
  return driver.run(launch);
}

std::string message_of(const Ended& ended, std::string_view code) {
  for (const nlohmann::json& line : ended.lines) {
    if (line.is_object() && line.value("code", "") == code) return line.value("message", "");
  }
  return "(no " + std::string(code) + " line)";
}

TEST(UiScriptExpectRun, ExpectationsAndAFileCheckHold) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_expectations(driver, expectation_script, capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  // The count is asserted first because index 8, the last of nine steps, is read below.
  ASSERT_EQ(manifest["steps"].size(), 9u);
  for (const nlohmann::json& step : manifest["steps"]) {
    EXPECT_EQ(step["error"], "") << step.dump();
    // An expect step can pass without checking its node and say so only in its note, so an empty
    // error is not enough.
    EXPECT_EQ(step["note"], "") << step.dump();
  }
  EXPECT_EQ(manifest["steps"][8]["kind"], "file");
  EXPECT_EQ(manifest["succeeded"], true);
}

TEST(UiScriptExpectRun, FailedChecksEndTheRunWith15) {
  const Driver driver;
  const std::string original = read_file(expectation_script);
  struct Case {
    const char* label;
    std::string from;
    std::string to;
    std::string failure;
  };
  // Each row breaks one check. Steps are numbered from one in the message, so manifest index 8 is
  // step 9. The angle row shows that values are compared as text: 41.5 does not match 41.50, and
  // the message gives the text the node holds.
  const std::vector<Case> cases{
      {"a text the file lacks", R"("contains": ["Pavilion"])", R"("contains": ["Nowhere in the plan"])",
       "step 9 (Read plan.asc): ui_script_file_lacks:Nowhere in the plan"},
      {"a text the file holds", R"("lacks": ["Nowhere"])", R"("lacks": ["Pavilion"])",
       "step 9 (Read plan.asc): ui_script_file_contains:Pavilion"},
      {"a wrong angle", R"("value": "41.50",)", R"("value": "41.5",)",
       "step 4 (Angle shown): ui_script_expect_value:inspector.tier.angle=41.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t at = original.find(c.from);
    // Without this stop, replace() would throw on npos once the script no longer holds the text.
    ASSERT_NE(at, std::string::npos);
    // Starts from the untouched text, so changes do not pile up from case to case.
    std::string changed = original;
    changed.replace(at, c.from.size(), c.to);
    const fs::path script = driver.home() / "changed.json";
    write_file(script, changed);
    const fs::path capture = driver.home() / "capture";
    // The cases share one home folder, so what the previous run captured has to go first.
    fs::remove_all(capture);
    const Ended ended = run_expectations(driver, script, capture);
    EXPECT_EQ(ended.exit_code, 15) << ended.out;
    EXPECT_EQ(message_of(ended, "ui_script_failed"), c.failure);
  }
}

TEST(UiScriptExpectRun, AFileStepOutsideTheCaptureFolderIsRefusedBeforeTheRun) {
  const Driver driver;
  // The file exists and holds the wanted text, so the step cannot fail for lack of either. "../x"
  // leads to it from the capture folder and from the script's folder alike.
  write_file(driver.home() / "x", "GemCad Pavilion");
  const fs::path script = driver.home() / "scripts" / "escape.json";
  fs::create_directories(script.parent_path());
  write_file(script, R"({"schema":"orvel-ui-script-v1","steps":[)"
                     R"({"kind":"file","name":"Escape","file":"../x","contains":["Pavilion"]}]})");
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_expectations(driver, script, capture);
  // A refused script ends with 14, apart from the 15 of a failed check.
  EXPECT_EQ(ended.exit_code, 14);
  std::vector<nlohmann::json> refused;
  for (const nlohmann::json& line : ended.lines) {
    if (line.is_object() && line.value("code", "") == "ui_script_invalid") refused.push_back(line);
  }
  ASSERT_EQ(refused.size(), 1u) << ended.out;
  EXPECT_EQ(refused.front()["message"], "ui_script_invalid_step");
  // No capture folder means that no step got as far as writing there.
  EXPECT_FALSE(fs::exists(capture));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
