// The ids that carry data: each parser takes back what its maker wrote and
// nothing else, so a reader never mistakes one row for another.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Pairs a function that writes a row's id with the one that reads it back. Holding both as
// std::function lets plain functions and lambdas share a table, so that one loop can run the same
// round trip over different kinds of row.
struct RowIdCase {
  const char* name;
  std::function<std::string(std::uint64_t)> make;
  // Answers with a number rather than a view, so the result does not depend on the id text, which
  // in the loops is a temporary that ends with the statement.
  std::function<std::optional<std::uint64_t>(std::string_view)> parse;
};

// The two render choices take a setting as well as a row, so lambdas fix the setting and leave the
// one-argument shape the table needs. The same setting goes to the maker and the parser.
std::vector<RowIdCase> row_id_cases() {
  return {
      {"lock row", ids::live_facet_lock_row, ids::parse_live_facet_lock_row},
      {"unlock", ids::live_facet_unlock, ids::parse_live_facet_unlock},
      {"meet", ids::live_facet_meet, ids::parse_live_facet_meet},
      {"candidate", ids::live_facet_candidate, ids::parse_live_facet_candidate},
      {"inspector point", ids::inspector_tier_point, ids::parse_inspector_tier_point},
      {"offer", ids::live_facet_offer, ids::parse_live_facet_offer},
      {"lost meet", ids::viewport_lost_meet, ids::parse_viewport_lost_meet},
      {"lighting choice",
       [](std::uint64_t row) { return ids::viewport_render_choice(ids::viewport_render_lighting, row); },
       [](std::string_view id) { return ids::parse_viewport_render_choice(ids::viewport_render_lighting, id); }},
      {"head shadow choice",
       [](std::uint64_t row) { return ids::viewport_render_choice(ids::viewport_render_head_shadow, row); },
       [](std::string_view id) { return ids::parse_viewport_render_choice(ids::viewport_render_head_shadow, id); }},
  };
}

// The round trip shows that maker and parser agree, and the written-out ids after it fix the
// spelling itself. Without those, a change made to both functions alike would pass unseen.
TEST(NodeIds, NumberedRowsComeBackAsTheirNumber) {
  for (const RowIdCase& c : row_id_cases()) {
    SCOPED_TRACE(c.name);
    // One digit, two digits and the largest 64-bit number, which must come back whole: a parser
    // that stopped one short of the limit or read into a narrower type would fail on it.
    for (const std::uint64_t row : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{12},
                                    std::uint64_t{18446744073709551615u}}) {
      EXPECT_EQ(c.parse(c.make(row)), row);
    }
  }
  // One example of each kind spelled out. The number is written in plain decimal straight after
  // the last dot, without padding.
  EXPECT_EQ(ids::live_facet_lock_row(2), "live-facet.lock.2");
  EXPECT_EQ(ids::live_facet_unlock(2), "live-facet.unlock.2");
  EXPECT_EQ(ids::live_facet_meet(4), "live-facet.meet.4");
  EXPECT_EQ(ids::live_facet_candidate(1), "live-facet.candidate.1");
  EXPECT_EQ(ids::inspector_tier_point(2), "inspector.tier.point.2");
  EXPECT_EQ(ids::live_facet_offer(64), "live-facet.offer.64");
  EXPECT_EQ(ids::viewport_lost_meet(12), "viewport.lost-meet.12");
  EXPECT_EQ(ids::viewport_render_choice(ids::viewport_render_lighting, 1), "viewport.render.lighting.1");
  EXPECT_EQ(ids::viewport_render_choice(ids::viewport_render_head_shadow, 4), "viewport.render.head-shadow.4");
}

