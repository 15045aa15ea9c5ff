// The keys after a menu, a dialog or a click comes and goes, through the
// real program on the public brilliant. For every place the keyboard can
// rest (the viewport, a row of the project tree, the facet table, the
// tier's angle box, the transform and live facet panels, each studio) and
// every way a menu or dialog comes and goes (a menu clicked, then Esc; F10;
// Alt and a menu's letter; a menu item's dialog, then Esc or Cancel; the
// palette's; Create; a click on the window's empty chrome), the next key
// acts where the window shows the keyboard. Every step's screen audit must
// find ImGui's focus nowhere the model's is not: a finding fails the run.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/desktop/keys_after_overlays_captures.hpp"
#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Steps = std::vector<Json>;

Json key(const char* name, std::vector<std::string> modifiers = {}) {
  Json step{{"kind", "key"}, {"key", name}};
  if (!modifiers.empty()) step["modifiers"] = modifiers;
  return step;
}
Json click(const std::string& node) { return {{"kind", "click"}, {"node", node}}; }
Json expect(const std::string& name, const std::string& node, Json checks) {
  Json step{{"kind", "expect"}, {"name", name}, {"node", node}};
  step.update(checks);
  return step;
}
Json focused(const std::string& name, const std::string& node) {
  return expect(name, node, {{"state", "focused"}});
}
// A row of the project tree, found by its name.
Json row_focused(const std::string& name, const std::string& row) {
  return expect(name, "name:" + row, {{"state", "focused"}, {"semantic", "the project tree is read"}});
}

struct Way {
  std::string name;
  Steps steps;
};

Way menu_clicked(const char* menu) { return {std::string(menu) + " clicked, then Esc", {click(menu), key("Escape")}}; }
Way f10() { return {"F10, Down, Esc, Esc", {key("F10"), key("Down"), key("Escape"), key("Escape")}}; }
Way alt_letter(const char* letter) {
  return {std::string("Alt+") + letter + ", Esc, Esc", {key(letter, {"alt"}), key("Escape"), key("Escape")}};
}
Way dialog_by_keys() { return {"Alt+D, N, Esc", {key("D", {"alt"}), key("N"), key("Escape")}}; }
Way dialog_from_menu() {
  return {"the Design menu's New design, then Cancel",
          {click("menu.design"), click("command.design.new"), click("modal.new-design.cancel")}};
}
Way dialog_from_palette() {
  return {"the palette's New design, then Cancel",
          {key("K", {"ctrl"}), Json{{"kind", "text"}, {"text", "New design"}}, key("Return"),
           click("modal.new-design.cancel")}};
}
Way create() { return {"Alt+D, N, Create", {key("D", {"alt"}), key("N"), click("modal.new-design.create")}}; }
// The gap just under the command strip: the window's own chrome.
Way chrome() { return {"a click under the command strip", {Json{{"kind", "click"}, {"from", {800, 58}}}}}; }

// The menus come and go: no dialog, which a session on the mast or a
// transform refuses to open.
std::vector<Way> menus() { return {menu_clicked("menu.design"), f10(), alt_letter("D"), chrome()}; }
std::vector<Way> menus_and_dialogs() {
  return {menu_clicked("menu.design"), f10(), alt_letter("D"), dialog_by_keys(), dialog_from_menu(),
          dialog_from_palette(), chrome()};
}

struct Place {
  const char* name;
  Steps setup;
  std::vector<Way> ways;
  // The key pressed after the n-th way (named `after`), and what it must
  // have done.
  std::function<Steps(std::size_t n, const std::string& after)> key_and_check;
  // After Create: the new design's row holds the keyboard and Down walks on
  // to its first tier, or (false) the place keeps it.
  bool create_takes_the_row = true;
  // Each key's capture differs from the one before it.
  bool key_changes_picture = false;
  // A node whose place on the screen each key moves; empty when none.
  std::string key_moves{};
};

// Down walks on from row `from`, Up walks back: the keys alternate.
std::function<Steps(std::size_t, const std::string&)> walk(const char* from, const char* to, bool by_name) {
  return [=](std::size_t n, const std::string& after) {
    const bool down = n % 2 == 0;
    const std::string name = "After " + after + ", " + (down ? "Down" : "Up") + " walks";
    const char* row = down ? to : from;
    return Steps{key(down ? "Down" : "Up"), by_name ? row_focused(name, row) : focused(name, row)};
  };
}

