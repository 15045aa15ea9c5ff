// Acts on nodes of the tree and the activation key: a node's own bindings
// answer first, the nodes without bindings are known by their ids.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

#include "support/temporary_folder.hpp"
#include "live_facet_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

std::string actions_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

std::string actions_subject(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().subject;
}

// The subjects of the refusals journaled since `after`: a command that ran
// and was refused names itself there.
std::vector<std::string> actions_refused_commands(WorkstationModel& model, std::uint64_t after) {
  std::vector<std::string> subjects;
  for (const JournalEntry& entry : model.journal_since(after)) {
    if (entry.kind == JournalEntry::Kind::refusal) subjects.push_back(entry.subject);
  }
  return subjects;
}

ActionRequest actions_request(std::string id, ActionKind kind, std::string value = "") {
  return ActionRequest{0, std::move(id), kind, std::move(value)};
}

// The first tier of the current design whose angle may be typed.
const domain::Tier* actions_free_tier(const application::Application& application) {
  const domain::Design* design = application.current_design();
  if (design == nullptr) return nullptr;
  for (const domain::Tier& tier : design->tiers) {
    const auto& construction = tier.generator.construction;
    if (!construction || !domain::solves_angle(construction->kind)) return &tier;
  }
  return nullptr;
}

double actions_angle_of(const application::Application& application, const base::TierId& id) {
  for (const domain::Tier& tier : application.current_design()->tiers) {
    if (tier.id == id) return tier.generator.mast_angle_radians;
  }
  ADD_FAILURE() << "no tier " << id.to_string();
  return 0.0;
}

// The text a refused field keeps, as the next frame shows it; none when
// the frame has no such node.
std::optional<std::string> actions_draft_of(WorkstationModel& model, std::string_view id) {
  const auto snapshot = testing::expect_sound_tree(model);
  const Node* field = snapshot ? testing::find_node(snapshot->root, id) : nullptr;
  if (field == nullptr) return std::nullopt;
  return field->draft;
}

constexpr double actions_hundredth = 0.01 * std::numbers::pi / 180.0;

