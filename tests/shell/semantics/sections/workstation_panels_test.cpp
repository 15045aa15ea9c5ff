// The keyboard focus following the user over a real application: the focus
// lists and how a rebuild settles the focus, the selection moving the focus,
// the remembered focus of every panel and the panel keys, and the requests
// to scroll a node into view.

#include <algorithm>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// The starter's tiers: crown mains, girdle, pavilion mains.
base::TierId panels_tier(const char* key) { return base::TierId::from_stable_name("desktop-starter-tier", key); }

std::string panels_tier_node(const char* key) { return "tier." + panels_tier(key).to_string(); }

std::string panels_design_node() { return "design." + test_support::starter_design_id.to_string(); }

// The first facet of a starter tier, in expansion order.
domain::FacetSemanticId panels_first_facet(const char* key) {
  const domain::Expansion expansion = domain::expand_facets(test_support::starter_design());
  for (const domain::FacetInstance& facet : expansion.facets) {
    if (facet.semantic_id.tier_id == panels_tier(key)) return facet.semantic_id;
  }
  ADD_FAILURE() << "the starter tier " << key << " has no facet";
  return {};
}

// A node of the inspector panel: its own nodes, the editing sessions' panels
// and the work status shown in its place.
bool panels_in_inspector(std::string_view id) {
  for (std::string_view base : {"inspector", "transform", "live-facet", "work"}) {
    if (id == base || (id.starts_with(base) && id.size() > base.size() && id[base.size()] == '.')) return true;
  }
  return false;
}

// Puts the keyboard on `id` in the first domain that lists it.
void panels_focus_on(WorkstationModel& model, std::string_view id) {
  ASSERT_TRUE(model.focus().observe(id)) << "no domain lists " << id;
}

TEST(WorkstationPanels, TheFocusListsFollowTheProject) {
  Workstation work;
  const std::uint64_t before = work.model.focus_rebuilds();
  work.model.rebuild_focus_graph();
  EXPECT_EQ(work.model.focus_rebuilds(), before + 1);

  FocusGraph& focus = work.model.focus();
  for (std::string_view id : {"project.tree", "facet.table", "viewport", "inspector", "work.status", "diagnostics"}) {
    EXPECT_TRUE(focus.settle(FocusDomain::panels, id)) << id;
  }
  for (const char* key : {"tier-1", "tier-2", "tier-3"}) {
    EXPECT_TRUE(focus.settle(FocusDomain::panels, panels_tier_node(key))) << key;
  }
  EXPECT_TRUE(focus.settle(FocusDomain::panels, panels_design_node()));
  EXPECT_TRUE(focus.settle(FocusDomain::command_strip, "command.geometry.rebuild"));
  EXPECT_TRUE(focus.settle(FocusDomain::field, "inspector.tier.angle"));
  EXPECT_TRUE(focus.settle(FocusDomain::viewport, "viewport"));
  EXPECT_FALSE(focus.settle(FocusDomain::panels, "inspector.tier.angle"));  // the field's own domain
  testing::expect_sound_tree(work.model);
}

TEST(WorkstationPanels, ARebuildMovesAFocusThatLostItsNode) {
  Workstation work;
  work.model.select_tier(panels_tier("tier-3"), application::SelectionSource::tree);
  work.model.select_tier(panels_tier("tier-1"), application::SelectionSource::tree);
  ASSERT_EQ(work.model.focus().focused(), panels_tier_node("tier-1"));
  ASSERT_TRUE(work.application.remove_tier({panels_tier("tier-1")}));
  const std::uint64_t requests = work.model.focus().requests();
  work.model.rebuild_focus_graph();
  // The tier's node is gone: the focus goes where the shown selection points.
  const std::string after(work.model.focus().focused());
  EXPECT_NE(after, panels_tier_node("tier-1"));
  EXPECT_TRUE(after == panels_design_node() || after.starts_with("tier.")) << after;
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::panels);
  EXPECT_EQ(work.model.focus().requests(), requests + 1);  // a move the desktop carries out
  testing::expect_sound_tree(work.model);
}