// The transform panel's rows counted from 0, and the ranking's gear rows and
// their buttons counted from 1.
std::vector<RowIdCase> transform_row_cases() {
  // The order matters: the test below takes the first four entries by index as the rows that may
  // be 0. A new row counted from 0 belongs before the ranking entries, with the loop's bound
  // raised to match.
  return {
      {"warning", ids::transform_warning, ids::parse_transform_warning},
      {"margin", ids::transform_margin, ids::parse_transform_margin},
      {"rounding", ids::transform_rounding, ids::parse_transform_rounding},
      {"change", ids::transform_change, ids::parse_transform_change},
      {"ranking row", ids::transform_ranking_row, ids::parse_transform_ranking_row},
      {"ranking use", ids::transform_ranking_use, ids::parse_transform_ranking_use},
  };
}

TEST(NodeIds, TransformRowsComeBackAsTheirNumber) {
  for (const RowIdCase& c : transform_row_cases()) {
    SCOPED_TRACE(c.name);
    // 9 and 10 stand on either side of the step to two digits, and 10 and 120 end in a zero that
    // must be kept even though a leading zero is refused.
    for (const std::uint64_t row : {std::uint64_t{1}, std::uint64_t{9}, std::uint64_t{10}, std::uint64_t{120},
                                    std::uint64_t{18446744073709551615u}}) {
      EXPECT_EQ(c.parse(c.make(row)), row);
    }
  }
  // A row counted from 0 is its own number; a gear is never 0.
  const std::vector<RowIdCase> rows = transform_row_cases();
  // The bound covers warning, margin, rounding and change, the first four entries of the table.
  // The ranking entries are left out because their parsers refuse 0.
  for (std::size_t i = 0; i < 4; ++i) {
    // Compares with a typed zero because an optional holding 0 is a found row and differs from an
    // empty one. A caller has to test whether there is a value, not whether the number is nonzero.
    EXPECT_EQ(rows[i].parse(rows[i].make(0)), std::uint64_t{0}) << rows[i].name;
  }
  // These ids are written by hand, since the question is only what the parser does with a gear
  // number of 0, whatever the maker would write.
  EXPECT_EQ(ids::parse_transform_ranking_row("transform.ranking.0"), std::nullopt);
  EXPECT_EQ(ids::parse_transform_ranking_use("transform.ranking.0.use"), std::nullopt);
  EXPECT_EQ(ids::transform_warning(0), "transform.warning.0");
  EXPECT_EQ(ids::transform_margin(2), "transform.margin.2");
  EXPECT_EQ(ids::transform_rounding(11), "transform.rounding.11");
  EXPECT_EQ(ids::transform_change(3), "transform.change.3");
  // The button's id is the row's id with .use behind it, so the two share everything up to the
  // number and each parser has to check how the id ends.
  EXPECT_EQ(ids::transform_ranking_row(96), "transform.ranking.96");
  EXPECT_EQ(ids::transform_ranking_use(96), "transform.ranking.96.use");
}