Place viewport() {
  return {.name = "the viewport",
          .setup = {click("viewport")},
          .ways = menus_and_dialogs(),
          .key_and_check =
              [](std::size_t, const std::string& after) {
                return Steps{key("Left"), expect("After " + after + ", the viewport keeps the keyboard", "viewport",
                                                 {{"state", "focused"}, {"region", true}})};
              },
          .create_takes_the_row = false,
          .key_changes_picture = true,
          // Left turns the stone: the marked facets move on the screen.
          .key_moves = "viewport.selection"};
}

Place tree_row() {
  return {.name = "a row of the project tree",
          .setup = {click("name:2")},
          .ways = menus_and_dialogs(),
          .key_and_check = walk("2", "3", true)};
}

Place facet_table() {
  // The rows of tier 2, in the table's order: Down walks them one by one.
  static const std::vector<std::string> rows{"062", "002", "006", "010", "014", "018", "022", "026"};
  return {.name = "the facet table",
          .setup = {click("name:2"), key("F6"), key("F6")},
          .ways = menus_and_dialogs(),
          .key_and_check = [](std::size_t n, const std::string& after) {
            return Steps{key("Down"), expect("After " + after + ", Down walks the table",
                                             "facet.pc01006/2/generator-1/index-" + rows.at(n),
                                             {{"state", "selected"}})};
          }};
}

Place angle_box() {
  std::vector<Way> ways = menus_and_dialogs();
  // Ctrl+K is the box's own while it takes typed text.
  std::erase_if(ways, [](const Way& way) { return way.name == dialog_from_palette().name; });
  return {.name = "the tier's angle box",
          .setup = {click("name:2"), click("inspector.tier.angle")},
          .ways = ways,
          .key_and_check = [](std::size_t n, const std::string& after) {
            // Tier 2 stands at 42.10 degrees; each Down takes a hundredth off.
            const std::string value = "42.0" + std::to_string(9 - n);
            return Steps{key("Down"), expect("After " + after + ", Down steps the angle", "inspector.tier.angle",
                                             {{"state", "focused"}, {"value", value}})};
          }};
}

Place transform_panel() {
  return {.name = "the transform panel",
          .setup = {key("L", {"ctrl", "shift"})},
          .ways = menus(),
          .key_and_check = walk("transform.ratio", "transform.line.zero", false)};
}

Place live_facet_panel() {
  return {.name = "the tier on the mast",
          .setup = {key("P", {"ctrl", "shift"})},
          .ways = menus(),
          .key_and_check = walk("live-facet.angle", "live-facet.index", false)};
}

// A studio over the panes: the arrows walk its own controls, and the row
// the model focuses beneath it keeps the focus.
Place studio(const char* name, const char* digit) {
  return {.name = name,
          .setup = {key(digit, {"ctrl"})},
          .ways = {menu_clicked("menu.file"), f10(), alt_letter("F"), dialog_by_keys(), dialog_from_menu(), chrome()},
          .key_and_check = [](std::size_t, const std::string& after) {
            return Steps{key("Down"), key("Right"),
                         row_focused("After " + after + ", the covered row keeps the focus", "1")};
          }};
}

// The Bench, which has no Design menu: Space cuts the next notch,
// whatever came and went.
Place bench() {
  return {.name = "the Bench",
          .setup = {key("6", {"ctrl"})},
          .ways = {menu_clicked("menu.file"), f10(), alt_letter("F"), chrome()},
          .key_and_check =
              [](std::size_t, const std::string& after) {
                return Steps{key("Space"),
                             row_focused("After " + after + ", the covered row keeps the focus", "1")};
              },
          .key_changes_picture = true};
}

struct Scripted {
  Json script;
  std::vector<std::size_t> keys;  // the steps of the keys that act, from 0
};