TEST(WorkstationPanels, ARebuildSettlesOnTheProjectTreeWhenNothingIsShown) {
  Workstation work(testing::project_with({}));
  work.model.focus().settle(FocusDomain::panels, "diagnostics");
  ASSERT_TRUE(work.model.focus().settle(FocusDomain::field, "inspector.tier.angle"));
  const std::uint64_t requests = work.model.focus().requests();
  work.model.rebuild_focus_graph();
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::panels);
  EXPECT_EQ(work.model.focus().focused(), "project.tree");
  EXPECT_EQ(work.model.focus().requests(), requests);  // adopted, not asked for
}

struct PanelsRebuildCase {
  const char* name;
  bool tier_selected;
  FocusDomain domain_after;
  std::string_view focused_after;
};

TEST(WorkstationPanels, TheAngleFieldKeepsTheFocusOnlyWhileATierIsSelected) {
  const PanelsRebuildCase cases[] = {
      {"a tier is selected", true, FocusDomain::field, "inspector.tier.angle"},
      // The field's list still holds it, but it has no tier to edit.
      {"no tier is selected", false, FocusDomain::panels, "project.tree"},
  };
  for (const PanelsRebuildCase& c : cases) {
    Workstation work;
    if (c.tier_selected) work.model.select_tier(panels_tier("tier-1"), application::SelectionSource::tree);
    ASSERT_TRUE(work.model.focus().activate(FocusDomain::field, "inspector.tier.angle")) << c.name;
    work.model.rebuild_focus_graph();
    EXPECT_EQ(work.model.focus().domain(), c.domain_after) << c.name;
    EXPECT_EQ(work.model.focus().focused(), c.focused_after) << c.name;
  }
}

TEST(WorkstationPanels, AModalKeepsItsFocusThroughARebuild) {
  Workstation work;
  work.model.focus().push_modal({"modal.validation", "modal.validation.ok"}, "modal.validation.ok");
  const std::uint64_t rebuilds = work.model.focus_rebuilds();
  ASSERT_TRUE(work.application.remove_tier({panels_tier("tier-2")}));
  work.model.rebuild_focus_graph();
  EXPECT_EQ(work.model.focus_rebuilds(), rebuilds + 1);
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::modal);
  EXPECT_EQ(work.model.focus().focused(), "modal.validation.ok");
  // The lists were rebuilt all the same: the removed tier is gone from them.
  work.model.focus().pop_modal();
  EXPECT_FALSE(work.model.focus().settle(FocusDomain::panels, panels_tier_node("tier-2")));
  EXPECT_TRUE(work.model.focus().settle(FocusDomain::panels, panels_tier_node("tier-3")));
}

TEST(WorkstationPanels, SelectingMovesTheFocusAndRemakesTheAngleField) {
  Workstation work;
  work.model.select_tier(panels_tier("tier-3"), application::SelectionSource::tree);
  EXPECT_EQ(work.model.focus().focused(), panels_tier_node("tier-3"));
  ASSERT_NE(work.model.active_angle(), nullptr);
  EXPECT_NEAR(work.model.active_angle()->canonical_radians(), 43.0 * std::numbers::pi / 180.0, 1e-12);
  EXPECT_EQ(work.model.inspector_subject(), "tier:" + panels_tier("tier-3").to_string());

  work.model.select_design(test_support::starter_design_id, application::SelectionSource::tree);
  EXPECT_EQ(work.model.focus().focused(), panels_design_node());
  EXPECT_EQ(work.model.active_angle(), nullptr);
  EXPECT_EQ(work.model.inspector_subject(), "");

  // A facet moves the focus to its tier when the focus follows the selection.
  work.model.select_facet(panels_first_facet("tier-1"), application::SelectionSource::viewport);
  EXPECT_EQ(work.model.focus().focused(), panels_tier_node("tier-1"));
  ASSERT_NE(work.model.active_angle(), nullptr);
  EXPECT_NEAR(work.model.active_angle()->canonical_radians(), 42.0 * std::numbers::pi / 180.0, 1e-12);
  testing::expect_sound_tree(work.model);
}