// A node with bindings answers only through them: its binding of the act's
// kind runs, with the binding's own argument; an act it has no binding for
// is refused, though the id rules would read its id.
TEST(WorkstationActions, ANodeWithBindingsRunsOnlyItsOwnBinding) {
  Workstation work;
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* crown = testing::find_node(snapshot->root, "command.view.stone.crown");
  ASSERT_NE(crown, nullptr);
  ASSERT_FALSE(crown->bindings.empty());
  work.model.take_viewport_requests();

  struct Case {
    const char* id;
    ActionKind kind;
    const char* value;
    const char* code;                           // empty: success
    std::vector<ViewportRequest> requested;
  };
  const std::vector<Case> cases = {
      // The item's own argument, not the request's value, and not the
      // command its id names.
      {"command.view.stone.crown", ActionKind::invoke, "Pavilion", "", {{"view", "Crown"}}},
      // No binding of that kind: refused.
      {"command.view.stone.crown", ActionKind::dismiss, "", "unsupported_semantic_action", {}},
      {"command.view.stone.crown", ActionKind::cancel, "", "unsupported_semantic_action", {}},
      {"viewport.view.pavilion", ActionKind::invoke, "", "", {{"view", "Pavilion"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const base::Expected<void> result = work.model.dispatch_action(actions_request(c.id, c.kind, c.value));
    EXPECT_EQ(actions_code(result), c.code);
    if (!result) {
      EXPECT_EQ(actions_subject(result), c.id);
    }
    EXPECT_EQ(work.model.take_viewport_requests(), c.requested);
  }
}

// Whether the tree as shown now holds a node of this id that answers acts
// through bindings: an act on such a node never reaches the id rules.
bool actions_bound_node(WorkstationModel& model, std::string_view id) {
  const auto snapshot = testing::expect_sound_tree(model);
  const Node* node = snapshot ? testing::find_node(snapshot->root, id) : nullptr;
  return node != nullptr && std::any_of(node->bindings.begin(), node->bindings.end(),
                                        [](const Binding& binding) { return binding.route == BindingRoute::act; });
}

// An id that no node with bindings has is read by the fixed rules of ids,
// one row per rule: what it runs is seen in the viewport's requests, in the
// command a refusal names, or in what changed.
TEST(WorkstationActions, AnIdWithoutABoundNodeFollowsTheIdRules) {
  const domain::Design other = test_support::round_design();
  const base::TierId other_tier = other.tiers.front().id;
  const std::string other_facet = domain::expanded(other)->facets.front().semantic_id.to_string();
  struct Case {
    std::string name;
    std::function<void(Workstation&)> before;  // may be empty
    std::string id;
    ActionKind kind;
    std::string value;
    std::string code;     // empty: success
    std::string subject;  // of the failure
    std::vector<ViewportRequest> requested;
    std::vector<std::string> refused;  // the commands a refusal names
    std::function<void(Workstation&)> after;  // may be empty
    bool no_designs = false;
  };
  // The command the rule ran refused in its own words.
  const std::string refused_by_command = "(the command's own)";
  const auto open_live = [](Workstation& work) {
    work.model.open_session(testing::opened(
        LiveFacetSession::begin_new(work.application, domain::FacetSide::crown, 0)));
  };
  // The presentation view shows the stone alone: no panel, no toolbar.
  const auto present = [](Workstation& work) { ASSERT_TRUE(work.model.dispatch("view.presentation", "on")); };
  const auto hide_diagnostics = [present](Workstation& work) {
    work.model.add_diagnostic(ShellDiagnostic{"renderer.fallback_active", "warning", "Drawn in software.",
                                              "nowhere.evidence"});
    present(work);
  };
  const auto present_a_tier = [present](Workstation& work) {
    ASSERT_TRUE(work.model.dispatch("selection.tier", actions_free_tier(work.application)->id.to_string()));
    ASSERT_NE(work.model.active_angle(), nullptr);
    present(work);
  };
  const std::vector<Case> cases = {
      {"a command not shown, with the act's value", {}, "command.viewport.view", ActionKind::invoke, "Pavilion",
       "", "", {{"view", "Pavilion"}}, {}, {}},
      {"a strip button not shown", {}, "strip.command.viewport.view", ActionKind::invoke, "Crown", "", "",
       {{"view", "Crown"}}, {}, {}},
      {"a strip button of no command", {}, "strip.command.nowhere.toBeFound", ActionKind::invoke, "", refused_by_command, "",
       {}, {"nowhere.toBeFound"}, {}},
      {"the tier's edit button", {}, "inspector.tier.edit", ActionKind::invoke, "", refused_by_command, "", {}, {"liveFacet.edit"}, {}},
      {"the job's cancel button", {}, "job.cancel", ActionKind::invoke, "", refused_by_command, "", {}, {"job.cancel"}, {}},
      {"follow the points again", {}, "inspector.tier.follow-again", ActionKind::invoke, "", refused_by_command, "", {},
       {"tier.followAgain"}, {}},
      // A new tier on the crown turns the view onto the crown.
      {"a new tier of a side", {}, "menu.design.new-tier.Crown", ActionKind::invoke, "", "", "", {{"view", "3/4"}}, {},
       [](Workstation& work) {
         ASSERT_NE(work.model.live_facet(), nullptr);
         EXPECT_EQ(work.model.live_facet()->mast().side, domain::FacetSide::crown);
       }},
      {"the viewport's More", {}, "viewport.more", ActionKind::invoke, "", "", "", {{"more", ""}}, {}, {}},
      {"a diagnostic's row not shown", hide_diagnostics, "", ActionKind::invoke, "", refused_by_command, "", {},
       {"nowhere.evidence"}, {}},
      {"the rock not shown", present, "viewport.render.rock", ActionKind::invoke, "", "", "", {{"rock", "on"}}, {},
       {}},
      // With no question open there is nothing to keep; the act still runs.
      {"keep editing, no question open", {}, "modal.close.keep", ActionKind::invoke, "", "", "", {}, {}, {}},
      {"cut and close, no question open", {}, "modal.close.cut", ActionKind::invoke, "", refused_by_command, "", {},
       {"window.cutAndClose"}, {}},
      {"discard and close, no question open", {}, "modal.close.discard", ActionKind::invoke, "", "", "", {}, {},
       [](Workstation& work) { EXPECT_TRUE(work.model.close_ready()); }},
      {"the angle field not shown, a step up", present_a_tier, "inspector.tier.angle", ActionKind::increment, "", "",
       "", {}, {}, [](Workstation& work) {
         const domain::Tier* tier = work.model.selected_tier();
         ASSERT_NE(tier, nullptr);
         // A hundredth of a degree up from the angle the design was made with.
         const domain::Design made = test_support::starter_design();
         const auto before = std::find_if(made.tiers.begin(), made.tiers.end(),
                                          [tier](const domain::Tier& each) { return each.id == tier->id; });
         ASSERT_NE(before, made.tiers.end());
         EXPECT_NEAR(base::degrees(tier->generator.mast_angle_radians),
                     base::degrees(before->generator.mast_angle_radians) + 0.01, 1e-9);
       }},
      // With no design the standard views are shown without bindings.
      {"a standard view with no design", {}, "viewport.view.pavilion", ActionKind::invoke, "", "", "",
       {{"view", "Pavilion"}}, {}, {}, true},
      {"a standard view of no name", {}, "viewport.view.top", ActionKind::invoke, "", "invalid_viewport_view",
       "viewport.view.top", {}, {}, {}},
      {"a render setting not shown, with a value", present, "viewport.render.head-shadow", ActionKind::invoke, "15",
       "", "", {{"head_shadow", "15"}}, {}, {}},
      // Any name after the prefix runs the command it names, listed or not.
      {"a render name no setting shows, with a value", present, "viewport.render.labels", ActionKind::invoke, "on",
       "", "", {{"labels", "on"}}, {}, {}},
      {"a render setting without a value", {}, "viewport.render.nowhere-at-all", ActionKind::invoke, "",
       "unsupported_semantic_action", "viewport.render.nowhere-at-all", {}, {}, {}},
      {"a render setting of no name, with a value", present, "viewport.render.", ActionKind::invoke, "on",
       "unsupported_semantic_action", "viewport.render.", {}, {}, {}},
      // What the preview cannot draw is refused, and nothing reaches it.
      {"a head shadow past its list", present, "viewport.render.head-shadow", ActionKind::invoke, "1e308",
       "head_shadow_invalid", "1e308", {}, {"viewport.head_shadow"}, {}},
      {"a head shadow below its list", present, "viewport.render.head-shadow", ActionKind::invoke, "-5",
       "head_shadow_invalid", "-5", {}, {"viewport.head_shadow"}, {}},
      {"a dispersion no material nears", present, "viewport.render.dispersion", ActionKind::invoke, "1e50",
       "dispersion_invalid", test_support::starter_design().stable_key, {}, {"viewport.dispersion"},
       [](Workstation& work) {
         const domain::Design* design = work.application.current_design();
         ASSERT_NE(design, nullptr);
         EXPECT_EQ(design->working_material, test_support::starter_design().working_material);
         EXPECT_FALSE(work.application.can_undo());
       }},
      {"a tier not listed", present, "tier." + other_tier.to_string(), ActionKind::select, "", "", "", {}, {},
       [other_tier](Workstation& work) {
         EXPECT_EQ(work.application.selection().source, application::SelectionSource::accessibility);
         EXPECT_EQ(work.application.selection().primary, application::SelectionObject(other_tier));
       }},
      {"a design not listed", present, "design." + other.id.to_string(), ActionKind::select, "", "", "", {}, {},
       [&other](Workstation& work) {
         EXPECT_EQ(work.application.selection().source, application::SelectionSource::accessibility);
         EXPECT_EQ(work.application.selection().primary, application::SelectionObject(other.id));
       }},
      {"a facet not listed", present, "facet." + other_facet, ActionKind::select, "", "", "", {}, {},
       [](Workstation& work) {
         EXPECT_EQ(work.application.selection().source, application::SelectionSource::accessibility);
       }},
      {"a tier of no identifier", {}, "tier.nothex", ActionKind::select, "", "invalid_semantic_tier", "tier.nothex",
       {}, {}, {}},
      {"a design of no identifier", {}, "design.nowhere", ActionKind::select, "", refused_by_command, "", {}, {"selection.design"},
       {}},
      {"a facet of no identifier", {}, "facet.nowhere", ActionKind::select, "", "semantic_facet_not_found",
       "accessibility:nowhere", {}, {"selection.facet"}, {}},
      {"Escape on a live facet id", open_live, "live-facet.nowhere", ActionKind::cancel, "", "", "", {}, {},
       [](Workstation& work) { EXPECT_EQ(work.model.live_facet(), nullptr); }},
      {"a live facet id without a session", {}, "live-facet.nowhere", ActionKind::cancel, "",
       "unsupported_semantic_action", "live-facet.nowhere", {}, {}, {}},
      {"Escape on the job", {}, "job.cancel", ActionKind::cancel, "", refused_by_command, "", {}, {"job.cancel"}, {}},
      {"anything else", {}, "nowhere.at.all", ActionKind::invoke, "", "unsupported_semantic_action",
       "nowhere.at.all", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation work(c.no_designs ? testing::project_with({})
                                  : testing::project_with({test_support::starter_design(), other}));
    if (c.before) c.before(work);
    std::string id = c.id;
    if (id.empty()) id = "diagnostic.renderer.fallback_active." + std::to_string(work.model.diagnostics().size() - 1);
    if (actions_bound_node(work.model, id)) {
      ADD_FAILURE() << "a node with bindings answers " << id;
      continue;
    }
    work.model.take_viewport_requests();
    const std::uint64_t seen = work.model.journal_sequence();
    const base::Expected<void> result = work.model.dispatch_action(actions_request(id, c.kind, c.value));
    if (c.code == refused_by_command) {
      // The command ran and was refused in its own words.
      EXPECT_FALSE(result);
    } else {
      EXPECT_EQ(actions_code(result), c.code);
      if (!result) EXPECT_EQ(actions_subject(result), c.subject);
    }
    EXPECT_EQ(work.model.take_viewport_requests(), c.requested);
    EXPECT_EQ(actions_refused_commands(work.model, seen), c.refused);
    if (c.after) c.after(work);
  }
}

// A typed binding takes the request's value; the field is named while its
// command runs, so a refusal keeps the text there, and only then.
TEST(WorkstationActions, ATypedBindingRunsWithTheValueAndNamesItsFieldOnlyMeanwhile) {
  constexpr std::string_view field_id = "inspector.design.ri.working";
  Workstation work;
  ASSERT_NE(work.application.current_design(), nullptr);
  ASSERT_TRUE(work.model.dispatch("selection.design", work.application.current_design()->id.to_string()));
  auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* field = testing::find_node(snapshot->root, field_id);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->bindings.size(), 1u);
  ASSERT_TRUE(field->bindings.front().typed);

  ASSERT_TRUE(work.model.dispatch_action(actions_request(std::string(field_id), ActionKind::set_value, "1.6")));
  snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  field = testing::find_node(snapshot->root, field_id);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, "1.60");

  const base::Expected<void> refused =
      work.model.dispatch_action(actions_request(std::string(field_id), ActionKind::set_value, "no such stone"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(work.model.refused_field(), field_id);
  EXPECT_EQ(actions_draft_of(work.model, field_id), "no such stone");
  ASSERT_FALSE(work.model.dispatch("nowhere.toBeFound", ""));
  EXPECT_TRUE(work.model.refused_field().empty());
}

// A tier whose angle may be typed, selected, so that its angle field exists.
class ActionsAngleField : public ::testing::Test {
 protected:
  void SetUp() override {
    const domain::Tier* tier = actions_free_tier(work.application);
    ASSERT_NE(tier, nullptr);
    id = tier->id;
    before = tier->generator.mast_angle_radians;
    ASSERT_TRUE(work.model.dispatch("selection.tier", id.to_string()));
    ASSERT_NE(work.model.active_angle(), nullptr);
  }

  Workstation work;
  base::TierId id;
  double before = 0.0;
};

TEST_F(ActionsAngleField, StepsAndCancels) {
  // A step commits at once, a hundredth of a degree on the shown text.
  ASSERT_TRUE(work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::increment)));
  const double up = actions_angle_of(work.application, id);
  EXPECT_NEAR(up, before + actions_hundredth, actions_hundredth / 2.0);
  ASSERT_TRUE(work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::decrement)));
  EXPECT_NEAR(actions_angle_of(work.application, id), up - actions_hundredth, 1e-12);

  // Escape drops a typed edit without touching the tier.
  const double now = actions_angle_of(work.application, id);
  NumericControl* field = work.model.active_angle();
  ASSERT_NE(field, nullptr);
  field->replace("12");
  ASSERT_TRUE(field->editing());
  ASSERT_TRUE(work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::cancel)));
  field = work.model.active_angle();
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->editing());
  EXPECT_NE(field->buffer(), "12");
  EXPECT_EQ(actions_angle_of(work.application, id), now);

  // An act the field does not take.
  EXPECT_EQ(actions_code(work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::dismiss))),
            "unsupported_semantic_action");
}