// Refusing is what keeps rows apart. The number 18446744073709551616 is one past the 64-bit limit
// and would wrap to 0, which is a real warning row. Likewise transform.ranking.96.use must not
// pass as gear 96, nor transform.ranking.96 as its button.
TEST(NodeIds, ATransformRowParserTakesNoOtherId) {
  struct Case {
    std::function<std::optional<std::uint64_t>(std::string_view)> parse;
    std::string_view id;
  };
  // Each id is close to a row id: the bare prefix, no number, a leading
  // zero, a sign, a tail, another row's prefix, a fixed id beside the rows,
  // a number past 64 bits or something before the prefix.
  const Case refused[] = {
      {ids::parse_transform_warning, "transform.warning"},
      {ids::parse_transform_warning, "transform.warning."},
      {ids::parse_transform_warning, "transform.warning.00"},
      {ids::parse_transform_warning, "transform.warning.01"},
      {ids::parse_transform_warning, "transform.warning.+1"},
      {ids::parse_transform_warning, "transform.warning.-1"},
      {ids::parse_transform_warning, "transform.warning.1."},
      {ids::parse_transform_warning, "transform.warning.1x"},
      {ids::parse_transform_warning, "transform.warning. 1"},
      {ids::parse_transform_warning, "transform.warning.18446744073709551616"},
      {ids::parse_transform_warning, "xtransform.warning.1"},
      {ids::parse_transform_warning, "transform.margin.1"},
      {ids::parse_transform_margin, "transform.warning.1"},
      {ids::parse_transform_margin, "transform.margin.one"},
      {ids::parse_transform_rounding, "transform.change.0"},
      {ids::parse_transform_rounding, "transform.rounding"},
      {ids::parse_transform_change, "transform.rounding.0"},
      {ids::parse_transform_change, "transform.change.2.use"},
      {ids::parse_transform_ranking_row, "transform.ranking"},
      {ids::parse_transform_ranking_row, "transform.ranking."},
      {ids::parse_transform_ranking_row, "transform.ranking.none"},
      {ids::parse_transform_ranking_row, "transform.ranking.note"},
      {ids::parse_transform_ranking_row, "transform.ranking.more"},
      {ids::parse_transform_ranking_row, "transform.ranking.096"},
      {ids::parse_transform_ranking_row, "transform.ranking.96.use"},
      {ids::parse_transform_ranking_row, "transform.ranking.96x"},
      {ids::parse_transform_ranking_use, "transform.ranking.96"},
      {ids::parse_transform_ranking_use, "transform.ranking.use"},
      {ids::parse_transform_ranking_use, "transform.ranking..use"},
      {ids::parse_transform_ranking_use, "transform.ranking.96.used"},
      {ids::parse_transform_ranking_use, "transform.ranking.96.use.use"},
      {ids::parse_transform_ranking_use, "transform.ranking.x6.use"},
      {ids::parse_transform_ranking_use, "transform.change.96.use"},
  };
  // The id is printed with a failure because the table has no names. The parser that took it has
  // to be found by looking the id up in the table.
  for (const Case& c : refused) {
    EXPECT_EQ(c.parse(c.id), std::nullopt) << c.id;
  }
}

// Here the part after the group is a text key, not a number. The parser is told which group to
// expect and answers with the rest of the id.
TEST(NodeIds, ATransformChoiceComesBackAsItsKey) {
  struct Case {
    std::string_view group;
    std::string_view key;
    std::string_view id;
  };
  // The key 0.5 holds a dot of its own and the group transform.crown.reference holds several, so
  // neither the first nor the last dot can mark the border. The parser has to take everything
  // after the given group and one dot.
  const Case cases[] = {
      {ids::transform_step, "0.5", "transform.step.0.5"},
      {ids::transform_center_x, "on", "transform.center-x.on"},
      {ids::transform_keep, "positive", "transform.keep.positive"},
      {ids::transform_keep_outline, "off", "transform.keep-outline.off"},
      {ids::transform_crown_reference, "0a1b", "transform.crown.reference.0a1b"},
  };
  // Maker and parser are each checked against the written id rather than against each other, so a
  // mistake shared by both would still show.
  for (const Case& c : cases) {
    EXPECT_EQ(ids::transform_choice(c.group, c.key), c.id);
    EXPECT_EQ(ids::parse_transform_choice(c.group, c.id), std::optional<std::string_view>(c.key)) << c.id;
  }
  // A choice of another group, the group itself, no key, or a group whose
  // name merely begins the same way is no choice of the group.
  const Case refused[] = {
      {ids::transform_keep, "", "transform.keep-outline.on"},
      {ids::transform_keep, "", "transform.keep"},
      {ids::transform_keep, "", "transform.keep."},
      {ids::transform_keep, "", "transform.keepon"},
      {ids::transform_half, "", "transform.step.0.5"},
      {ids::transform_step, "", "xtransform.step.0.5"},
      {ids::transform_center_x, "", "transform.center-on.meet"},
  };
  // The key column is left empty and not read here. The near miss to watch is
  // transform.keep-outline.on, which begins with transform.keep but goes on with a hyphen where
  // the dot should be, as transform.keepon goes on with a letter.
  for (const Case& c : refused) {
    EXPECT_EQ(ids::parse_transform_choice(c.group, c.id), std::nullopt) << c.id;
  }
}