TEST(WorkstationPanels, SelectingATierNoDesignHoldsChangesNothingElse) {
  Workstation work;
  work.model.select_tier(panels_tier("tier-1"), application::SelectionSource::tree);
  const std::string focused(work.model.focus().focused());
  const std::uint64_t requests = work.model.focus().requests();
  work.model.select_tier(base::TierId::from_stable_name("panels-test", "nowhere"), application::SelectionSource::tree);
  EXPECT_EQ(work.model.focus().focused(), focused);
  EXPECT_EQ(work.model.focus().requests(), requests);
}

struct PanelsFacetCase {
  std::string_view focus_before;
  bool follows;  // the focus goes to the facet's tier
};

TEST(WorkstationPanels, AFacetMovesOnlyAFocusThatFollowsTheSelection) {
  const PanelsFacetCase cases[] = {
      {"project.tree", true}, {"facet.table", true},   {"diagnostics", false},
      {"viewport", false},    {"work.status", false},
  };
  for (const PanelsFacetCase& c : cases) {
    Workstation work;
    panels_focus_on(work.model, c.focus_before);
    work.model.select_facet(panels_first_facet("tier-3"), application::SelectionSource::table);
    EXPECT_EQ(work.model.focus().focused(), c.follows ? panels_tier_node("tier-3") : std::string(c.focus_before))
        << c.focus_before;
    EXPECT_NE(work.model.active_angle(), nullptr) << c.focus_before;
  }
}

TEST(WorkstationPanels, FollowingTheSelectionRemakesTheFieldFromTheApplication) {
  Workstation work;
  work.model.select_tier(panels_tier("tier-1"), application::SelectionSource::tree);
  ASSERT_NE(work.model.active_angle(), nullptr);
  work.application.set_selection(test_support::starter_design_id, application::SelectionSource::program, false);
  work.model.follow_selection();
  EXPECT_EQ(work.model.active_angle(), nullptr);
  work.application.set_selection(panels_tier("tier-3"), application::SelectionSource::program, false);
  work.model.follow_selection();
  ASSERT_NE(work.model.active_angle(), nullptr);
  EXPECT_NEAR(work.model.active_angle()->canonical_radians(), 43.0 * std::numbers::pi / 180.0, 1e-12);
}

struct PanelsCycleCase {
  std::string_view from;
  bool backward;
  std::string to;
};

TEST(WorkstationPanels, ThePanelKeysCycleThroughTheFourPanels) {
  // Nothing is remembered yet, so each panel is entered at its default.
  const PanelsCycleCase cases[] = {
      {"project.tree", false, "inspector"},  // the inspector or a node inside it
      {"inspector", false, "facet.table"},
      {"facet.table", false, "viewport"},
      {"viewport", false, panels_design_node()},  // the shown selection in the tree
      {"project.tree", true, "viewport"},
      {"inspector", true, panels_design_node()},
      {"work.status", false, "facet.table"},  // the work status sits in the inspector's place
      {"inspector.tier.angle", false, "facet.table"},
      {"inspector.tier.angle", true, panels_design_node()},
      {"diagnostics", false, panels_design_node()},  // outside every panel: the first going forward
      {"diagnostics", true, "viewport"},             // and the last going backward
      {"command.project.open", false, panels_design_node()},
  };
  for (const PanelsCycleCase& c : cases) {
    Workstation work;
    panels_focus_on(work.model, c.from);
    EXPECT_TRUE(work.model.move_panel(c.backward)) << c.from;
    const std::string focused(work.model.focus().focused());
    if (c.to == "inspector") {
      EXPECT_TRUE(panels_in_inspector(focused)) << c.from << " forward gave " << focused;
    } else {
      EXPECT_EQ(focused, c.to) << c.from << (c.backward ? " backward" : " forward");
    }
  }
}

