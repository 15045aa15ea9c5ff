// The live facet panel's meets, locks and edges: the meets the facet plane
// reaches (or, while a meet is being added, the meets offered anywhere on
// the stone), the buttons that step, lock and start or stop adding a meet,
// one row per locked point, the edge stepping with its ratio, and the
// field for a typed point. Also the names of what is highlighted.

#include <numbers>
#include <string>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Shared by both lists in live_meet_nodes, the offered meets and the meets on the facets, so both
// explain a meet in the same words.
constexpr std::string_view meet_gloss =
    "A meet is a point where three or more facets meet: a corner of the stone. A facet locked on a meet passes "
    "through it; its symmetric copies pass through the matching corners.";

// The rows a folded meet list keeps: the first three, or the first two and
// the selected one when it lies further down.
std::vector<std::size_t> folded_rows(std::size_t count, std::optional<std::size_t> selected) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < count && kept.size() < 3; ++i) kept.push_back(i);
  // The two tests together also guard back(): an index that is past the kept rows yet below count
  // can only exist when three rows were kept, so an empty list or a stale selection changes
  // nothing.
  if (selected && *selected >= kept.size() && *selected < count) kept.back() = *selected;
  return kept;
}

}  // namespace

// Names a point and, where an outcome is known, appends what locking it would do. An edge point is
// placed afresh at its ratio and the resulting mast is evaluated; a meet reuses the outcome
// already held by its pick candidate. Without a live session, a successful placement or a matching
// candidate, the bare name is returned.
std::string WorkstationModel::offered_name(const PointRef& reference) const {
  std::string name = point_name(reference);
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return name;
  const authoring::LiveStone& stone = live->stone();
  std::optional<authoring::CutOutcome> outcome;
  if (const EdgeRef* edge = std::get_if<EdgeRef>(&reference)) {
    const base::Expected<authoring::LockPlacement> placed =
        stone.place_edge(live->mast(), edge->a, edge->b, edge->ratio);
    if (placed) outcome = stone.outcome(placed->mast);
  } else if (slot.picking) {
    // Past the edge case the reference has to hold a MeetRef, since std::get throws on any other
    // alternative.
    const std::uint64_t meet = std::get<MeetRef>(reference).meet;
    for (const authoring::PickCandidate& candidate : slot.picking->candidates.candidates) {
      if (candidate.meet != meet) continue;
      outcome = candidate.outcome;
      break;
    }
  }
  if (outcome) name += " — " + terms::if_locked(*outcome, stone.design());
  return name;
}

// Words an edge by asking the stone for the point halfway along it and describing the two ends
// that point lies between. Each step that can fail falls back to the same general words, so the
// caller always has text to show.
std::string WorkstationModel::edge_name(const LiveEdge& edge) const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return "an edge of the stone";
  const base::Expected<domain::ConstructionPoint> middle = live->stone().between(edge.first, edge.second, 0.5);
  if (!middle) return "an edge of the stone";
  const auto* between = std::get_if<domain::BetweenPoint>(&*middle);
  if (between == nullptr) return "an edge of the stone";
  const domain::Tier* own = own_tier();
  return terms::edge_text(live->stone().design(), *between, own != nullptr ? &own->id : nullptr)
      .value_or("an edge of the stone");
}

