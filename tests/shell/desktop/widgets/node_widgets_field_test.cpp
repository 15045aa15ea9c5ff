// The field widget over a real workstation model: what each way of leaving
// a typed text sends, the numeric locale's same-number rule, a model change
// while typing, long values, and the refusal words under a refused field.
#include <fstream>
#include <sstream>

#include "support/mutation.hpp"

#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

const base::TierId field_crown = base::TierId::from_stable_name("desktop-starter-tier", "tier-1");
constexpr std::string_view field_angle = "inspector.tier.angle";

// Drives one field of the model's tree with the mouse and keyboard.
class FieldDriver {
 public:
  FieldDriver(WidgetsHarness& ui, std::string id) : ui(ui), id(std::move(id)) {}

  void frame() {
    ui.frame([&] {
      if (history) {
        // Drawn before the field, as the command strip is above the panes.
        if (ImGui::Button("Undo##history")) (void)ui.station.model.dispatch("edit.undo", "");
        detail::history_controls()[0] = ImGui::GetItemID();
        history_at = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                            (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
      }
      if (const Node* node = detail::node_named(ui.snapshot->root, id); node != nullptr) {
        detail::draw_field(ui.station.model, *node, 0.0f);
      } else if (synthetic.has_value()) {
        detail::draw_field(ui.station.model, *synthetic, 0.0f);
      }
      ImGui::Dummy(ImVec2(10.0f, 200.0f));
      for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
        if (entry.id == id && !entry.part && entry.item_id != 0) {
          box = entry;
          break;
        }
      }
    });
  }
  void click(ImVec2 at) {
    ui.io().AddMousePosEvent(at.x, at.y);
    frame();
    ui.io().AddMouseButtonEvent(0, true);
    frame();
    ui.io().AddMouseButtonEvent(0, false);
    frame();
  }
  void click_box() {
    frame();
    click(ImVec2(box.x + box.w / 2, box.y + box.h / 2));
  }
  void click_away() { click(ImVec2(300.0f, 600.0f)); }
  void type(std::string_view text) {
    ui.io().AddInputCharactersUTF8(std::string(text).c_str());
    frame();
  }
  void press(ImGuiKey key) {
    ui.io().AddKeyEvent(key, true);
    frame();
    ui.io().AddKeyEvent(key, false);
    frame();
  }
  void press_with_ctrl(ImGuiKey key) {
    ui.io().AddKeyEvent(ImGuiMod_Ctrl, true);
    press(key);
    ui.io().AddKeyEvent(ImGuiMod_Ctrl, false);
    frame();
  }
  Node node() { return ui.node(id); }
  std::size_t refusals() const {
    std::size_t count = 0;
    for (const JournalEntry& entry : ui.station.model.journal_since(0)) {
      if (entry.kind == JournalEntry::Kind::refusal) ++count;
    }
    return count;
  }

  WidgetsHarness& ui;
  std::string id;
  std::optional<Node> synthetic;
  detail::LedgerEntry box;
  bool history = false;  // an Undo button that runs the history's undo
  ImVec2 history_at;
};

void field_select_crown(WidgetsHarness& ui, NumericLocale locale) {
  ui.station.application.set_selection(field_crown, application::SelectionSource::program, false);
  ui.station.model.set_numeric_locale(locale);
}

// Types a text the model refuses into the crown's angle and commits it.
void field_refuse_angle(FieldDriver& field) {
  field.click_box();
  field.type("4-4");
  field.press(ImGuiKey_Enter);
  field.frame();
}