TEST(WorkstationPanels, ThePanelKeysReturnToWhereTheKeyboardWasInAPanel) {
  Workstation work;
  panels_focus_on(work.model, panels_tier_node("tier-2"));
  ASSERT_TRUE(work.model.move_panel(false));
  ASSERT_TRUE(panels_in_inspector(std::string(work.model.focus().focused()))) << work.model.focus().focused();
  ASSERT_TRUE(work.model.move_panel(true));
  EXPECT_EQ(work.model.focus().focused(), panels_tier_node("tier-2"));

  // Four steps go round once and come back to the same node.
  for (int step = 0; step < 4; ++step) ASSERT_TRUE(work.model.move_panel(false));
  EXPECT_EQ(work.model.focus().focused(), panels_tier_node("tier-2"));
}

TEST(WorkstationPanels, ARememberedNodeThatIsGoneGivesThePanelItsDefault) {
  Workstation work;
  panels_focus_on(work.model, panels_tier_node("tier-2"));
  work.model.remember_panel_focus();
  panels_focus_on(work.model, "viewport");
  ASSERT_TRUE(work.application.remove_tier({panels_tier("tier-2")}));
  work.model.rebuild_focus_graph();
  EXPECT_TRUE(work.model.enter_panel("project-tree"));
  EXPECT_EQ(work.model.focus().focused(), panels_design_node());
}

TEST(WorkstationPanels, NothingIsRememberedOutsideThePanels) {
  Workstation work;
  panels_focus_on(work.model, "facet.table");
  work.model.remember_panel_focus();
  // A menu, a modal and a node outside every panel leave the memory alone.
  work.model.focus().enter_menu("command.project.new");
  work.model.remember_panel_focus();
  work.model.focus().leave_menu();
  work.model.focus().push_modal({"modal.validation"}, "modal.validation");
  work.model.remember_panel_focus();
  work.model.focus().pop_modal();
  panels_focus_on(work.model, "diagnostics");
  work.model.remember_panel_focus();
  panels_focus_on(work.model, "viewport");
  EXPECT_TRUE(work.model.enter_panel("facet-table"));
  EXPECT_EQ(work.model.focus().focused(), "facet.table");
}

struct PanelsInspectorCase {
  const char* name;
  const char* tier_then;  // selected when the inspector's focus is remembered
  const char* tier_now;   // selected when the inspector is entered again; null: the design
  bool reused;
};

TEST(WorkstationPanels, TheInspectorReusesItsFocusOnlyForTheSameSubject) {
  const PanelsInspectorCase cases[] = {
      {"the same tier", "tier-1", "tier-1", true},
      {"another tier", "tier-1", "tier-3", false},
      {"the design", "tier-1", nullptr, false},
  };
  for (const PanelsInspectorCase& c : cases) {
    Workstation work;
    work.model.select_tier(panels_tier(c.tier_then), application::SelectionSource::tree);
    panels_focus_on(work.model, "work.status");
    ASSERT_TRUE(work.model.move_panel(false)) << c.name;  // remembers, then moves on
    ASSERT_EQ(work.model.focus().focused(), "facet.table") << c.name;
    if (c.tier_now != nullptr) {
      work.model.select_tier(panels_tier(c.tier_now), application::SelectionSource::tree);
    } else {
      work.model.select_design(test_support::starter_design_id, application::SelectionSource::tree);
    }
    EXPECT_TRUE(work.model.enter_panel("inspector")) << c.name;
    const std::string entered(work.model.focus().focused());
    EXPECT_EQ(entered == "work.status", c.reused) << c.name << ": " << entered;
    EXPECT_TRUE(panels_in_inspector(entered)) << c.name << ": " << entered;
  }
}

TEST(WorkstationPanels, TheAngleFieldIsRememberedInTheInspector) {
  Workstation work;
  work.model.select_tier(panels_tier("tier-1"), application::SelectionSource::tree);
  ASSERT_TRUE(work.model.focus().activate(FocusDomain::field, "inspector.tier.angle"));
  ASSERT_TRUE(work.model.move_panel(false));
  ASSERT_TRUE(work.model.move_panel(true));
  EXPECT_EQ(work.model.focus().domain(), FocusDomain::field);
  EXPECT_EQ(work.model.focus().focused(), "inspector.tier.angle");
}

