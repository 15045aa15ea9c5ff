// Closing a dialog over a real application gives the keyboard back to the
// node and pane that had it when the dialog opened: the facet table, a row
// of the project tree, the tier's angle box, the viewport, a field of the
// live facet panel or of the Transform panel. Every dialog, closed by
// Escape, by Cancel or by its own command, and the next key acts where the
// keyboard was.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temporary_folder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// The starter's tiers: crown mains, girdle, pavilion mains.
std::string return_tier_row(const char* key) {
  return ids::tier_row(base::TierId::from_stable_name("desktop-starter-tier", key));
}

std::vector<std::string> return_table_rows(WorkstationModel& model) {
  std::vector<std::string> rows;
  const auto snapshot = model.snapshot();
  const Node* table =
      snapshot != nullptr ? testing::find_node(snapshot->root, ids::facet_table) : nullptr;
  if (table == nullptr) return rows;
  for (const Node& child : table->children) {
    if (child.role == Role::row) rows.push_back(child.id);
  }
  return rows;
}

std::string return_selected_row(const Workstation& work) {
  const auto* facet = std::get_if<domain::FacetSemanticId>(&work.application.selection().primary);
  return facet != nullptr ? ids::facet_row(facet->to_string()) : std::string();
}

struct ReturnWhere {
  FocusDomain domain = FocusDomain::panels;
  std::string id;
};

// ReturnWhere the keyboard is, and what the next key there must do.
struct ReturnPane {
  const char* name;
  // Puts the keyboard on the pane; says where it is.
  std::function<ReturnWhere(Workstation&)> place;
  // Presses the pane's next key as the window does and checks it acted
  // on the pane; `was` is where the keyboard was put.
  std::function<void(Workstation&, const ReturnWhere& was)> next_key;
  // The node stands for the selection, so a new design or copy made
  // current takes the keyboard to its row, as any command that selects
  // does.
  bool follows_selection;
};

enum class ReturnWay { escape, cancel, command };

struct ReturnDialog {
  const char* name;
  std::function<void(Workstation&)> open;
  std::string_view cancel;   // Escape dismisses it; empty: no Cancel
  std::string_view command;  // the button that runs the dialog's command
  bool selects_new_design;   // its command makes a design current
  bool opens_in_session;     // an editing session lets it open
};

// Tab from the second stop of an editing session lands on the third.
void return_tab_in_session(Workstation& work, const ReturnWhere& was) {
  const std::vector<std::string> order = work.model.session_focus_order();
  ASSERT_GE(order.size(), 3u);
  ASSERT_TRUE(work.model.focus().next(false));
  EXPECT_EQ(work.model.focus().focused(), order[2]) << "Tab from " << was.id;
}

ReturnWhere return_second_session_stop(Workstation& work) {
  const std::vector<std::string> order = work.model.session_focus_order();
  EXPECT_GE(order.size(), 3u);
  if (order.size() < 3) return {};
  EXPECT_TRUE(work.model.focus().activate(FocusDomain::panels, order[1]));
  return {FocusDomain::panels, order[1]};
}

std::vector<ReturnPane> return_panes() {
  return {
      {"the facet table, on its second row",
       [](Workstation& work) {
         const std::vector<std::string> rows = return_table_rows(work.model);
         EXPECT_GE(rows.size(), 3u);
         if (rows.size() < 3) return ReturnWhere{};
         EXPECT_TRUE(work.model.dispatch("selection.facet", "table:" + rows[1].substr(6)));
         EXPECT_TRUE(work.model.focus().activate(FocusDomain::panels, ids::facet_table));
         return ReturnWhere{FocusDomain::panels, std::string(ids::facet_table)};
       },
       [](Workstation& work, const ReturnWhere&) {
         // Down walks the table only while the keyboard is on the table
         // itself; the row it starts from is the one that was selected.
         const std::vector<std::string> rows = return_table_rows(work.model);
         ASSERT_GE(rows.size(), 3u);
         EXPECT_EQ(return_selected_row(work), rows[1]);
       },
       true},
      {"the project tree, on the row below the selected tier",
       [](Workstation& work) {
         work.model.select_tier(base::TierId::from_stable_name("desktop-starter-tier", "tier-2"),
                                application::SelectionSource::tree);
         EXPECT_TRUE(work.model.focus().next(false));  // Down
         EXPECT_EQ(work.model.focus().focused(), return_tier_row("tier-3"));
         return ReturnWhere{FocusDomain::panels, return_tier_row("tier-3")};
       },
       [](Workstation& work, const ReturnWhere&) {
         ASSERT_TRUE(work.model.focus().next(true));  // Up
         EXPECT_EQ(work.model.focus().focused(), return_tier_row("tier-2"));
       },
       true},
      {"the tier's angle box",
       [](Workstation& work) {
         work.model.select_tier(base::TierId::from_stable_name("desktop-starter-tier", "tier-2"),
                                application::SelectionSource::tree);
         EXPECT_TRUE(work.model.focus().activate(FocusDomain::field, ids::inspector_tier_angle));
         return ReturnWhere{FocusDomain::field, std::string(ids::inspector_tier_angle)};
       },
       [](Workstation& work, const ReturnWhere&) {
         // The arrows step the angle of the field the keyboard is on.
         ASSERT_NE(work.model.active_angle(), nullptr);
         EXPECT_EQ(work.model.active_angle()->id(), ids::inspector_tier_angle);
       },
       false},
      {"the viewport",
       [](Workstation& work) {
         EXPECT_TRUE(work.model.focus().activate(FocusDomain::viewport, ids::viewport));
         return ReturnWhere{FocusDomain::viewport, std::string(ids::viewport)};
       },
       [](Workstation&, const ReturnWhere&) {}, false},
      {"the live facet panel, on its second stop",
       [](Workstation& work) {
         EXPECT_TRUE(work.model.dispatch("liveFacet.new", "crown"));
         return return_second_session_stop(work);
       },
       return_tab_in_session, false},
      {"the Transform panel, on its second stop",
       [](Workstation& work) {
         EXPECT_TRUE(work.model.dispatch("transform.stretch", ""));
         return return_second_session_stop(work);
       },
       return_tab_in_session, false},
  };
}

