// The panel keys through the real program: Shift+F6 from each panel lands
// where View › Previous panel lands from the same place, the project tree
// (whose rows hold ImGui's keyboard once clicked) among them; Up and Down
// walk the facet table's rows, but not while the palette stands over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// The starter design's Crown mains row in the project tree.
constexpr const char* crown_mains = "tier.3cf051a4b3944c7cf84b2753d4aa2a72";

// The model's focus as a semantics capture states it.
std::string focus_in(const fs::path& capture) {
  const std::string text = read_file(capture);
  const std::size_t at = text.find("\nfocus=");
  if (at == std::string::npos) return "(no focus line)";
  const std::size_t end = text.find('\n', at + 1);
  return text.substr(at + 7, end - at - 7);
}

struct Landing {
  std::string before;  // the focus the step left
  std::string after;   // where it landed
};

// Clicks Crown mains, goes `forward` panels on with F6, then takes `back`
// (the steps that go back one panel), and reads the focus before and after.
Landing go_back(const Driver& driver, const std::string& name, int forward, const std::string& back) {
  std::string steps = std::string(R"({"kind":"click","node":")") + crown_mains + R"("})";
  for (int i = 0; i < forward; ++i) steps += R"(,{"kind":"key","key":"F6"})";
  steps += "," + back;
  steps += R"(,{"kind":"expect","name":"Landed","node":"project.tree","state":"enabled"})";
  const fs::path script = driver.home() / (name + ".json");
  write_file(script, R"({"schema":"orvel-ui-script-v1","settle":2,"steps":[)" + steps + "]}");
  const fs::path capture = driver.home() / name;
  const Ended ended = run_script(driver, script, capture);
  EXPECT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  std::vector<std::string> texts;
  for (const std::string& file : names_in(capture)) {
    if (file.ends_with(".semantics.txt")) texts.push_back(file);
  }
  if (texts.size() < 3) {
    ADD_FAILURE() << name << ": " << texts.size() << " captures";
    return {};
  }
  // The last capture is the expectation's; the one before it the step's,
  // and the one before that the focus it started from.
  return {focus_in(capture / texts[texts.size() - 3]), focus_in(capture / texts[texts.size() - 2])};
}

struct FromPanel {
  const char* panel;
  int forward;  // F6 presses from the clicked tree row
};

class PreviousPanelKey : public ::testing::TestWithParam<FromPanel> {};

TEST_P(PreviousPanelKey, LandsWhereThePreviousPanelCommandLands) {
  const Driver driver;
  const FromPanel& from = GetParam();
  const Landing by_key = go_back(driver, "key", from.forward, R"({"kind":"key","key":"F6","modifiers":["shift"]})");
  const Landing by_menu =
      go_back(driver, "menu", from.forward, R"({"kind":"command","command":"view.previousPanel","value":""})");
  EXPECT_EQ(by_key.before, by_menu.before);
  EXPECT_EQ(by_key.after, by_menu.after) << "from " << by_key.before;
  // Both went somewhere: the cycle has four panels, each with a place to go.
  EXPECT_NE(by_key.after, by_key.before);
}

INSTANTIATE_TEST_SUITE_P(Cycle, PreviousPanelKey,
                         ::testing::Values(FromPanel{"tree", 0}, FromPanel{"inspector", 1},
                                           FromPanel{"table", 2}, FromPanel{"viewport", 3}),
                         [](const ::testing::TestParamInfo<FromPanel>& info) {
                           return std::string(info.param.panel);
                         });

// The rows of a facet line in a semantics capture that are selected.
std::vector<std::string> selected_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while ((at = text.find("\n      facet.", at)) != std::string::npos) {
    const std::size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 7, end - at - 7);
    at = end;
    if (line.find("|row|") == std::string::npos) continue;
    const std::size_t states = line.find("|states=");
    if (line.find("selected", states) < line.find('|', states + 1)) rows.push_back(line.substr(0, line.find('|')));
  }
  return rows;
}

// Runs `script` over the imported brilliant, which must pass, and reads
// at each listed step's capture the one selected row and the keyboard on
// the table.
void expect_table_rows(const std::string& script, const std::vector<std::pair<std::string, std::string>>& rows) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / script, capture,
                                 {"--import-design", (run_scripts / "brilliant-193.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
  for (const auto& [step, expected] : rows) {
    const std::string text = read_file(capture / step);
    EXPECT_EQ(selected_rows(text), std::vector<std::string>{expected}) << step;
    EXPECT_EQ(focus_in(capture / step), "facet.table") << step;
  }
}

// F6 onto the table, then Down three times and Up once: each key selects one
// row, the next or the one before, the keyboard stays on the table (ImGui's
// as the model's: no column header takes it) and every step passes the
// screen audit. With the table's last tier chosen, Down selects its one row,
// the table's last, and Down again keeps it.
TEST(FacetTableKeys, DownAndUpWalkTheRowsAndTheKeyboardStaysOnTheTable) {
  const std::string row = "facet.brilliant-193/brilliant-193-pavilion-mains/generator-1/index-0";
  const std::string last_row = "facet.brilliant-193/brilliant-193-table/generator-1/index-096";
  expect_table_rows("facet_table_keys.json", {{"04-press-down.semantics.txt", row + "03"},
                                             {"07-press-down.semantics.txt", row + "09"},
                                             {"09-press-down.semantics.txt", row + "15"},
                                             {"11-press-up.semantics.txt", row + "09"},
                                             {"18-press-down.semantics.txt", last_row},
                                             {"20-press-down.semantics.txt", last_row}});
}

// Ctrl+K over the table, then Down twice: the palette walks its own list
// while the table behind it keeps its one selected row and the keyboard,
// at every key; Escape gives the table back as it was, and Enter after
// Down, Down runs the palette's third command. Up on the table's first row
// keeps it.
TEST(FacetTableKeys, ThePaletteOverTheTableTakesItsOwnKeys) {
  const std::string first_row = "facet.brilliant-193/brilliant-193-pavilion-mains/generator-1/index-003";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const char* step : {"06-press-up", "09-press-ctrl-k", "10-press-down", "11-press-down", "13-press-esc",
                           "17-press-down", "18-press-down", "19-press-enter"}) {
    rows.emplace_back(std::string(step) + ".semantics.txt", first_row);
  }
  expect_table_rows("palette_over_table.json", rows);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