TEST_F(ActionsAngleField, ATypedAngleIsRefusedAtTheFieldThenTaken) {
  const base::Expected<void> result =
      work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::set_value, "95"));
  ASSERT_FALSE(result);
  EXPECT_EQ(work.model.refused_field(), "inspector.tier.angle");
  EXPECT_EQ(actions_angle_of(work.application, id), before);
  // The refusal keeps the typed text at the field.
  EXPECT_EQ(actions_draft_of(work.model, "inspector.tier.angle"), "95");
  // The field and text were named only while the command ran: a later
  // refusal of a command from nowhere names no field.
  ASSERT_FALSE(work.model.dispatch("nowhere.toBeFound", ""));
  EXPECT_TRUE(work.model.refused_field().empty());

  ASSERT_TRUE(work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::set_value, "41")));
  EXPECT_NEAR(actions_angle_of(work.application, id), 41.0 * std::numbers::pi / 180.0, 1e-12);
  EXPECT_TRUE(work.model.refused_field().empty());
}

// A step past 0 or 90 degrees, by a key (the command alone) or by an act on
// the field, is refused in the field's name with what it keeps, and asks for
// no typing: nothing was typed.
TEST_F(ActionsAngleField, AStepPastEitherEndNamesTheFieldAndWhatItKeeps) {
  struct Case {
    std::string end;
    std::string step;
    bool by_key;
  };
  // A hair inside either end, shown as the end itself: a step from the
  // shown text goes past it. (At 90 or 0 the tier would be the girdle's or
  // the table's own facet.)
  const std::vector<Case> cases{
      {"89.996", "0.01", true}, {"89.996", "0.01", false}, {"0.004", "-0.01", true}, {"0.004", "-0.01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end + (c.by_key ? " by a key" : " by an act"));
    const base::Expected<void> set =
        work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::set_value, c.end));
    ASSERT_TRUE(set) << set.error().front().code.string();
    const double at_end = actions_angle_of(work.application, id);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* field = testing::find_node(snapshot->root, "inspector.tier.angle");
    ASSERT_NE(field, nullptr);
    const std::string name = field->name;
    const std::string shown = field->value;

    const base::Expected<void> stepped =
        c.by_key ? work.model.dispatch("tier.stepAngle", c.step)
                 : work.model.dispatch_action(actions_request("inspector.tier.angle",
                                                              c.step.starts_with("-") ? ActionKind::decrement
                                                                                      : ActionKind::increment));
    ASSERT_FALSE(stepped);
    EXPECT_EQ(actions_angle_of(work.application, id), at_end);
    EXPECT_EQ(work.model.refused_field(), "inspector.tier.angle");
    const auto after = testing::expect_sound_tree(work.model);
    ASSERT_NE(after, nullptr);
    const Node* words = testing::find_node(after->root, "inspector.refusal");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->value, name + " refused: the angle is from 0 to 90 degrees, so the step goes no further. "
                                   "The angle stays " + shown + "\u00b0.");
    const Node* kept = testing::find_node(after->root, "inspector.tier.angle");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value, shown);
  }
}