// Appends to out in display order: the meet list, the buttons for stepping, locking and adding,
// then one row per locked point. The list has two forms. While picking it is a window on the
// offered candidates; otherwise it shows the meets the live assessment touched, which can be
// highlighted and locked from their rows.
void LivePanel::live_meet_nodes(const LiveFacetSession& live, std::vector<Node>& out) const {
  const authoring::Mast& mast = live.mast();
  const authoring::LiveStone& stone = live.stone();
  const domain::Design& design = stone.design();
  const domain::Tier* own = model.own_tier();
  const base::TierId* own_id = own != nullptr ? &own->id : nullptr;
  const std::string lock_key = model.key_for("liveFacet.lockMeet", "");

  // The offered meets while picking, else the meets on the facets.
  if (model.slot.picking) {
    const std::vector<authoring::PickCandidate>& offered = model.slot.picking->candidates.candidates;
    Node node = detail::status_node(std::string(ids::live_facet_offered), "Offered", terms::offers_counted(offered));
    node.description = meet_gloss;
    const std::size_t count = offered.size();
    const std::size_t shown = std::min<std::size_t>(count, 3);
    // The window of up to three rows starts at the cursor but stops short of the end, so it stays
    // full. With 10 offers, cursor 4 shows indexes 4 to 6, and cursor 9 shows 7 to 9. Because
    // shown never exceeds count, the subtraction cannot wrap, and an empty list gives no rows.
    const std::size_t first = std::min<std::size_t>(count - shown, model.slot.picking->cursor);
    for (std::size_t i = first; i < first + shown; ++i) {
      Node row;
      // Ids and names use the position in the whole list, not in the window, so a meet keeps its
      // number while the window slides over it.
      row.id = ids::live_facet_offer(i + 1);
      row.role = Role::row;
      row.name = "Meet " + base::decimal(i + 1) + " of " + base::decimal(count);
      row.value = model.offered_name(MeetRef{offered[i].meet});
      row.description = "Press " + lock_key + " when highlighted to lock it.";
      row.states = {State::enabled};
      // While an edge is highlighted no meet row is marked, even though the cursor still decides
      // which rows are in the window.
      if (i == model.slot.picking->cursor && !model.slot.picking->on_edge) row.states.push_back(State::selected);
      node.children.push_back(std::move(row));
    }
    out.push_back(std::move(node));
  } else {
    const LiveState* state = live.live() ? &*live.live() : nullptr;
    // The targets reference may bind to this empty list, so it has to live as long as targets
    // does. Without a live state the node then reads "none" and has no rows.
    const std::vector<authoring::MeetTarget> none;
    const std::vector<authoring::MeetTarget>& targets = state != nullptr ? state->assessment.touched : none;
    Node node = detail::status_node(std::string(ids::live_facet_targets), "Meets on the facets",
                                    targets.empty() ? std::string("none") : base::decimal(targets.size()));
    node.description = meet_gloss;
    // An act on the list steps through it as "Next meet" does; the list
    // itself offers only what it was built with.
    node = detail::bound_as_built(std::move(node), ActionKind::invoke, "liveFacet.nextMeet", "", false);
    const std::optional<authoring::MeetTarget> target = live.target();
    const std::uint32_t gear = mast.gear;
    // A mast without indexes falls back to the gear count, which is the same notch as 0.
    const std::uint32_t first_copy = mast.indexes.empty() ? gear : mast.indexes.front();
    // How far apart two points may lie and still count as the same one when a row is checked
    // against the locks; it grows with the scale of the stone.
    const double distance = 10.0 * authoring::LiveStone::tolerance() * stone.scale();
    // Only the rows the list shows are worded: naming a meet and asking
    // whether it could be locked both cost a pass over the stone.
    std::optional<std::size_t> selected;
    // Stays empty when there is no target or the target is not among the touched meets; then no
    // row is marked and the folded list is simply the first three.
    for (std::size_t k = 0; k < targets.size() && target; ++k) {
      if (targets[k] == *target) {
        selected = k;
        break;
      }
    }
    std::vector<std::size_t> shown;
    // Three meets or fewer are never folded. The button that folds and unfolds the list is added
    // under the same threshold of four.
    if (targets.size() >= 4 && !model.slot.live_more) {
      shown = folded_rows(targets.size(), selected);
    } else {
      for (std::size_t k = 0; k < targets.size(); ++k) shown.push_back(k);
    }
    for (const std::size_t k : shown) {
      const authoring::MeetTarget& meet = targets[k];
      const std::vector<authoring::StoneMeet>& vertices = stone.vertices();
      std::optional<domain::ConstructionPoint> point;
      // The index is checked against the vertices first. A meet outside them, or one without a
      // defining construction, leaves point empty: the row then gets the fallback name and cannot
      // read as locked.
      if (meet.meet < vertices.size() && vertices[meet.meet].defining) point = *vertices[meet.meet].defining;
      Node row;
      row.id = ids::live_facet_meet(k + 1);
      row.role = Role::row;
      row.name = terms::sentence(point ? terms::point_text(design, *point, model.locale, own_id)
                                       : std::string("a point that cannot be named"));
      // Compares by position rather than by meet number, so a lock defined in another way at the
      // same place still counts. Landing locks do not mark a row. Testing point first is what
      // allows the lambda to dereference it.
      const bool locked = point && std::ranges::any_of(mast.locks, [&](const authoring::MastLock& lock) {
                            return lock.state == authoring::LockState::hand &&
                                   authoring::same_point(design, lock.point, *point, distance);
                          });
      if (locked) row.value = "locked";
      // The gear's count and 0 are the same notch.
      if (meet.copy % std::max(gear, 1u) != first_copy % std::max(gear, 1u)) {
        // The turn is divided by the angle of one notch to give a fraction of a notch. With gear
        // 96 a notch is about 0.0654 radians, so a turn of 0.0327 is half a notch.
        const domain::IndexPosition position{meet.copy, mast.turn / (2.0 * std::numbers::pi / std::max(gear, 1u)), gear};
        row.description = "Read on the copy at index " +
                          domain::index_text(position, domain::IndexForm::plain,
                                             model.locale == NumericLocale::de_de ? ',' : '.') +
                          " (a Korvand extension). ";
      }
      row.states = {State::enabled, State::focusable};
      row.actions = {ActionKind::focus, ActionKind::select};
      // A meet that may not be locked now can still be highlighted; only the invoke action and the
      // words about locking are left out.
      if (model.live_block("lockMeet", base::decimal(meet.meet))) {
        row.description += "Select to highlight.";
      } else {
        row.description += "Select to highlight; press " + lock_key + " or Enter to lock.";
        row.actions.push_back(ActionKind::invoke);
      }
      // An empty selection compares unequal to every index, so no separate test is needed.
      if (selected == k) row.states.push_back(State::selected);
      node.children.push_back(std::move(row));
    }
    if (targets.size() >= 4) {
      Node all = model.slot.live_more
                     ? detail::button_node(std::string(ids::live_facet_targets_all), "Show three meets", "Folds the list to three meets.",
                                           true, "")
                     : detail::button_node(std::string(ids::live_facet_targets_all), "Show all " + base::decimal(targets.size()) + " meets",
                                           "Lists every meet on the facets.", true, "");
      node.children.push_back(detail::bound(std::move(all), ActionKind::invoke, "liveFacet.showAllMeets", "", false));
    }
    out.push_back(std::move(node));
  }

  // Stepping, locking and adding a meet.
  out.push_back(live_button(std::string(ids::live_facet_next_meet), with_key("Next meet", "liveFacet.nextMeet", ""),
                            "Highlights the next meet on the facets.", "nextMeet", ""));
  out.push_back(live_button(
      std::string(ids::live_facet_lock), with_key("Lock highlighted meet", "liveFacet.lockMeet", ""),
      "One locked point sets the center-to-facet distance; two also set the angle with the base index kept (Gem Cut "
      "Studio), or the index with the angle kept (GemCad, may fall between notches); three set all three (GemCad's "
      "three-point facet). With the index kept, a point may lie on any copy of the facet and is read on the nearest "
      "one: a Korvand extension.",
      "lockMeet", ""));
  // One button both starts and stops adding a meet: its id and command stay the same, and only the
  // label and description follow the picking state.
  out.push_back(live_button(
      std::string(ids::live_facet_pick), with_key(model.slot.picking ? "Stop adding a meet" : "Add a meet", "liveFacet.pick", ""),
      model.slot.picking ? std::string("Stops adding a meet; the preview returns.")
              : std::string("Hides the preview so a meet anywhere on the stone can be locked (Gem Cut Studio's Add "
                            "Meet): N steps through them, those that cut and keep every tier first, nearest first, "
                            "those that would cut a tier away last; E through the edges leaving the highlighted one, "
                            "M or a click locks, and A or Esc stops. A second point swivels the facet through both."),
      "pick", ""));

  // One row per locked point; the landing has its own node.
  for (std::size_t i = 0; i < mast.locks.size(); ++i) {
    const authoring::MastLock& lock = mast.locks[i];
    if (lock.state == authoring::LockState::landing) continue;
    const std::string n = base::decimal(i + 1);
    const std::string words = terms::with_article(model.lock_text(lock.point));
    Node node = detail::status_node(ids::live_facet_lock_row(i + 1), "Point " + n, words);
    node.description = "Locked point " + n + ": " + words + ".";
    // The coordinates are added only when the point can be evaluated on the design; otherwise the
    // row keeps its worded description.
    if (const base::Expected<geometry::Vec3> at = authoring::evaluate_point(design, lock.point)) {
      node.description += " At " + terms::point_text(at->x, at->y, at->z, design.gear.count, model.locale) +
                          " (design units; height grows toward the crown).";
    }
    // Set after status_node has built the row, replacing its states and actions so that it can
    // take focus and be dismissed.
    node.states = {State::read_only, State::focusable};
    node.actions = {ActionKind::focus, ActionKind::dismiss};
    node.children.push_back(detail::button_node(ids::live_facet_unlock(i + 1), "Unlock",
                                                "Unlocks this point; the facet stays where it is.", true, ""));
    out.push_back(std::move(node));
  }
}