Scripted script_for(const Place& place, bool with_create) {
  Steps steps = place.setup;
  std::vector<std::size_t> keys;
  const auto add = [&](const Steps& more) { steps.insert(steps.end(), more.begin(), more.end()); };
  std::size_t n = 0;
  const auto come_and_go = [&](const Way& way) {
    add(way.steps);
    keys.push_back(steps.size());
    add(place.key_and_check(n++, way.name));
  };
  for (const Way& way : place.ways) come_and_go(way);
  if (with_create && place.create_takes_the_row) {
    add(create().steps);
    add({row_focused("Create takes the keyboard to the new design's row", "New design"), key("Down"),
         row_focused("Down walks on to its first row", "Blank ends")});
  } else if (with_create) {
    come_and_go(create());
  }
  return {Json{{"schema", "orvel-ui-script-v1"}, {"settle", 2}, {"steps", steps}}, keys};
}

// "step N (name): error" for each step that failed, one a line.
std::string failures(const fs::path& capture) {
  std::string text;
  const Json manifest = Json::parse(read_file(capture / "manifest.json"));
  std::size_t n = 0;
  for (const Json& step : manifest.at("steps")) {
    ++n;
    const std::string error = step.value("error", "");
    if (!error.empty()) text += "step " + std::to_string(n) + " (" + step.value("name", "") + "): " + error + "\n";
  }
  return text;
}

struct PlaceCase {
  const char* name;
  std::function<Place()> place;
  bool with_create;
};

void PrintTo(const PlaceCase& place, std::ostream* out) { *out << place.name; }

class KeysAfterOverlays : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(KeysAfterOverlays, TheNextKeyActsWhereTheWindowShowsTheKeyboard) {
  const Driver driver;
  const Place place = GetParam().place();
  const Scripted scripted = script_for(place, GetParam().with_create);
  const fs::path script = driver.home() / "keys.json";
  write_file(script, scripted.script.dump(1));
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, script, capture, {"--import-design", (run_scripts / "pc01006.asc").string()});
  EXPECT_EQ(ended.exit_code, 0) << failures(capture) << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << place.name;
  if (!place.key_changes_picture) return;
  const Json manifest = Json::parse(read_file(capture / "manifest.json"));
  const auto file = [&](std::size_t step, const char* kind) {
    return read_file(capture / manifest.at("steps").at(step).at(kind).get<std::string>());
  };
  ASSERT_FALSE(scripted.keys.empty());
  std::size_t moves_seen = 0;
  for (const std::size_t step : scripted.keys) {
    SCOPED_TRACE("step " + std::to_string(step + 1));
    EXPECT_NE(file(step, "image"), file(step - 1, "image"));
    // A new design has nothing marked on the stone to move.
    const std::string before = place.key_moves.empty() ? "" : node_line(file(step - 1, "semantics"), place.key_moves);
    if (before.empty()) continue;
    EXPECT_NE(node_line(file(step, "semantics"), place.key_moves), before);
    ++moves_seen;
  }
  if (!place.key_moves.empty()) {
    EXPECT_GE(moves_seen, place.ways.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, KeysAfterOverlays,
    ::testing::Values(PlaceCase{"Viewport", viewport, true}, PlaceCase{"TreeRow", tree_row, true},
                      PlaceCase{"FacetTable", facet_table, true}, PlaceCase{"AngleBox", angle_box, true},
                      PlaceCase{"TransformPanel", transform_panel, false},
                      PlaceCase{"TierOnTheMast", live_facet_panel, false},
                      PlaceCase{"CutStudio", [] { return studio("the Cut Studio", "2"); }, false},
                      PlaceCase{"OpticalLab", [] { return studio("the Optical Lab", "3"); }, false},
                      PlaceCase{"RoughStudio", [] { return studio("the Rough Studio", "4"); }, false},
                      PlaceCase{"PatternLibrary", [] { return studio("the Pattern Library", "5"); }, false},
                      PlaceCase{"Bench", bench, false}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Parts a and b of the scripted run on the software presenter: the viewport
// turns the stone after every menu and dialog, and Create from the facet
// table leaves the keys on the new design's row.
TEST(KeysAfterOverlaysScript, TheStoneTurnsAfterEveryMenuAndTheNewRowWalks) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "keys_after_overlays.json", capture,
                                 {"--import-design", (run_scripts / "pc01006.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << failures(capture) << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  expect_keys_after_overlays_captures(capture);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