TEST(NodeIds, ASplitRowCarriesItsTierAsTheTierWritesIt) {
  // The name chosen here matters to the upper-case check below: the tier's text must hold at least
  // one letter from a to f. With digits alone, the upper-case form would equal the real one and be
  // accepted, failing the test.
  const base::TierId tier = base::TierId::from_stable_name("test", "pavilion-mains");
  EXPECT_EQ(ids::transform_split(tier), "transform.split." + tier.to_string());
  EXPECT_EQ(ids::parse_transform_split(ids::transform_split(tier)), tier);
  std::string upper = tier.to_string();
  // Raises only a to f, so a piece such as 3f becomes 3F and digits stay as they are. The cast is
  // there because arithmetic on characters gives an int.
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  // Puts a dash after the eighth character and changes nothing else, so the id differs from the
  // valid one in its form alone.
  const std::string dashed = tier.to_string().substr(0, 8) + "-" + tier.to_string().substr(8);
  // One tier must have one spelling as a row. Refused are the bare prefix, other letter case, an
  // added dash, one character too many, one too few, and the same tier behind another row's
  // prefix.
  for (const std::string& id :
       {std::string(ids::transform_split_reason), std::string("transform.split."), "transform.split." + upper,
        "transform.split." + dashed, "transform.split." + tier.to_string() + "0",
        "transform.split." + tier.to_string().substr(1), "transform.change." + tier.to_string(),
        ids::tier_row(tier)}) {
    EXPECT_EQ(ids::parse_transform_split(id), std::nullopt) << id;
  }
}

// Being inside means starting with the panel's own prefix and its dot and having something after
// it. A made row such as a ranking button counts just as the fixed ids do.
TEST(NodeIds, OnlyTheTransformPanelsRowsAreInsideIt) {
  for (const std::string_view id : {ids::transform_status, ids::transform_copy_name, ids::transform_crown_angle}) {
    EXPECT_TRUE(ids::in_transform_panel(id)) << id;
  }
  EXPECT_TRUE(ids::in_transform_panel(ids::transform_ranking_use(12)));
  // The panel's own id is not inside itself. transforms.x shares the letters but not the dot, and
  // inspector.transform.x has the word in the wrong place. The literals are wrapped as string_view
  // because a braced list in a loop needs one element type.
  for (const std::string_view id : {ids::transform, std::string_view("transform."), std::string_view("transforms.x"),
                                    std::string_view("live-facet.status"), std::string_view("inspector.transform.x"),
                                    std::string_view("")}) {
    EXPECT_FALSE(ids::in_transform_panel(id)) << id;
  }
}

