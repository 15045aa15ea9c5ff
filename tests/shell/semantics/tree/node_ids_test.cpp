// The ids that carry data: each parser takes back what its maker wrote and
// nothing else, so a reader never mistakes one row for another.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

struct RowIdCase {
  const char* name;
  std::function<std::string(std::uint64_t)> make;
  std::function<std::optional<std::uint64_t>(std::string_view)> parse;
};

std::vector<RowIdCase> row_id_cases() {
  return {
      {"lock row", ids::live_facet_lock_row, ids::parse_live_facet_lock_row},
      {"unlock", ids::live_facet_unlock, ids::parse_live_facet_unlock},
      {"meet", ids::live_facet_meet, ids::parse_live_facet_meet},
      {"candidate", ids::live_facet_candidate, ids::parse_live_facet_candidate},
      {"inspector point", ids::inspector_tier_point, ids::parse_inspector_tier_point},
  };
}

TEST(NodeIds, NumberedRowsComeBackAsTheirNumber) {
  for (const RowIdCase& c : row_id_cases()) {
    SCOPED_TRACE(c.name);
    for (const std::uint64_t row : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{12},
                                    std::uint64_t{18446744073709551615u}}) {
      EXPECT_EQ(c.parse(c.make(row)), row);
    }
  }
  EXPECT_EQ(ids::live_facet_lock_row(2), "live-facet.lock.2");
  EXPECT_EQ(ids::live_facet_unlock(2), "live-facet.unlock.2");
  EXPECT_EQ(ids::live_facet_meet(4), "live-facet.meet.4");
  EXPECT_EQ(ids::live_facet_candidate(1), "live-facet.candidate.1");
  EXPECT_EQ(ids::inspector_tier_point(2), "inspector.tier.point.2");
}

TEST(NodeIds, ANumberedRowParserTakesNoOtherId) {
  // Each id below is close to a row id: another row's prefix, no number, a
  // zero or leading zero, a sign, a tail, or a number past 64 bits.
  const std::string_view not_rows[] = {
      "live-facet.lock",        "live-facet.lock.",          "live-facet.lock.0",  "live-facet.lock.01",
      "live-facet.lock.+1",     "live-facet.lock.-1",        "live-facet.lock.1.", "live-facet.lock.1x",
      "live-facet.lock-edge",   "live-facet.lock.edge",      "live-facet.unlock.1",
      "live-facet.lock.18446744073709551616", "xlive-facet.lock.1",
  };
  for (const std::string_view id : not_rows) {
    EXPECT_EQ(ids::parse_live_facet_lock_row(id), std::nullopt) << id;
  }
  EXPECT_EQ(ids::parse_live_facet_meet("live-facet.lock.1"), std::nullopt);
  EXPECT_EQ(ids::parse_live_facet_candidate("live-facet.candidate.edge"), std::nullopt);
  EXPECT_EQ(ids::parse_live_facet_unlock("live-facet.lock.1"), std::nullopt);
  for (const std::string_view id : {"inspector.tier.point", "inspector.tier.point.", "inspector.tier.point.0",
                                    "inspector.tier.point.07", "inspector.tier.point.2x", "inspector.tier.points",
                                    "inspector.tier.point.-2", "live-facet.lock.2"}) {
    EXPECT_EQ(ids::parse_inspector_tier_point(id), std::nullopt) << id;
  }
}

TEST(NodeIds, NamedIdsComeBackAsTheirName) {
  struct Case {
    std::string made;
    std::function<std::optional<std::string_view>(std::string_view)> parse;
    std::string_view name;
  };
  const Case cases[] = {
      {ids::facet_row("round/crown/gen/index-005"), ids::parse_facet_row, "round/crown/gen/index-005"},
      {ids::command_item("project.open"), ids::parse_command_item, "project.open"},
      {ids::viewport_view("three-quarter"), ids::parse_viewport_view, "three-quarter"},
      {ids::inspector_design_size_field("width"), ids::parse_inspector_design_size_field, "width"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parse(c.made), std::optional<std::string_view>(c.name)) << c.made;
    // The bare prefix and an id of another kind name nothing.
    EXPECT_EQ(c.parse(c.made.substr(0, c.made.size() - c.name.size())), std::nullopt) << c.made;
    EXPECT_EQ(c.parse("live-facet.angle"), std::nullopt) << c.made;
  }
}

