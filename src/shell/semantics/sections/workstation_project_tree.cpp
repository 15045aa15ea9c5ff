// The two panels that list the Work's data: the project tree (each design
// with its tiers in cutting order) and the tier and facet table (one row per
// facet of the current design, in cutting order). Both say what became of a
// tier or facet on the stone only once the stone has been measured.

#include <algorithm>
#include <limits>
#include <map>
#include <numbers>

#include "base/base.hpp"
#include "plan/row_codes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/project_tree_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"

namespace orvel::shell {

namespace {

constexpr double pi = std::numbers::pi;

// Preform tiers are the virtual blank. Both panels word their loss differently, and the table
// folds their missing faces into one summary row.
bool is_blank(const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; }

// A tier may have no construction at all, so its presence is tested before the flag is read.
bool is_held(const domain::Tier& tier) {
  return tier.generator.construction && tier.generator.construction->held;
}

// Returns a pointer into the design passed in, or null for an id it does not hold. TierPositions
// uses that address as its key, so the design must not be copied or changed between calls.
const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// A row of the tree before it is bound: it lists the select action, but the caller adds what
// selecting does.
Node item_node(std::string id, std::string name) {
  Node node;
  node.id = std::move(id);
  node.role = Role::tree_item;
  node.name = std::move(name);
  node.states = {State::enabled, State::focusable};
  node.actions = {ActionKind::focus, ActionKind::select};
  return node;
}

// Cells carry no states or actions; focus and clicks belong to the row that holds them.
Node cell_node(std::string id, std::string value) {
  Node cell;
  cell.id = std::move(id);
  cell.role = Role::status;
  cell.value = std::move(value);
  return cell;
}

// Where the cutting plan cuts a facet: the 1-based number of the first step
// of its tier that cuts its index, and the place of the index among that
// step's facets. Facets no step cuts have no step (0).
struct PlanPlace {
  std::uint64_t step = 0;
  // Counted from 0, unlike the step, and of use only when the step is not 0.
  std::uint64_t entry = 0;
};

PlanPlace plan_place(const plan::CutPlan& plan, const domain::FacetInstance& facet) {
  // A facet without an index lies between notches and cannot be matched with a step.
  if (!facet.index) return {};
  // The earliest step wins: if steps 2 and 5 of a tier both cut index 12, the facet is placed at
  // step 2.
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const plan::CutStep& step = plan.steps[s];
    if (step.tier_id != facet.semantic_id.tier_id || !step.cuts(*facet.index)) continue;
    // If the fourth step lists indices 96, 24 and 48, a facet at 48 gets {4, 2}. Should the step
    // cut the index without listing it, the entry ends at the list's size and the facet sorts
    // behind the listed ones.
    std::size_t entry = 0;
    while (entry < step.facets.size() && step.facets[entry].position.index != *facet.index) ++entry;
    return {s + 1, entry};
  }
  return {};
}

// Where a facet's index lies on its tier, as `domain::index_position` gives
// it. That lays the whole tier out on every call; the table asks twice per
// facet, so each tier is laid out once per build instead.
class TierPositions {
 public:
  domain::IndexPosition position(const domain::Tier& tier, std::uint32_t index,
                                 std::uint32_t fallback_gear) {
    // Layouts are keyed by the tier's address, so the tiers must stay in place for as long as this
    // object is used. The layout is computed only when the key is new.
    auto [laid, fresh] = layouts.try_emplace(&tier);
    if (fresh) laid->second = domain::facet_layout(tier);
    // A tier with no gear of its own takes the one passed in, which the table fills from the
    // design.
    const std::uint32_t gear = tier.gear.count != 0 ? tier.gear.count : fallback_gear;
    // Index 0 and the full gear count are the same notch, and the layout is searched under the
    // count. On a gear of 96, index 0 is looked up as 96, yet the result still reports 0.
    const std::uint32_t key = index == 0 ? gear : index;
    for (const domain::LaidFacet& facet : laid->second) {
      if (facet.index == key) return {index, facet.fraction, gear};
    }
    // An index the layout does not hold is taken to sit exactly on its notch, with a fraction of
    // 0.
    return {index, 0.0, gear};
  }

 private:
  std::map<const domain::Tier*, std::vector<domain::LaidFacet>> layouts;
};

}  // namespace