// The rows an act names are read by the number the rest starts with, so an
// id typed into a script by hand still names its row; the strict parsers
// take none of the loose ones.
TEST(NodeIds, AnActNamesALiveFacetRowMoreLooselyThanTheTreeWritesIt) {
  struct Case {
    std::string_view id;
    // Three answers are possible: a row number, 0 when the prefix fits but no usable number
    // follows, and nothing when the id is of another kind.
    std::optional<std::uint64_t> row;
  };
  // Reading stops at the first character that is not a digit, so 2x and 02 both give 2, while x
  // and -1 give 0. A number past 64 bits also gives 0 instead of wrapping or stopping at the
  // limit.
  const Case meets[] = {
      {"live-facet.meet.2", 2},   {"live-facet.meet.2x", 2}, {"live-facet.meet.02", 2},
      {"live-facet.meet.0", 0},   {"live-facet.meet.x", 0},  {"live-facet.meet.-1", 0},
      {"live-facet.meet.18446744073709551616", 0},           {"live-facet.meet.", 0},
      {"live-facet.meet", std::nullopt},                     {"live-facet.lock.2", std::nullopt},
  };
  for (const Case& c : meets) EXPECT_EQ(ids::live_facet_meet_named(c.id), c.row) << c.id;
  const Case candidates[] = {
      {"live-facet.candidate.3", 3},
      {"live-facet.candidate.3x", 3},
      {"live-facet.candidate.edge", 0},
      {"live-facet.candidate.", 0},
      {"live-facet.meet.3", std::nullopt},
  };
  // live-facet.candidate.edge gives 0 here, whereas the strict parse_live_facet_candidate takes it
  // for no row at all. The two cannot be swapped without changing what callers see.
  for (const Case& c : candidates) EXPECT_EQ(ids::live_facet_candidate_named(c.id), c.row) << c.id;
  // The rest of a side, a locked point's row or an unlock, unread.
  EXPECT_EQ(ids::live_facet_side_named("live-facet.side.crown"), "crown");
  // With the dot present the rest is empty but found. Without it, in the next check, the id is not
  // a side at all, so an empty text and no value have to be kept apart.
  EXPECT_EQ(ids::live_facet_side_named("live-facet.side."), "");
  EXPECT_EQ(ids::live_facet_side_named("live-facet.side"), std::nullopt);
  // The text comes back as typed, leading zero included. Turning it into a row, or refusing it, is
  // left to the caller.
  EXPECT_EQ(ids::live_facet_lock_row_named("live-facet.lock.01"), "01");
  EXPECT_EQ(ids::live_facet_lock_row_named("live-facet.lock-edge"), std::nullopt);
  EXPECT_EQ(ids::live_facet_unlock_named("live-facet.unlock.x"), "x");
  // The word unlock at the end is not enough, since the id has to begin with the unlock prefix.
  EXPECT_EQ(ids::live_facet_unlock_named("live-facet.landing.unlock"), std::nullopt);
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
  // Unlike the warnings, locked points are counted from 1, so live-facet.lock.0 is refused along
  // with 01. The ids with edge are refused too, whether a hyphen or a dot comes before the word.
  for (const std::string_view id : not_rows) {
    EXPECT_EQ(ids::parse_live_facet_lock_row(id), std::nullopt) << id;
  }
  // A well-formed row of one kind given to another kind's parser. The number 1 is valid in both,
  // so only the prefix can tell them apart.
  EXPECT_EQ(ids::parse_live_facet_meet("live-facet.lock.1"), std::nullopt);
  EXPECT_EQ(ids::parse_live_facet_candidate("live-facet.candidate.edge"), std::nullopt);
  EXPECT_EQ(ids::parse_live_facet_unlock("live-facet.lock.1"), std::nullopt);
  // inspector.tier.points carries the whole prefix apart from its dot, so a parser that compared
  // the letters only would go on to read a number from the wrong place.
  for (const std::string_view id : {"inspector.tier.point", "inspector.tier.point.", "inspector.tier.point.0",
                                    "inspector.tier.point.07", "inspector.tier.point.2x", "inspector.tier.points",
                                    "inspector.tier.point.-2", "live-facet.lock.2"}) {
    EXPECT_EQ(ids::parse_inspector_tier_point(id), std::nullopt) << id;
  }
  // live-facet.offered is the same trap with a longer word, and live-facet.offer.1. shows that the
  // number must reach the very end of the id.
  for (const std::string_view id :
       {"live-facet.offer", "live-facet.offer.", "live-facet.offer.0", "live-facet.offer.08", "live-facet.offered",
        "live-facet.offer.1.", "live-facet.meet.1"}) {
    EXPECT_EQ(ids::parse_live_facet_offer(id), std::nullopt) << id;
  }
  // viewport.lost-meets.2 has a valid number at its end but one letter too many before it, so
  // finding the last dot and reading on from there would not be enough.
  for (const std::string_view id : {"viewport.lost-meet", "viewport.lost-meet.", "viewport.lost-meet.0",
                                    "viewport.lost-meet.02", "viewport.lost-meets.2", "viewport.lost-meet.2a"}) {
    EXPECT_EQ(ids::parse_viewport_lost_meet(id), std::nullopt) << id;
  }
  // A choice of another setting, the setting itself, a setting whose name
  // merely begins the same way, or a material's option is no choice of it.
  for (const std::string_view id :
       {"viewport.render.head-shadow.1", "viewport.render.lighting", "viewport.render.lighting.",
        "viewport.render.lighting.0", "viewport.render.lightings.1", "viewport.render.lighting1",
        "viewport.render.lighting.1.2", "viewport.render.material.option.quartz"}) {
    // The setting is passed in, so head-shadow.1 is a valid id that is refused only because
    // lighting was asked for. lighting.1.2 is refused because a second number follows the first.
    EXPECT_EQ(ids::parse_viewport_render_choice(ids::viewport_render_lighting, id), std::nullopt) << id;
  }
}