TEST(WorkstationPanels, EnteringAPanelWhileAModalIsOpenMovesNothing) {
  Workstation work;
  work.model.focus().push_modal({"modal.validation"}, "modal.validation");
  for (std::string_view panel : {"project-tree", "inspector", "facet-table", "viewport"}) {
    EXPECT_FALSE(work.model.enter_panel(panel)) << panel;
    EXPECT_EQ(work.model.focus().focused(), "modal.validation") << panel;
  }
}

TEST(WorkstationPanels, ScrollRequestsAreNumberedAndTheNewestWins) {
  Workstation work;
  EXPECT_FALSE(work.model.scroll_requested());
  work.model.request_scroll("facet.table");
  const std::optional<WorkstationModel::ScrollRequest> first = work.model.scroll_requested();
  ASSERT_TRUE(first);
  EXPECT_GE(first->sequence, 1u);
  EXPECT_EQ(first->target, "facet.table");
  EXPECT_TRUE(first->governors.empty());
  EXPECT_EQ(first->placement, WorkstationModel::Placement::as_needed);

  work.model.request_scroll("inspector.header", {"inspector.header"}, WorkstationModel::Placement::top);
  const std::optional<WorkstationModel::ScrollRequest> second = work.model.scroll_requested();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->sequence, first->sequence + 1);
  EXPECT_EQ(second->target, "inspector.header");
  EXPECT_EQ(second->governors, std::vector<std::string>{"inspector.header"});
  EXPECT_EQ(second->placement, WorkstationModel::Placement::top);

  // One counter for every model: the drawing side never sees a number twice.
  Workstation other;
  other.model.request_scroll("viewport");
  ASSERT_TRUE(other.model.scroll_requested());
  EXPECT_EQ(other.model.scroll_requested()->sequence, second->sequence + 1);
}

struct PanelsRevealCase {
  std::string_view id;
  bool asks;
};

TEST(WorkstationPanels, RevealingAsksOnlyForNodesInAGroupThatIsSeenWhole) {
  const PanelsRevealCase cases[] = {
      {"inspector.design.size.width", true},
      {"live-facet.lock.2", true},
      {"live-facet.targets", true},
      {"project.tree", false},
      {"inspector.tier.angle", false},
      {"", false},
  };
  for (const PanelsRevealCase& c : cases) {
    Workstation work;
    work.model.reveal_focused(c.id);
    const std::optional<WorkstationModel::ScrollRequest> request = work.model.scroll_requested();
    EXPECT_EQ(request.has_value(), c.asks) << c.id;
    if (!request) continue;
    EXPECT_EQ(request->target, c.id);
    EXPECT_EQ(request->governors, detail::governed_by(c.id));
    EXPECT_NE(std::find(request->governors.begin(), request->governors.end(), c.id), request->governors.end())
        << "the group holds the revealed node";
  }
}

TEST(WorkstationPanels, TheSelectedTierScrollsToItsFirstFacetRow) {
  Workstation work;
  work.model.scroll_to_selected_tier();
  EXPECT_FALSE(work.model.scroll_requested()) << "no tier is selected";

  work.model.select_design(test_support::starter_design_id, application::SelectionSource::tree);
  work.model.scroll_to_selected_tier();
  EXPECT_FALSE(work.model.scroll_requested()) << "a design is not a tier";

  for (const char* key : {"tier-1", "tier-3"}) {
    work.model.select_tier(panels_tier(key), application::SelectionSource::tree);
    work.model.scroll_to_selected_tier();
    ASSERT_TRUE(work.model.scroll_requested()) << key;
    EXPECT_EQ(work.model.scroll_requested()->target, "facet." + panels_first_facet(key).to_string()) << key;
  }
}

}  // namespace
}  // namespace orvel::shell