TEST(NodeWidgetsField, WhatEachWayOfLeavingSends) {
  struct Case {
    const char* what;
    NumericLocale locale;
    const char* typed;  // null: the box is entered and left untouched
    ImGuiKey key;       // ImGuiKey_None: left by clicking elsewhere
    const char* value;  // the angle afterwards
    bool draft_differs; // while typing
  };
  const Case cases[] = {
      {"Enter on a typed angle", NumericLocale::en_us, "43", ImGuiKey_Enter, "43.00", true},
      {"leaving a typed angle", NumericLocale::en_us, "43", ImGuiKey_None, "43.00", true},
      {"Escape on a typed angle", NumericLocale::en_us, "43", ImGuiKey_Escape, "42.00", true},
      {"leaving the same number written otherwise", NumericLocale::de_de, "42,0", ImGuiKey_None, "42,00", false},
      {"leaving another number in the German locale", NumericLocale::de_de, "43,5", ImGuiKey_None, "43,50", true},
      {"letters are filtered out of a number", NumericLocale::en_us, "4a4", ImGuiKey_Enter, "44.00", true},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    field_select_crown(ui, c.locale);
    FieldDriver field(ui, std::string(field_angle));
    field.click_box();
    bool differs = false;
    if (c.typed != nullptr) {
      field.type(c.typed);
      differs = field.box.draft_differs;
      EXPECT_EQ(field.box.shown, std::string(c.typed).find('a') == std::string::npos ? c.typed : "44") << c.what;
    }
    if (c.key == ImGuiKey_None) {
      field.click_away();
    } else {
      field.press(c.key);
    }
    field.frame();
    EXPECT_EQ(field.node().value, c.value) << c.what;
    EXPECT_EQ(differs, c.draft_differs) << c.what;
    EXPECT_EQ(field.refusals(), 0u) << c.what;
    // The box shows the node's text again once it is left.
    EXPECT_EQ(field.box.shown, c.value) << c.what;
  }
}

TEST(NodeWidgetsField, EnterOnAnUnchangedFieldSendsItsTextAndLeavingSendsNothing) {
  WidgetsHarness ui;
  field_select_crown(ui, NumericLocale::en_us);
  FieldDriver field(ui, std::string(field_angle));
  // A refused text stays in the box; sending it again is refused again,
  // which makes every send visible in the journal.
  field_refuse_angle(field);
  ASSERT_TRUE(detail::has(field.node(), State::invalid));
  ASSERT_EQ(field.node().draft, "4-4");
  const std::size_t refused = field.refusals();
  ASSERT_GE(refused, 1u);
  field.click_box();
  field.click_away();
  EXPECT_EQ(field.refusals(), refused) << "leaving an unchanged field sends nothing";
  field.click_box();
  field.press(ImGuiKey_Enter);
  EXPECT_EQ(field.refusals(), refused + 1) << "Enter sends the unchanged text";
  field.click_box();
  field.press(ImGuiKey_Escape);
  EXPECT_EQ(field.refusals(), refused + 1) << "Escape sends nothing";
}

// Esc on a field that shows a refused value cancels it: the applied value
// comes back, the refusal goes, and nothing is sent; alike while the box
// is typed in and while it only has the focus.
TEST(NodeWidgetsField, EscapeOnARefusedFieldBringsBackTheAppliedValue) {
  for (const bool typing : {true, false}) {
    SCOPED_TRACE(typing ? "typing in the box" : "the box focused");
    WidgetsHarness ui;
    field_select_crown(ui, NumericLocale::en_us);
    FieldDriver field(ui, std::string(field_angle));
    field_refuse_angle(field);
    ASSERT_TRUE(detail::has(field.node(), State::invalid));
    ASSERT_EQ(field.box.shown, "4-4");
    const std::size_t refused = field.refusals();
    if (typing) {
      field.click_box();
      field.type("7");
    }
    field.press(ImGuiKey_Escape);
    field.frame();
    const Node after = field.node();
    EXPECT_FALSE(detail::has(after, State::invalid));
    EXPECT_EQ(after.value, "42.00");
    EXPECT_EQ(field.box.shown, "42.00");
    EXPECT_EQ(ui.station.model.refused_field(), "");
    EXPECT_EQ(field.refusals(), refused) << "Escape sends nothing";
  }
}

TEST(NodeWidgetsField, SameNumberRuleOfTheLocale) {
  struct Case {
    NumericLocale locale;
    const char* value;
    const char* typed;
    bool differs;
  };
  const Case cases[] = {
      {NumericLocale::de_de, "1,5", "1,50", false},
      {NumericLocale::de_de, "1,5", "1.5", true},
      {NumericLocale::de_de, "\xE2\x89\x88" "1,5", "1,5", true},  // a rounded value is never the same
      {NumericLocale::en_us, "1.5", "1.50", false},
      {NumericLocale::en_us, "1.5", "1.6", true},
  };
  for (const Case& c : cases) {
    WidgetsHarness ui;
    ui.station.model.set_numeric_locale(c.locale);
    FieldDriver field(ui, "test.number");
    Node node;
    node.id = "test.number";
    node.role = Role::numeric_field;
    node.name = "Number";
    node.value = c.value;
    node.actions = {ActionKind::focus, ActionKind::set_value};
    field.synthetic = node;
    field.click_box();
    field.type(c.typed);
    EXPECT_EQ(field.box.shown, c.typed);
    EXPECT_EQ(field.box.draft_differs, c.differs) << c.value << " / " << c.typed;
  }
}