// These ids end in a name instead of a number. The name must come back unchanged, with its dots,
// slashes, hyphens, underscores and capitals.
TEST(NodeIds, NamedIdsComeBackAsTheirName) {
  struct Case {
    // Held as a string in the table because the parser answers with a view, which may point into
    // the id it was given. The text therefore has to outlive the comparison.
    std::string made;
    std::function<std::optional<std::string_view>(std::string_view)> parse;
    std::string_view name;
  };
  // Names such as project.open and round/crown/gen/index-005 hold separators of their own, so a
  // parser has to drop a fixed prefix and keep the rest whole rather than split the id.
  const Case cases[] = {
      {ids::facet_row("round/crown/gen/index-005"), ids::parse_facet_row, "round/crown/gen/index-005"},
      {ids::command_item("project.open"), ids::parse_command_item, "project.open"},
      {ids::viewport_view("three-quarter"), ids::parse_viewport_view, "three-quarter"},
      {ids::inspector_design_size_field("width"), ids::parse_inspector_design_size_field, "width"},
      {ids::strip_command("edit.undo"), ids::parse_strip_command, "edit.undo"},
      {ids::facet_table_blank_cut("Girdle_1"), ids::parse_facet_table_blank_cut, "Girdle_1"},
      {ids::viewport_material_option("quartz"), ids::parse_viewport_material_option, "quartz"},
      {ids::inspector_design_ri_material("quartz"), ids::parse_inspector_design_ri_material, "quartz"},
      {ids::live_facet_side_choice("Crown"), ids::parse_live_facet_side_choice, "Crown"},
      {ids::live_facet_preset("1-2"), ids::parse_live_facet_preset, "1-2"},
      {ids::live_facet_note("no_meet"), ids::parse_live_facet_note, "no_meet"},
  };
  // Cutting the name's length off the end leaves the bare prefix. For strip.command.edit.undo that
  // removes the nine characters of edit.undo and leaves strip.command. with its dot, which must
  // name nothing, not an empty name.
  for (const Case& c : cases) {
    EXPECT_EQ(c.parse(c.made), std::optional<std::string_view>(c.name)) << c.made;
    // The bare prefix and an id of another kind name nothing.
    EXPECT_EQ(c.parse(c.made.substr(0, c.made.size() - c.name.size())), std::nullopt) << c.made;
    EXPECT_EQ(c.parse("live-facet.angle"), std::nullopt) << c.made;
  }
  // Fixes the full spelling of four kinds. The round trip above would not notice if a prefix
  // changed in the maker and the parser together.
  EXPECT_EQ(ids::strip_command("edit.undo"), "strip.command.edit.undo");
  EXPECT_EQ(ids::facet_table_blank_cut("Girdle_1"), "facet.table.blank-cut.Girdle_1");
  EXPECT_EQ(ids::viewport_material_option("quartz"), "viewport.render.material.option.quartz");
  EXPECT_EQ(ids::inspector_design_ri_material("quartz"), "inspector.design.ri.material.quartz");
  // Each parser reads only its own kind: a strip button is no menu item, a
  // material's option is no RI row, and the reverse.
  EXPECT_EQ(ids::parse_command_item(ids::strip_command("edit.undo")), std::nullopt);
  // The same command name, edit.undo, is used in both directions, so nothing but the prefix can
  // decide which kind of id it is.
  EXPECT_EQ(ids::parse_strip_command(ids::command_item("edit.undo")), std::nullopt);
  EXPECT_EQ(ids::parse_viewport_material_option(ids::inspector_design_ri_material("quartz")), std::nullopt);
  EXPECT_EQ(ids::parse_inspector_design_ri_material(ids::viewport_material_option("quartz")), std::nullopt);
  // Each id goes through both material parsers. Some lack a part of the prefix and some have an
  // extra letter in it, and none may pass as either kind.
  for (const std::string_view id : {"viewport.render.material.quartz", "viewport.render.materials.option.quartz",
                                    "inspector.design.ri.range", "inspector.design.ri.materials.quartz"}) {
    EXPECT_EQ(ids::parse_viewport_material_option(id), std::nullopt) << id;
    EXPECT_EQ(ids::parse_inspector_design_ri_material(id), std::nullopt) << id;
  }
  // Fixed ids that belong near the named rows must not be read as one of them. Here these are the
  // table's caption, the side group and the edge ratio group.
  EXPECT_EQ(ids::parse_facet_table_blank_cut(ids::facet_table_caption), std::nullopt);
  EXPECT_EQ(ids::parse_live_facet_side_choice(ids::live_facet_side), std::nullopt);
  EXPECT_EQ(ids::parse_live_facet_preset(ids::live_facet_edge_ratio), std::nullopt);
}