TEST(DialogFocusReturn, ClosingADialogGivesTheKeyboardBackWhereItWas) {
  test_support::TemporaryFolder folder{"korvand-dialog-focus"};
  const std::filesystem::path pages = folder.path() / "plan.svg";
  {
    // Pages already written, so that exporting there again asks first.
    Workstation work;
    ASSERT_TRUE(work.model.dispatch("report.exportSvg", pages.string()));
  }
  const std::vector<ReturnDialog> dialogs = {
      {"the New design dialog",
       [](Workstation& work) { (void)work.model.dispatch("design.new", ""); },
       ids::modal_new_design_cancel, ids::modal_new_design_create, true, false},
      {"the copy-name dialog",
       [](Workstation& work) { (void)work.model.dispatch("design.fork", ""); },
       ids::modal_copy_name_cancel, ids::modal_copy_name_make, true, false},
      {"the validation message",
       [](Workstation& work) {
         work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
       },
       {},
       ids::modal_validation_dismiss,
       false,
       true},
      {"the export question",
       [&pages](Workstation& work) {
         EXPECT_FALSE(work.model.dispatch("report.exportSvg", pages.string()));
       },
       ids::modal_export_replace_cancel, ids::modal_export_replace_replace, false, false},
  };
  for (const ReturnPane& pane : return_panes()) {
    for (const ReturnDialog& dialog : dialogs) {
      for (const ReturnWay way : {ReturnWay::escape, ReturnWay::cancel, ReturnWay::command}) {
        const char* way_name = way == ReturnWay::escape   ? "Escape"
                               : way == ReturnWay::cancel ? "Cancel"
                                                          : "its command";
        if (way == ReturnWay::cancel && dialog.cancel.empty()) continue;
        SCOPED_TRACE(std::string(pane.name) + ", " + dialog.name + ", closed by " + way_name);
        Workstation work;
        const ReturnWhere was = pane.place(work);
        ASSERT_FALSE(was.id.empty());
        ASSERT_EQ(work.model.focus().domain(), was.domain);
        ASSERT_EQ(work.model.focus().focused(), was.id);
        const bool refused = work.model.in_session() && !dialog.opens_in_session;
        dialog.open(work);
        if (refused) {
          // The session refuses the dialog; the keyboard stays.
          EXPECT_FALSE(work.model.modal_open());
          EXPECT_EQ(work.model.focus().domain(), was.domain);
          EXPECT_EQ(work.model.focus().focused(), was.id);
          continue;
        }
        ASSERT_TRUE(work.model.modal_open());
        ASSERT_EQ(work.model.focus().domain(), FocusDomain::modal);
        const std::string_view button = way == ReturnWay::command ? dialog.command : dialog.cancel;
        if (way == ReturnWay::escape) {
          // What Escape over the dialog sends.
          const std::string_view dismissed = dialog.cancel.empty() ? dialog.command : dialog.cancel;
          const ActionRequest escape{work.model.snapshot()->generation, std::string(dismissed),
                                     ActionKind::dismiss, ""};
          EXPECT_TRUE(work.model.dispatch_action(escape));
        } else {
          // Tab onto the button, then Enter.
          ASSERT_TRUE(work.model.focus().focus(button));
          EXPECT_TRUE(work.model.activate_focused());
        }
        ASSERT_FALSE(work.model.modal_open());

        const domain::Design* current = work.application.current_design();
        ASSERT_NE(current, nullptr);
        const bool new_design = way == ReturnWay::command && dialog.selects_new_design;
        EXPECT_EQ(current->id != test_support::starter_design_id, new_design);
        ReturnWhere expected = was;
        if (new_design) {
          // The copy's tier that is selected, or the new design itself.
          const domain::Tier* tier = work.model.selected_tier();
          const bool tier_in_current =
              tier != nullptr &&
              std::any_of(current->tiers.begin(), current->tiers.end(),
                          [&](const domain::Tier& held) { return held.id == tier->id; });
          const std::string row =
              tier_in_current ? ids::tier_row(tier->id) : ids::design_row(current->id);
          // The angle box has nothing to edit once no tier is selected.
          if (pane.follows_selection || (was.domain == FocusDomain::field && tier == nullptr)) {
            expected = {FocusDomain::panels, row};
          }
        }
        EXPECT_EQ(work.model.focus().domain(), expected.domain);
        EXPECT_EQ(work.model.focus().focused(), expected.id);
        // The window is asked to put its keyboard there.
        const std::optional<JournalEntry> request = work.model.focus_request();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->subject, expected.id);
        if (expected.id == was.id) pane.next_key(work, was);
      }
    }
  }
}

}  // namespace
}  // namespace orvel::shell