// Appends the controls for a point along an edge in the order they are used: step to an edge,
// choose the ratio, lock the point. The typed point comes last and does not depend on the picked
// edge.
void LivePanel::live_edge_nodes(const LiveFacetSession& live, std::vector<Node>& out) const {
  out.push_back(live_button(std::string(ids::live_facet_next_edge), with_key("Next edge", "liveFacet.nextEdge", ""),
                            "Picks the next edge leaving the highlighted meet.", "nextEdge", ""));

  const double ratio = live.edge_ratio();
  Node field = detail::field_node(
      std::string(ids::live_facet_edge_ratio), "Edge point ratio", quantities::text(quantities::Quantity::edge_fraction, ratio, model.locale),
      "Fraction along the picked edge from the meet E stepped from (0 is at that meet). Presets: 1/4, 1/3, 1/2, "
      "2/3, 3/4." +
          (live.edge() ? " Picked: " + model.edge_name(*live.edge()) + "." : std::string(" No edge is picked.")),
      false, false);
  for (const EdgeRatioPreset& preset : edge_ratio_presets) {
    Node button = detail::button_node(ids::live_facet_preset(preset.key),
                                      std::string(preset.label), "Sets the ratio to " + std::string(preset.label) + ".",
                                      true, "");
    // The tolerance lets a rounded ratio still mark its preset: 0.333 is within 0.001 of 1/3,
    // while 0.33 is not.
    if (std::abs(preset.ratio - ratio) <= 0.001) button.states.push_back(State::selected);
    field.children.push_back(std::move(button));
  }
  out.push_back(std::move(field));

  out.push_back(live_button(std::string(ids::live_facet_lock_edge), with_key("Lock edge point", "liveFacet.lockEdge", ""),
                            "Holds the facet to the point at the ratio along the picked edge.", "lockEdge", ""));

  const unsigned gear = live.stone().design().gear.count;
  // The same wording goes into the field's name and its description, so the two cannot disagree
  // about the order of the coordinates.
  const std::string order = terms::point_order(gear, model.locale);
  Node point;
  point.id = ids::live_facet_point;
  point.role = Role::text_field;
  point.name = "Lock a typed point (" + order + ")";
  // The German locale writes decimals with a comma, so a comma could not also separate the
  // coordinates there.
  point.description = "Type the point " + order + " in design units, " +
                      (model.locale == NumericLocale::de_de ? "separated by semicolons" : "separated by commas") +
                      ", and press Enter: the facet passes through it. A typed point stays where it was typed when "
                      "other tiers change, as in GemCad; a GemCad point's x and y go in the other order.";
  point.states = {State::enabled, State::focusable};
  point.actions = {ActionKind::focus};
  out.push_back(std::move(point));
}

}  // namespace orvel::shell