// The tier parser turns the text back into a TierId, so what follows the prefix must be a valid
// id. The design parser is compared as text, so it is checked against what to_string writes.
TEST(NodeIds, TierAndDesignRowsCarryTheirIds) {
  const base::TierId tier = base::TierId::from_stable_name("test", "crown-mains");
  const base::DesignId design = base::DesignId::from_stable_name("test", "round");
  EXPECT_EQ(ids::tier_row(tier), "tier." + tier.to_string());
  EXPECT_EQ(ids::parse_tier_row(ids::tier_row(tier)), tier);
  EXPECT_EQ(ids::parse_design_row(ids::design_row(design)), std::optional<std::string_view>(design.to_string()));
  // tier.not-an-id has the right prefix, yet what follows is no tier, so the prefix alone does not
  // make an id a tier row.
  for (const std::string_view id : {std::string_view("tier."), std::string_view("tier.not-an-id"),
                                    std::string_view("design.x"), std::string_view("inspector.tier.angle")}) {
    EXPECT_EQ(ids::parse_tier_row(id), std::nullopt) << id;
  }
  // The rest of this id is a well-formed identifier, so the design parser has only the prefix to
  // refuse it by.
  EXPECT_EQ(ids::parse_design_row(ids::tier_row(tier)), std::nullopt);
}

TEST(NodeIds, NotesAndDiagnosticRows) {
  EXPECT_EQ(ids::live_facet_note("uneven_fold"), "live-facet.note.uneven_fold");
  EXPECT_EQ(ids::parse_live_facet_note(ids::live_facet_note("uneven_fold")), "uneven_fold");
  EXPECT_FALSE(ids::parse_live_facet_note("live-facet.note."));
  EXPECT_FALSE(ids::parse_live_facet_note("live-facet.notice"));
  // A diagnostic id holds a code and a position counted from 0. The code may contain dots, so the
  // position is what follows the last one: here the code is renderer.fallback_active and the
  // position 0.
  EXPECT_EQ(ids::diagnostic_row("renderer.fallback_active", 0), "diagnostic.renderer.fallback_active.0");
  EXPECT_EQ(ids::diagnostic_row("a", 12), "diagnostic.a.12");
  // A diagnostics row comes back as its code, dots and all, and position.
  struct Row {
    std::string_view code;
    std::uint64_t position;
  };
  // The codes cover one with a dot, one of a single letter and one with digits and underscores, so
  // digits in a code must not be taken for the position.
  for (const Row row : {Row{"renderer.fallback_active", 0}, Row{"a", 12}, Row{"project_migrated_v1_0_to_v1_1", 3}}) {
    // Kept in a local that outlives the row read from it, so the code compared below still has its
    // text behind it.
    const std::string id = ids::diagnostic_row(row.code, row.position);
    const std::optional<ids::DiagnosticRow> read = ids::parse_diagnostic_row(id);
    // An assertion and not an expectation, because the next lines look inside the optional and may
    // do so only when it holds a row.
    ASSERT_TRUE(read.has_value()) << row.code;
    EXPECT_EQ(read->code, row.code);
    EXPECT_EQ(read->position, row.position);
  }
  // Both parts are required and the position is strict. diagnostic.a has no position and
  // diagnostic..1 has no code, while 01, 1x, -1 and a number past 64 bits are refused as they are
  // for the numbered rows.
  for (const std::string_view id : {"diagnostic.", "diagnostic.a", "diagnostic.a.", "diagnostic..1", "diagnostic.a.01",
                                    "diagnostic.a.1x", "diagnostic.a.-1", "diagnostics.a.1", "xdiagnostic.a.1",
                                    "diagnostic.a.18446744073709551616"}) {
    EXPECT_EQ(ids::parse_diagnostic_row(id), std::nullopt) << id;
  }
  EXPECT_EQ(ids::live_facet_side_choice("Crown"), "live-facet.side.Crown");
  EXPECT_EQ(ids::live_facet_preset("2-3"), "live-facet.edge-ratio.preset.2-3");
}