TEST(NodeWidgetsField, AModelChangeWhileTypingWinsWithNoCommit) {
  WidgetsHarness ui;
  field_select_crown(ui, NumericLocale::en_us);
  FieldDriver field(ui, std::string(field_angle));
  field.click_box();
  field.type("50");
  // A stepper press from the keyboard changes the value under the box.
  ASSERT_TRUE(ui.station.model.dispatch_action({0, std::string(field_angle), ActionKind::increment, ""}));
  const std::string stepped = field.node().value;
  ASSERT_NE(stepped, "42.00");
  field.frame();
  EXPECT_EQ(field.box.shown, stepped);
  field.press(ImGuiKey_Escape);
  field.frame();
  EXPECT_EQ(field.node().value, stepped);
}

// The box holds the keyboard while the model changes its value (the angle
// stepped as Down does, the designed RI set) and takes the new value.
// Ctrl+Z in the box then has no text of its own to undo: the value it
// showed before is the history's, not the box's, so the box keeps the new
// value and, let go, sends nothing; the history's Undo then takes the
// change back, and Redo brings it again.
TEST(NodeWidgetsField, TheBoxNeverSendsBackTheValueItShowedBeforeAChange) {
  struct Case {
    const char* field;
    const char* command;  // changes the value while the box has the keyboard
    const char* argument;
    const char* before;
    const char* after;
    bool by_history_button;  // let go to the Undo button, else by a click elsewhere
  };
  const Case cases[] = {
      {"inspector.tier.angle", "tier.stepAngle", "-0.01", "42.00", "41.99", false},
      {"inspector.tier.angle", "tier.stepAngle", "-0.01", "42.00", "41.99", true},
      {"inspector.design.ri.designed", "design.setDesignedRi", "2", "", "2.00", false},
      {"inspector.design.ri.designed", "design.setDesignedRi", "2", "", "2.00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.by_history_button ? ", left for the Undo button" : ", left by a click"));
    WidgetsHarness ui;
    field_select_crown(ui, NumericLocale::en_us);
    FieldDriver field(ui, c.field);
    field.history = c.by_history_button;
    field.click_box();
    ASSERT_EQ(field.box.shown, c.before);
    ASSERT_TRUE(ui.station.model.dispatch(c.command, c.argument));
    field.frame();
    ASSERT_EQ(field.box.shown, c.after);
    const std::uint64_t changed = ui.station.application.history_token();
    field.press_with_ctrl(ImGuiKey_Z);
    EXPECT_EQ(field.box.shown, c.after) << "the box undid the model's change in its text";
    if (c.by_history_button) {
      field.click(field.history_at);
    } else {
      field.click_away();
      EXPECT_EQ(ui.station.application.history_token(), changed) << "leaving sent a text";
      ASSERT_TRUE(ui.station.model.dispatch("edit.undo", ""));
    }
    field.frame();
    EXPECT_EQ(field.node().value, c.before);
    EXPECT_EQ(field.box.shown, c.before);
    EXPECT_FALSE(ui.station.application.can_undo());
    ASSERT_TRUE(ui.station.application.can_redo());
    ASSERT_TRUE(ui.station.model.dispatch("edit.redo", ""));
    field.frame();
    EXPECT_EQ(field.node().value, c.after);
  }
}

// A text typed in the box and not sent goes when the history's Undo button
// takes the keyboard from it: the button takes one step back, the step the
// button named, and that step is left to redo. Sent on leaving, the text
// would have been a step of its own that the button took back instead.
TEST(NodeWidgetsField, ATypedTextGoesWhenTheUndoButtonTakesTheKeyboard) {
  WidgetsHarness ui;
  field_select_crown(ui, NumericLocale::en_us);
  FieldDriver field(ui, std::string(field_angle));
  field.history = true;
  field.click_box();
  ASSERT_TRUE(ui.station.model.dispatch("tier.stepAngle", "-0.01"));
  field.frame();
  field.press_with_ctrl(ImGuiKey_A);
  field.type("45");
  ASSERT_EQ(field.box.shown, "45");
  field.click(field.history_at);
  field.frame();
  EXPECT_EQ(field.node().value, "42.00");
  EXPECT_EQ(field.box.shown, "42.00");
  EXPECT_FALSE(ui.station.application.can_undo());
  ASSERT_TRUE(ui.station.model.dispatch("edit.redo", ""));
  field.frame();
  EXPECT_EQ(field.node().value, "41.99") << "the redo is the step, not the typed text";
  EXPECT_EQ(field.refusals(), 0u);
}

TEST(NodeWidgetsField, ALongValueIsNeverCut) {
  // 300 bytes with two-byte characters across the old 127-byte edge.
  std::string long_text;
  while (long_text.size() < 300) long_text += "Gr\xC3\xBC\xC3\x9F ";
  WidgetsHarness ui;
  FieldDriver field(ui, "inspector.design.ri.working");
  field.click_box();
  field.type(long_text);
  EXPECT_EQ(field.box.shown, long_text);
  field.press(ImGuiKey_Enter);
  field.frame();
  const Node refused = field.node();
  ASSERT_TRUE(detail::has(refused, State::invalid));
  EXPECT_EQ(refused.draft, long_text);
  // Enter again on the unchanged box sends the whole text, not a cut one.
  field.click_box();
  EXPECT_EQ(field.box.shown, long_text);
  field.press(ImGuiKey_Enter);
  field.frame();
  EXPECT_EQ(field.node().draft, long_text);
  EXPECT_TRUE(field.box.whole_shown_below);
}

TEST(NodeWidgetsField, LiveFieldsCommitPerChangeAndDisabledFieldsNever) {
  struct Case {
    const char* id;
    bool disabled;
    bool committed_before_enter;
  };
  for (const Case c : {Case{"live-facet.angle", false, true}, Case{"test.plain", false, false}}) {
    WidgetsHarness ui;
    FieldDriver field(ui, c.id);
    Node node;
    node.id = c.id;
    node.role = Role::numeric_field;
    node.name = "Angle";
    node.value = "42.00";
    node.actions = {ActionKind::focus, ActionKind::set_value};
    field.synthetic = node;
    field.click_box();
    field.type("43");
    field.frame();
    // A commit makes the box adopt the text as shown: it no longer differs.
    EXPECT_EQ(field.box.draft_differs, !c.committed_before_enter) << c.id;
  }
  WidgetsHarness ui;
  field_select_crown(ui, NumericLocale::en_us);
  FieldDriver field(ui, "test.disabled");
  Node node = ui.node(field_angle);
  node.id = "test.disabled";
  node.states = {State::disabled};
  field.synthetic = node;
  field.click_box();
  field.type("43");
  field.press(ImGuiKey_Enter);
  EXPECT_EQ(field.box.shown, "42.00");
  EXPECT_FALSE(field.box.enabled);
}

std::string field_golden(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_DESKTOP_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NodeWidgetsField, RefusalWords) {
  WidgetsHarness ui;
  field_select_crown(ui, NumericLocale::en_us);
  FieldDriver field(ui, std::string(field_angle));
  field_refuse_angle(field);
  std::string out;
  const auto words_of = [&](const Node& node) {
    std::string words;
    ui.frame([&] { words = detail::refusal_words(ui.station.model, node, nullptr); });
    return words;
  };
  // The model's refusal node gives the reason.
  out += words_of(field.node()) + "\n";
  // Typed again since the refusal.
  field.click_box();
  field.type("45-");
  out += words_of(field.node()) + "\n";
  Node other;
  other.id = "modal.copy-name.name";
  other.states = {State::invalid};
  other.draft = "x/y";
  other.value = "Round copy";
  out += words_of(other) + "\n";
  other.value.clear();
  out += words_of(other) + "\n";
  other.id = "transform.scale";
  out += words_of(other) + "\n";
  EXPECT_EQ(out, field_golden("refusal_words.txt"));
}

TEST(NodeWidgetsField, ARefusedFieldIsMarkedInTheLedger) {
  struct Case {
    const char* draft;
    const char* probe;
    bool words;
  };
  for (const Case c : {Case{"x", nullptr, true}, Case{"", nullptr, false}, Case{"x", "refusal-unquoted", false}}) {
    WidgetsHarness ui;
    if (c.probe != nullptr) setenv("ORVEL_UI_LEDGER_PROBE", c.probe, 1);
    Node node;
    node.id = "test.refused";
    node.role = Role::text_field;
    node.name = "Name";
    node.value = "kept";
    node.draft = c.draft;
    node.states = {State::invalid};
    node.actions = {ActionKind::focus, ActionKind::set_value};
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    unsetenv("ORVEL_UI_LEDGER_PROBE");
    const auto& ledger = detail::frame_ledger();
    ASSERT_GE(ledger.size(), 2u);
    const detail::LedgerEntry& mark = ledger.back();
    EXPECT_EQ(mark.mark, "invalid");
    EXPECT_TRUE(mark.part);
    if (c.words) {
      EXPECT_EQ(mark.text, "\xE2\x80\x9Cx\xE2\x80\x9D refused; the field keeps kept.");
      EXPECT_EQ(mark.item_id, 0u);
    } else {
      EXPECT_EQ(mark.text, ledger[ledger.size() - 2].text);  // a copy of the field's entry
    }
  }
}

bool field_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3
                             : (byte & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Damaged texts, both as the value a field shows and as what is typed into
// it: nothing crashes, and no text that is not whole UTF-8 reaches the
// model however the field is left.
TEST(NodeWidgetsField, DamagedTextsNeverReachTheModelAsBrokenUtf8) {
  const std::vector<std::string> fixtures = {"1.54", "Quartz (rock crystal)", "Gr\xC3\xBC\xC3\x9F \xE2\x89\x88" "1,5",
                                             std::string(200, '7')};
  WidgetsHarness ui;
  Node node;
  node.id = "inspector.design.ri.working";
  node.role = Role::text_field;
  node.name = "Working RI";
  node.actions = {ActionKind::focus, ActionKind::set_value};
  // Where the model's own field of that id is drawn: the damaged ones are
  // drawn in its place.
  FieldDriver field(ui, node.id);
  field.frame();
  const ImVec2 box(field.box.x + field.box.w / 2, field.box.y + field.box.h / 2);
  test_support::Mutator typed_mutator(20261215);
  const std::size_t runs = test_support::run_mutations(fixtures, 79, test_support::mutation_runs(60), [&](std::string_view damaged) {
    // The damaged text as the value shown, then typed over it.
    node.value = std::string(damaged);
    ui.io().AddMousePosEvent(box.x, box.y);
    ui.io().AddMouseButtonEvent(0, true);
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    ui.io().AddMouseButtonEvent(0, false);
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    ui.io().AddKeyEvent(ImGuiKey_Enter, true);
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    ui.io().AddKeyEvent(ImGuiKey_Enter, false);
    EXPECT_TRUE(field_valid_utf8(ui.node(node.id).draft)) << "the shown text, damaged";
    const std::string again = typed_mutator.mutate(damaged);
    ui.io().AddInputCharactersUTF8(again.c_str());
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    ui.io().AddKeyEvent(ImGuiKey_Enter, true);
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    ui.io().AddKeyEvent(ImGuiKey_Enter, false);
    ui.frame([&] { detail::draw_field(ui.station.model, node, 0.0f); });
    EXPECT_TRUE(field_valid_utf8(ui.node(node.id).draft)) << "the typed text, damaged";
  });
  EXPECT_GT(runs, 0u);
  for (const JournalEntry& entry : ui.station.model.journal_since(0)) {
    EXPECT_TRUE(field_valid_utf8(entry.words)) << entry.words;
    EXPECT_TRUE(field_valid_utf8(entry.subject)) << entry.subject;
  }
  EXPECT_TRUE(field_valid_utf8(ui.node("inspector.design.ri.working").draft));
}

}  // namespace
}  // namespace orvel::shell::desktop