// Builds one item per design with its tiers nested below it, reading the selection once so that
// all rows agree on it. When there is no design, a single status line tells the user how to get
// one.
Node ProjectTreeSection::project_tree_section() const {
  Node panel = detail::panel_node(std::string(ids::project_tree), "Project tree", Role::tree);
  const std::vector<domain::Design>& designs = model.application.project().designs;
  const domain::Design* current = model.application.current_design();
  const ShownSelection selection = model.shown();
  for (const domain::Design& design : designs) {
    Node design_item = detail::bound_as_built(item_node(ids::design_row(design.id), domain::design_title(design)),
                                              ActionKind::select, "selection.design",
                                              "accessibility:" + design.id.to_string(), false);
    // The activation key selects as a click in the tree does, with no prefix.
    design_item = detail::activated(std::move(design_item), "selection.design", design.id.to_string());
    design_item.states.push_back(State::expanded);
    // With one design there is nothing to choose between, so nothing is
    // marked current.
    if (designs.size() >= 2 && current != nullptr && current->id == design.id) {
      design_item.states.push_back(State::selected);
      design_item.description =
          "The current design: the table, the Inspector, the viewport, Export and Print read it.";
    }
    // Holding the shared pointer keeps the facets alive for the reference taken from it.
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
    const std::vector<domain::FacetInstance>& facets = expansion->facets;
    const std::set<std::string>& faces = model.faces_on_stone(design.id);
    const std::set<base::TierId> reaching = detail::tiers_on_stone(facets, faces);
    for (const base::TierId& tier_id : model.application.tiers_in_order(design.id)) {
      const domain::Tier* tier = find_tier(design, tier_id);
      // The order is a list of ids, so one that has no tier in this design is passed over.
      if (tier == nullptr) continue;
      Node tier_item = detail::bound_as_built(item_node(ids::tier_row(tier_id), domain::tier_label(*tier)),
                                              ActionKind::select, "selection.tier",
                                              "accessibility:" + tier_id.to_string(), false);
      tier_item = detail::activated(std::move(tier_item), "selection.tier", tier_id.to_string());
      tier_item.value = terms::tier_kind(*tier);
      // An empty set of faces means the stone has not been measured. Without the first test every
      // tier would then be called cut away.
      if (!faces.empty() && !reaching.contains(tier_id)) {
        tier_item.value +=
            is_blank(*tier) ? ", gone from the stone" : ", cut away (no facets on the stone)";
      }
      if (is_held(*tier)) tier_item.value += ", held (its meet is off the stone)";
      // The design is compared as well as the tier, so only the design the selection belongs to
      // shows marked tiers.
      if (selection.design == design.id &&
          std::find(selection.tiers.begin(), selection.tiers.end(), tier_id) != selection.tiers.end()) {
        tier_item.states.push_back(State::selected);
      }
      // The relation reads the design item's id, so it has to be set before that item is moved
      // into the panel.
      tier_item.relations.push_back({RelationKind::member_of, design_item.id});
      design_item.children.push_back(std::move(tier_item));
    }
    panel.children.push_back(std::move(design_item));
  }
  if (designs.empty()) {
    std::string words =
        "No design. Design › New design... starts one; File › Open... opens a project; File › Import design... "
        "opens a design file";
    // The label's prefix tells whether the next undo would restore a deleted design; only then
    // does the hint mention Undo, and otherwise it ends with a full stop.
    words += model.application.undo_label().starts_with("design.remove|")
                 ? "; Undo brings back the one deleted."
                 : ".";
    panel.children.push_back(detail::status_node(std::string(ids::project_tree_empty), "Work", std::move(words)));
  }
  return panel;
}