// An id is within an owner when it begins with the owner's whole id, then a dot, then at least one
// more character. How many levels lie below does not matter, so size.line.claim is inside as much
// as size.width.
TEST(NodeIds, OwnedIdsAreThoseBelowTheirOwner) {
  struct Case {
    std::string_view id;
    std::string_view owner;
    bool inside;
  };
  // The owner itself and the owner with only a dot behind it are both outside. The sizes and
  // exports ids show that a longer word does not count as lying below the shorter one.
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
  // These makers take the owner's id and add a fixed ending, so the same copy or open-folder
  // button can appear under different owners without two of them sharing an id.
  EXPECT_EQ(ids::path_copy(ids::inspector_export), "inspector.export.copy-path");
  EXPECT_EQ(ids::path_open_folder(ids::inspector_refusal), "inspector.refusal.open-folder");
  EXPECT_EQ(ids::paths_copied(ids::live_facet_refusal), "live-facet.refusal.copied");
  // The argument may hold a dot of its own, so header.ri makes a line two levels down. The next
  // check confirms that it then counts as part of the header group.
  EXPECT_EQ(ids::inspector_design_line("header.ri"), "inspector.design.header.ri");
  EXPECT_TRUE(ids::within(ids::inspector_design_line("header.ri"), ids::inspector_design_header));
  EXPECT_EQ(ids::inspector_design_size_field("sg"), "inspector.design.size.sg");
  // Ties the maker to the containment test: a field made for the size group has to be found again
  // by code that asks for everything below that group.
  EXPECT_TRUE(ids::within(ids::inspector_design_size_field("sg"), ids::inspector_design_size));
  // A size field's parser answers only ids of the size group.
  for (const std::string_view id : {"inspector.design.size", "inspector.design.size.", "inspector.design.ri.range",
                                    "modal.new-design.width"}) {
    // modal.new-design.width ends in the same word as a real size field, so the parser must decide
    // by the group in front and not by the field's name.
    EXPECT_EQ(ids::parse_inspector_design_size_field(id), std::nullopt) << id;
  }
}

TEST(NodeIds, DialogPartsAndMenus) {
  struct Case {
    std::string_view id;
    bool modal_part;
    bool menu;
  };
  // A plain modal part here is modal, then two words of small letters, each after one dot:
  // modal.close.extra passes. An empty word, a capital, a hyphen or a further word such as now
  // makes it fail. The menu column wants the prefix at the start with a name after it, yet the
  // menu bar's own id is refused.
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
    // Both questions are put to each id, so the table also shows that no dialog part passes for a
    // menu and no menu for a dialog part.
    EXPECT_EQ(ids::is_plain_modal_part(c.id), c.modal_part) << c.id;
    EXPECT_EQ(ids::is_menu(c.id), c.menu) << c.id;
  }
}

}  // namespace
}  // namespace orvel::shell