domain::MeetPoint actions_meet(std::uint32_t crown, std::uint32_t girdle) {
  return {{domain::FacetReference{test_support::tier_id_for("crown-mains"), crown, 96},
           domain::FacetReference{test_support::tier_id_for("crown-mains"), crown + 12, 96},
           domain::FacetReference{test_support::tier_id_for("girdle"), girdle, 96}}};
}

// A tier whose points solve its angle refuses a typed or stepped angle at
// the field, before any command; Escape still drops the edit.
TEST(WorkstationActions, AnAngleSolvedByPointsIsLocked) {
  struct Case {
    domain::ConstructionKind kind;
    std::size_t points;
    std::vector<base::DiagnosticParameter> parameters;
  };
  const Case cases[] = {
      {domain::ConstructionKind::index_two_points, 2, {{"point", "2"}}},
      {domain::ConstructionKind::three_points, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    domain::Design design = test_support::round_design();
    domain::Tier& pavilion = test_support::tier_by_key(design, "pavilion-mains");
    domain::Construction construction{c.kind, false, {}, 0};
    for (std::uint32_t i = 0; i < c.points; ++i) construction.points.push_back(actions_meet(12 * i, 6 + 12 * i));
    pavilion.generator.construction = construction;
    Workstation work(testing::project_with({design}));
    const base::TierId id = pavilion.id;
    const double before = pavilion.generator.mast_angle_radians;
    ASSERT_TRUE(work.model.dispatch("selection.tier", id.to_string()));
    ASSERT_NE(work.model.active_angle(), nullptr);

    for (const ActionKind kind : {ActionKind::set_value, ActionKind::increment, ActionKind::decrement}) {
      const base::Expected<void> result =
          work.model.dispatch_action(actions_request("inspector.tier.angle", kind, "41"));
      ASSERT_FALSE(result);
      EXPECT_EQ(actions_code(result), "live_facet_angle_locked");
      EXPECT_EQ(actions_subject(result), "");
      EXPECT_EQ(result.error().front().parameters, c.parameters);
      EXPECT_EQ(work.model.refused_field(), "inspector.tier.angle");
      EXPECT_EQ(actions_angle_of(work.application, id), before);
      // The typed text stays at the field; a step carries none.
      if (kind == ActionKind::set_value) EXPECT_EQ(actions_draft_of(work.model, "inspector.tier.angle"), "41");
    }

    work.model.active_angle()->replace("12");
    ASSERT_TRUE(work.model.dispatch_action(actions_request("inspector.tier.angle", ActionKind::cancel)));
    EXPECT_FALSE(work.model.active_angle()->editing());
  }
}

TEST(WorkstationActions, ADiagnosticNodeRunsTheActionOfTheDiagnosticItNames) {
  struct Case {
    const char* code;
    std::size_t offset;  // from the first diagnostic added here
    const char* suffix;  // written after the position
    const char* ran;     // the command refused by name, or empty when no rule took it
  };
  const Case cases[] = {
      {"renderer.fallback_active", 0, "", "nowhere.evidence"},
      // The right code at another position, or the position with the wrong
      // code, names nothing.
      {"renderer.fallback_active", 1, "", ""},
      {"renderer.gpu_unavailable", 0, "", ""},
      // The second has no action.
      {"renderer.gpu_unavailable", 1, "", ""},
      {"renderer.fallback_active", 7, "", ""},
      {"renderer.fallback_active", 0, "0", ""},
  };
  for (const Case& c : cases) {
    Workstation work;
    const std::size_t first = work.model.diagnostics().size();
    work.model.add_diagnostic(ShellDiagnostic{"renderer.fallback_active", "warning", "Drawn in software.",
                                              "nowhere.evidence"});
    work.model.add_diagnostic(ShellDiagnostic{"renderer.gpu_unavailable", "warning", "No GPU.", ""});
    ASSERT_EQ(work.model.diagnostics().size(), first + 2);
    ASSERT_EQ(work.model.diagnostics()[first].code, "renderer.fallback_active");
    const std::string id =
        "diagnostic." + std::string(c.code) + "." + std::to_string(first + c.offset) + c.suffix;
    SCOPED_TRACE(id);
    const std::uint64_t seen = work.model.journal_sequence();
    const base::Expected<void> result = work.model.dispatch_action(actions_request(id, ActionKind::invoke));
    ASSERT_FALSE(result);
    if (*c.ran != '\0') {
      EXPECT_EQ(actions_refused_commands(work.model, seen), std::vector<std::string>{c.ran});
    } else {
      EXPECT_EQ(actions_code(result), "unsupported_semantic_action");
      EXPECT_EQ(actions_subject(result), id);
      EXPECT_TRUE(actions_refused_commands(work.model, seen).empty());
    }
  }
}

TEST(WorkstationActions, ARealDiagnosticActionRuns) {
  Workstation work;
  const std::size_t at = work.model.diagnostics().size();
  work.model.add_diagnostic(ShellDiagnostic{"renderer.fallback_active", "warning", "Drawn in software.",
                                            "diagnostics.showRendererEvidence"});
  ASSERT_EQ(work.model.diagnostics().size(), at + 1);
  const std::uint64_t seen = work.model.journal_sequence();
  EXPECT_TRUE(work.model.dispatch_action(
      actions_request("diagnostic.renderer.fallback_active." + std::to_string(at), ActionKind::invoke)));
  EXPECT_TRUE(actions_refused_commands(work.model, seen).empty());
}

TEST(WorkstationActions, SelectOnDataIds) {
  Workstation work;
  const domain::Tier* tier = actions_free_tier(work.application);
  ASSERT_NE(tier, nullptr);
  const base::TierId id = tier->id;
  ASSERT_TRUE(work.model.dispatch_action(actions_request("tier." + id.to_string(), ActionKind::select)));
  ASSERT_NE(work.model.selected_tier(), nullptr);
  EXPECT_EQ(work.model.selected_tier()->id, id);

  const base::Expected<void> bad = work.model.dispatch_action(actions_request("tier.nothex", ActionKind::select));
  EXPECT_EQ(actions_code(bad), "invalid_semantic_tier");
  EXPECT_EQ(actions_subject(bad), "tier.nothex");
  EXPECT_EQ(work.model.selected_tier()->id, id);
}

TEST(WorkstationActions, FocusMovesOnlyToListedIds) {
  Workstation work;
  work.model.focus().set_domain(FocusDomain::panels, {"project.tree"});
  ASSERT_TRUE(work.model.dispatch_action(actions_request("project.tree", ActionKind::focus)));
  EXPECT_EQ(work.model.focus().focused(), "project.tree");
  const base::Expected<void> result =
      work.model.dispatch_action(actions_request("nowhere.listed", ActionKind::focus));
  EXPECT_EQ(actions_code(result), "semantic_focus_failed");
  EXPECT_EQ(actions_subject(result), "nowhere.listed");
  EXPECT_EQ(work.model.focus().focused(), "project.tree");
}

TEST(WorkstationActions, AValidationModalIsDismissedByItsButton) {
  for (const ActionKind kind : {ActionKind::invoke, ActionKind::dismiss}) {
    Workstation work;
    work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
    ASSERT_TRUE(work.model.modal_open());
    EXPECT_TRUE(work.model.dispatch_action(actions_request("modal.validation.dismiss", kind)));
    EXPECT_FALSE(work.model.modal_open());
  }
}

TEST(WorkstationActions, ActivationTable) {
  struct Case {
    const char* focused;
    const char* code;  // empty: success
  };
  const Case cases[] = {
      {"viewport", ""},
      {"inspector", ""},
      {"project.tree", ""},
      {"window.project", "focused_node_not_invokable"},
      {"tier.nothex", "invalid_focused_tier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    Workstation work;
    work.model.focus().set_domain(FocusDomain::panels, {c.focused});
    ASSERT_TRUE(work.model.focus().activate(FocusDomain::panels, c.focused));
    work.model.take_viewport_requests();
    const std::uint64_t seen = work.model.journal_sequence();
    const base::Expected<void> result = work.model.activate_focused();
    EXPECT_EQ(actions_code(result), c.code);
    if (!result) {
      EXPECT_EQ(actions_subject(result), c.focused);
    }
    // Nothing ran: no command refused, nothing asked of the viewport.
    EXPECT_TRUE(actions_refused_commands(work.model, seen).empty());
    EXPECT_TRUE(work.model.take_viewport_requests().empty());
  }
}

TEST(WorkstationActions, ActivatingATierSelectsIt) {
  Workstation work;
  const domain::Tier* tier = actions_free_tier(work.application);
  ASSERT_NE(tier, nullptr);
  const std::string focused = "tier." + tier->id.to_string();
  work.model.focus().set_domain(FocusDomain::panels, {focused});
  ASSERT_TRUE(work.model.focus().activate(FocusDomain::panels, focused));
  ASSERT_TRUE(work.model.activate_focused());
  ASSERT_NE(work.model.selected_tier(), nullptr);
  EXPECT_EQ(work.model.selected_tier()->id, tier->id);
}

// The activation key on a focused node runs the node's own activation
// binding: a row selects as a click in the tree does, with no accessibility
// source, and a dialog's button runs the command its click runs.
TEST(WorkstationActions, TheActivationKeyRunsTheFocusedNodesActivationBinding) {
  test_support::TemporaryFolder folder{"korvand-activation"};
  // Each question asks about files of its own.
  std::size_t asked = 0;
  const auto pages = [&folder, &asked] { return (folder.path() / ("report-" + base::decimal(asked) + ".svg")).string(); };
  struct Case {
    std::string name;
    std::function<std::string(Workstation&)> open;  // brings the node up and names it
    FocusDomain domain;
    std::string command;
    std::function<std::string(Workstation&)> argument;
    // What running the command leaves, given the designs there were.
    std::function<void(Workstation&, std::size_t)> check;
  };
  const auto no_argument = [](Workstation&) { return std::string(); };
  const auto design_count = [](Workstation& work) { return work.application.project().designs.size(); };
  const auto closed = [&](Workstation& work, std::size_t designs) {
    EXPECT_FALSE(work.model.modal_open());
    EXPECT_EQ(design_count(work), designs);
  };
  const auto one_more = [&](Workstation& work, std::size_t designs) {
    EXPECT_FALSE(work.model.modal_open());
    EXPECT_EQ(design_count(work), designs + 1);
  };
  const auto new_design = [](Workstation& work) {
    EXPECT_TRUE(work.model.dispatch("design.new", ""));
    return std::string();
  };
  const auto copy_name = [](Workstation& work) {
    EXPECT_TRUE(work.model.dispatch("design.fork", ""));
    return std::string();
  };
  const auto replace_question = [&](Workstation& work) {
    ++asked;
    EXPECT_TRUE(work.model.dispatch("report.exportSvg", pages()));
    EXPECT_FALSE(work.model.dispatch("report.exportSvg", pages()));
    EXPECT_TRUE(work.model.modal_open());
    return std::string();
  };
  const std::vector<Case> cases = {
      {"tier row",
       [](Workstation& work) { return ids::tier_row(actions_free_tier(work.application)->id); },
       FocusDomain::panels, "selection.tier",
       [](Workstation& work) { return actions_free_tier(work.application)->id.to_string(); },
       [](Workstation& work, std::size_t) {
         ASSERT_NE(work.model.selected_tier(), nullptr);
         EXPECT_EQ(work.model.selected_tier()->id, actions_free_tier(work.application)->id);
         EXPECT_EQ(work.application.selection().source, application::SelectionSource::tree);
       }},
      {"design row",
       [](Workstation& work) { return ids::design_row(work.application.current_design()->id); },
       FocusDomain::panels, "selection.design",
       [](Workstation& work) { return work.application.current_design()->id.to_string(); },
       [](Workstation& work, std::size_t) {
         EXPECT_EQ(work.application.selection().source, application::SelectionSource::tree);
         EXPECT_EQ(work.application.selection().primary,
                   application::SelectionObject(work.application.current_design()->id));
       }},
      {"new design, create", [&](Workstation& work) { return new_design(work) + std::string(ids::modal_new_design_create); },
       FocusDomain::modal, "design.new", no_argument, one_more},
      {"new design, cancel", [&](Workstation& work) { return new_design(work) + std::string(ids::modal_new_design_cancel); },
       FocusDomain::modal, "dialog.dismiss", no_argument, closed},
      {"copy, make", [&](Workstation& work) { return copy_name(work) + std::string(ids::modal_copy_name_make); },
       FocusDomain::modal, "design.fork", no_argument, one_more},
      {"copy, cancel", [&](Workstation& work) { return copy_name(work) + std::string(ids::modal_copy_name_cancel); },
       FocusDomain::modal, "dialog.dismiss", no_argument, closed},
      {"validation, dismiss",
       [](Workstation& work) {
         work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
         return std::string(ids::modal_validation_dismiss);
       },
       FocusDomain::modal, "dialog.dismiss", no_argument, closed},
      {"replace question, cancel",
       [&](Workstation& work) { return replace_question(work) + std::string(ids::modal_export_replace_cancel); },
       FocusDomain::modal, "dialog.dismiss", no_argument, closed},
      {"replace question, replace",
       [&](Workstation& work) { return replace_question(work) + std::string(ids::modal_export_replace_replace); },
       FocusDomain::modal, "report.exportSvg", [&](Workstation&) { return pages(); },
       [](Workstation& work, std::size_t) {
         EXPECT_FALSE(work.model.modal_open());
         EXPECT_TRUE(work.application.last_export().has_value());
       }},
      {"job, cancel",
       [](Workstation& work) {
         WorkstationLayout layout = work.model.layout();
         layout.workspace = Workspace::bench;
         work.model.set_layout(layout);
         return std::string(ids::job_cancel);
       },
       FocusDomain::panels, "job.cancel", no_argument,
       [](Workstation& work, std::size_t) {
         // No job runs, so the command itself refuses and names itself.
         const std::vector<std::string> refused = actions_refused_commands(work.model, 0);
         EXPECT_NE(std::find(refused.begin(), refused.end(), "job.cancel"), refused.end());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation work;
    const std::string id = c.open(work);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* node = testing::find_node(snapshot->root, id);
    ASSERT_NE(node, nullptr) << id;
    const Binding* binding = detail::route_binding(*node, BindingRoute::activation_key);
    ASSERT_NE(binding, nullptr) << id;
    EXPECT_EQ(binding->command, c.command);
    EXPECT_EQ(binding->argument, c.argument(work));
    if (c.domain == FocusDomain::panels) work.model.focus().set_domain(FocusDomain::panels, {id});
    ASSERT_TRUE(work.model.focus().activate(c.domain, id)) << id;
    const std::size_t designs = design_count(work);
    (void)work.model.activate_focused();
    c.check(work, designs);
  }
}

TEST(WorkstationActions, AStaleGenerationStillActsOnTheNodeAsItIsNow) {
  Workstation work;
  const auto older = testing::expect_sound_tree(work.model);
  const auto newer = testing::expect_sound_tree(work.model);
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  ASSERT_LT(older->generation, newer->generation);
  work.model.take_viewport_requests();
  ActionRequest request = actions_request("command.view.stone.crown", ActionKind::invoke);
  request.generation = older->generation;
  ASSERT_TRUE(work.model.dispatch_action(request));
  EXPECT_EQ(work.model.take_viewport_requests(), (std::vector<ViewportRequest>{{"view", "Crown"}}));
}

}  // namespace
}  // namespace orvel::shell