TEST(NodeIds, TierAndDesignRowsCarryTheirIds) {
  const base::TierId tier = base::TierId::from_stable_name("test", "crown-mains");
  const base::DesignId design = base::DesignId::from_stable_name("test", "round");
  EXPECT_EQ(ids::tier_row(tier), "tier." + tier.to_string());
  EXPECT_EQ(ids::parse_tier_row(ids::tier_row(tier)), tier);
  EXPECT_EQ(ids::parse_design_row(ids::design_row(design)), std::optional<std::string_view>(design.to_string()));
  for (const std::string_view id : {std::string_view("tier."), std::string_view("tier.not-an-id"),
                                    std::string_view("design.x"), std::string_view("inspector.tier.angle")}) {
    EXPECT_EQ(ids::parse_tier_row(id), std::nullopt) << id;
  }
  EXPECT_EQ(ids::parse_design_row(ids::tier_row(tier)), std::nullopt);
}

TEST(NodeIds, NotesAndDiagnosticRows) {
  EXPECT_EQ(ids::live_facet_note("uneven_fold"), "live-facet.note.uneven_fold");
  EXPECT_TRUE(ids::is_live_facet_note(ids::live_facet_note("uneven_fold")));
  EXPECT_FALSE(ids::is_live_facet_note("live-facet.note."));
  EXPECT_FALSE(ids::is_live_facet_note("live-facet.notice"));
  EXPECT_EQ(ids::diagnostic_row("renderer.fallback_active", 0), "diagnostic.renderer.fallback_active.0");
  EXPECT_EQ(ids::diagnostic_row("a", 12), "diagnostic.a.12");
  EXPECT_EQ(ids::live_facet_side_choice("Crown"), "live-facet.side.Crown");
  EXPECT_EQ(ids::live_facet_preset("2-3"), "live-facet.edge-ratio.preset.2-3");
}

TEST(NodeIds, OwnedIdsAreThoseBelowTheirOwner) {
  struct Case {
    std::string_view id;
    std::string_view owner;
    bool inside;
  };
  const Case cases[] = {
      {"inspector.design.size.width", ids::inspector_design_size, true},
      {"inspector.design.size.line.claim", ids::inspector_design_size, true},
      {"inspector.design.size", ids::inspector_design_size, false},
      {"inspector.design.size.", ids::inspector_design_size, false},
      {"inspector.design.sizes.width", ids::inspector_design_size, false},
      {"inspector.design.header.ri", ids::inspector_design_header, true},
      {"inspector.export.copy-path", ids::inspector_export, true},
      {"inspector.exports", ids::inspector_export, false},
      {"xinspector.tier.held", ids::inspector_tier, false},
      {"", ids::inspector, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ids::within(c.id, c.owner), c.inside) << c.id << " in " << c.owner;
}

TEST(NodeIds, MadeIdsSitBelowTheirOwner) {
  EXPECT_EQ(ids::path_copy(ids::inspector_export), "inspector.export.copy-path");
  EXPECT_EQ(ids::path_open_folder(ids::inspector_refusal), "inspector.refusal.open-folder");
  EXPECT_EQ(ids::paths_copied(ids::live_facet_refusal), "live-facet.refusal.copied");
  EXPECT_EQ(ids::inspector_design_line("header.ri"), "inspector.design.header.ri");
  EXPECT_TRUE(ids::within(ids::inspector_design_line("header.ri"), ids::inspector_design_header));
  EXPECT_EQ(ids::inspector_design_size_field("sg"), "inspector.design.size.sg");
  EXPECT_TRUE(ids::within(ids::inspector_design_size_field("sg"), ids::inspector_design_size));
  // A size field's parser answers only ids of the size group.
  for (const std::string_view id : {"inspector.design.size", "inspector.design.size.", "inspector.design.ri.range",
                                    "modal.new-design.width"}) {
    EXPECT_EQ(ids::parse_inspector_design_size_field(id), std::nullopt) << id;
  }
}

TEST(NodeIds, DialogPartsAndMenus) {
  struct Case {
    std::string_view id;
    bool modal_part;
    bool menu;
  };
  const Case cases[] = {
      {ids::modal_close_keep, true, false},
      {"modal.close.extra", true, false},
      {ids::modal_new_design_create, false, false},  // a hyphen is no plain letter
      {ids::modal_close, false, false},
      {"modal.close.", false, false},
      {"modal..keep", false, false},
      {"modal.close.keep.now", false, false},
      {"modal.Close.keep", false, false},
      {ids::menu_design, false, true},
      {ids::menu_bar, false, false},
      {"menu.", false, false},
      {"command.menu.design", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids::is_plain_modal_part(c.id), c.modal_part) << c.id;
    EXPECT_EQ(ids::is_menu(c.id), c.menu) << c.id;
  }
}

}  // namespace
}  // namespace orvel::shell