// Sorts the current design's facets into cutting order and makes one row for each, then adds a
// summary of the blank's faces that are gone. The plan, the measured faces and the selection are
// fetched once before the loop, so all rows describe the same state.
Node ProjectTreeSection::facet_table_section() const {
  Node table = detail::panel_node(std::string(ids::facet_table), "Tier and facet table", Role::table);
  const domain::Design* design = model.application.current_design();

  // The table still lists the design without the pending change, so a caption says so while a
  // transform could be applied.
  if (const TransformSession* transform = model.transform_session();
      transform != nullptr && transform->appliable()) {
    Node caption = detail::status_node(std::string(ids::facet_table_caption), "", {});
    caption.value = (design != nullptr ? "“" + domain::design_title(*design) + "”"
                                       : std::string("The design")) +
                    " as it is; the viewport shows the change";
    table.children.push_back(std::move(caption));
  }

  const auto header = [](std::string id, std::string name) {
    Node node;
    node.id = std::move(id);
    node.role = Role::column_header;
    node.name = std::move(name);
    return node;
  };
  // The headers are added before the early return, so a table without a design still shows its
  // columns.
  table.children.push_back(header(std::string(ids::facet_table_header_cut), "Cut"));
  table.children.push_back(header(std::string(ids::facet_table_header_tier), "Facet"));
  table.children.push_back(header(std::string(ids::facet_table_header_angle), "Angle (degrees)"));
  // On a gear of 96 the heading reads "Index (gear 96)"; with no design there is no gear to name.
  table.children.push_back(header(std::string(ids::facet_table_header_index),
                                  model.application.project().designs.empty() || design == nullptr
                                      ? std::string("Index")
                                      : "Index (gear " + std::to_string(design->gear.count) + ")"));
  if (design == nullptr) return table;

  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(*design);
  const std::vector<domain::FacetInstance>& facets = expansion->facets;
  const application::AsCut cut = model.application.as_cut(design->id);
  const plan::CutPlan plan = model.application.cut_plan(design->id);
  // Tiers that share a label are named by their row codes, as on the
  // stone's labels and in the printed plan.
  const std::map<base::TierId, std::string> apart = plan::shared_label_codes(plan, *design);
  // Only a design with a lineage has changes to name, and asking the
  // application for them measures the stone anew.
  const std::vector<application::LineageChange> changes =
      design->lineage ? model.application.lineage_changes(design->id)
                      : std::vector<application::LineageChange>{};
  const application::ReplayFacts replay = model.application.replay_facts(design->id);
  const std::set<std::string>& faces = model.faces_on_stone(design->id);
  const std::set<base::TierId> reaching = detail::tiers_on_stone(facets, faces);
  const ShownSelection selection = model.shown();

  // Pairs a facet with its place so that the plan is searched once per facet and not on each
  // comparison. The pointer refers into the expansion held above.
  struct Placed {
    const domain::FacetInstance* facet;
    PlanPlace place;
  };
  std::vector<Placed> order;
  order.reserve(facets.size());
  for (const domain::FacetInstance& facet : facets)
    order.push_back({&facet, plan_place(plan, facet)});
  // Facets no step cuts come last, in expansion order.
  constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  // Compares the step first, then the place within it: {2, 1}, {0, 0}, {1, 3} sorts to {1, 3}, {2,
  // 1}, {0, 0}, because step 0 is replaced by the largest number. Uncut facets all tie, and only a
  // stable sort keeps them in expansion order.
  std::stable_sort(order.begin(), order.end(), [&](const Placed& a, const Placed& b) {
    const std::pair ka{a.place.step == 0 ? last : a.place.step, a.place.entry};
    const std::pair kb{b.place.step == 0 ? last : b.place.step, b.place.entry};
    return ka < kb;
  });

  // The total counts all facets, and the row number is the place in the full order, so a blank
  // face that is left out still uses up its number.
  const std::string of_rows = " of " + std::to_string(facets.size());
  std::uint64_t blank_left_out = 0;
  TierPositions positions;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const domain::FacetInstance& facet = *order[i].facet;
    const std::uint64_t step = order[i].place.step;
    const domain::Tier* tier = find_tier(*design, facet.semantic_id.tier_id);
    const std::string facet_text = facet.semantic_id.to_string();
    const bool off_stone = !faces.empty() && !faces.contains(facet_text);

    if (tier != nullptr && off_stone && is_blank(*tier)) {
      // The blank's faces the design has cut away are summed up in one row.
      ++blank_left_out;
      continue;
    }

    Node row;
    row.id = ids::facet_row(facet_text);
    row.role = Role::row;
    // Stays empty when the tier is not found or the facet has no index; the label and the index
    // text below each handle that case.
    std::optional<domain::IndexPosition> position;
    if (tier != nullptr && facet.index)
      position = positions.position(*tier, *facet.index, design->gear.count);
    const auto named = apart.find(facet.semantic_id.tier_id);
    // An empty name means the label is not shared. The view otherwise points into the map, which
    // outlives the loop.
    const std::string_view tier_name = named == apart.end() ? std::string_view() : named->second;
    row.name = position ? terms::facet_label(*design, facet, *position, tier_name)
                        : terms::facet_label_parts(*design, facet, tier_name).label;
    row.description = "Row " + std::to_string(i + 1) + of_rows;
    row.states = {State::enabled, State::focusable};
    if (std::find(selection.facets.begin(), selection.facets.end(), facet_text) != selection.facets.end()) {
      row.states.push_back(State::selected);
    }
    row.actions = {ActionKind::focus, ActionKind::select};
    row = detail::bound_as_built(std::move(row), ActionKind::select, "selection.facet", "accessibility:" + facet_text,
                                 false);
    row = detail::row_clicked(std::move(row), "selection.facet", "table:" + facet_text);

    const std::string angle = quantities::text(quantities::Quantity::angle,
                                               base::degrees(facet.mast_angle_radians), model.locale);
    // This wording stands for a facet without an index and is replaced as soon as there is one.
    std::string index = "between notches";
    if (facet.index) {
      const double fraction = position ? position->fraction : 0.0;
      index = quantities::index_text({*facet.index, fraction, design->gear.count}, model.locale);
    }
    // The value is built up in parts. With angle text 42, index text 12 and step 3 it begins "42
    // degrees, index 12, cutting step 3", and the remarks below are appended to it.
    row.value = angle + " degrees, index " + index;
    if (step != 0) row.value += ", cutting step " + std::to_string(step);

    if (tier != nullptr) {
      // This is said only when no facet of the tier is left on the stone. A facet that is missing
      // while others of its tier remain gets "not on the stone" further down.
      if (off_stone && !reaching.contains(tier->id))
        row.value += "; cut away (no facets on the stone)";
      if (is_held(*tier)) row.value += "; held (its meet is off the stone)";
      if (facet.index) {
        const std::string label = domain::tier_label(*tier);
        for (const application::LineageChange& change : changes) {
          // A change adds words only if it is a deeper recut with this tier's label, this very
          // index and a file name to show.
          if (change.kind == application::LineageChange::Kind::recut_deeper &&
              change.label == label && change.index && change.index->index == *facet.index &&
              !change.file_name.empty()) {
            row.value += "; recut deeper as " + change.file_name;
          }
        }
        // The text is searched so that a row already called cut away does not say the same thing
        // twice.
        if (off_stone && row.value.find("cut away") == std::string::npos)
          row.value += "; not on the stone";
      }
    }
    // The step test also guards the subscript, as step 0 would reach before the first element. The
    // match is by tier, so rows of that tier cut in another step are marked too.
    if (step != 0 && replay.current_step &&
        plan.steps[step - 1].tier_id == replay.current_step->tier_id) {
      row.value += "; Replay's latest step";
      row.states.push_back(State::replay_step);
    }
    row.relations = {
        {RelationKind::member_of, std::string(ids::facet_table)},
        {RelationKind::controlled_by, ids::tier_row(facet.semantic_id.tier_id)}};

    const bool cut_away = std::find(cut.cut_away.begin(), cut.cut_away.end(),
                                    facet.semantic_id.tier_id) != cut.cut_away.end();
    // A tier that is cut away shows a dash even if the plan gives it a step, and a facet without a
    // step shows an empty cell. No cell is made for the Facet column; that text is the row's name.
    row.children.push_back(cell_node(row.id + ".cut", cut_away    ? std::string("-")
                                                      : step != 0 ? std::to_string(step)
                                                                  : std::string()));
    row.children.push_back(cell_node(row.id + ".angle", angle));
    // The index text is moved only here, after the row's value has taken its copy.
    row.children.push_back(cell_node(row.id + ".index", std::move(index)));
    if (cut_away) row.name += " (cut away)";
    table.children.push_back(std::move(row));
  }
  if (blank_left_out != 0) {
    // Reads "1 face of the virtual blank" or, for instance, "8 faces of the virtual blank", with
    // "cut away" as its value. It is added after the loop, so it closes the table.
    Node summary = detail::status_node(ids::facet_table_blank_cut(design->stable_key),
                                       std::to_string(blank_left_out) +
                                           (blank_left_out == 1 ? " face" : " faces") +
                                           " of the virtual blank",
                                       "cut away");
    table.children.push_back(std::move(summary));
  }
  return table;
}

}  // namespace orvel::shell
