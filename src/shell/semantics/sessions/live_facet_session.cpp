// The live facet session: opening a tier on the mast, evaluating each mast
// through a preview of the Work, and the small state the live commands keep
// between frames (meet target, picked edge, noted construction events).
#include "shell/semantics/sessions/live_facet_session.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <variant>

namespace orvel::shell {
namespace {

// The session's own refusals travel by their code alone; the wording
// registry gives them words.
base::Diagnostic refusal(base::Code code) {
  base::Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  return diagnostic;
}

base::Diagnostics refusals(base::Code code) { return {refusal(code)}; }

// A mast on which nothing has been staged yet; every opening replaces it.
authoring::Mast unstaged_mast() {
  authoring::Mast mast;
  mast.side = domain::FacetSide::pavilion;
  mast.gear = 96;
  mast.representation = domain::IndexRepresentation::orbit;
  mast.indexes = {96};
  mast.fold = 8;
  mast.mirror = false;
  mast.angle = 0.0;
  mast.turn = 0.0;
  mast.depth = 1.0;
  return mast;
}

struct SideWord {
  domain::FacetSide side;
  std::string_view label;
  std::string_view typed;  // lower case; empty when it cannot be typed
};

constexpr std::array<SideWord, 6> side_words{{
    {domain::FacetSide::crown, "Crown", "crown"},
    {domain::FacetSide::pavilion, "Pavilion", "pavilion"},
    {domain::FacetSide::girdle, "Girdle", "girdle"},
    {domain::FacetSide::table, "Table", "table"},
    {domain::FacetSide::culet, "Culet", "culet"},
    {domain::FacetSide::temporary, "Temporary", ""},
}};


bool blank_face(const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; }

// "<Side> <n>": one more than the design's tiers on that side.
std::string new_tier_name(const domain::Design& design, domain::FacetSide side) {
  const auto on_side = std::count_if(design.tiers.begin(), design.tiers.end(), [&](const auto& t) {
    return t.side == side && !blank_face(t);
  });
  return std::string(side_label(side)) + " " + base::decimal(static_cast<std::uint64_t>(on_side) + 1);
}

// The fold most symmetric tiers of the design share, the smaller on a tie;
// without any, 8 on a gear that eight divides, else 1.
std::uint32_t usual_fold(const domain::Design& design) {
  std::map<std::uint32_t, std::uint64_t> tiers_by_fold;
  for (const domain::Tier& tier : design.tiers) {
    if (blank_face(tier) || tier.generator.representation != domain::IndexRepresentation::orbit) {
      continue;
    }
    ++tiers_by_fold[tier.radial_fold];
  }
  std::uint32_t fold = design.gear.count % 8 == 0 ? 8 : 1;
  std::uint64_t most = 0;
  for (const auto& [candidate, count] : tiers_by_fold) {
    if (count > most) {
      fold = candidate;
      most = count;
    }
  }
  return fold;
}

const domain::Tier* tier_in(const domain::Design& design, const base::TierId& id) {
  const auto found = std::find_if(design.tiers.begin(), design.tiers.end(),
                                  [&](const domain::Tier& tier) { return tier.id == id; });
  return found == design.tiers.end() ? nullptr : &*found;
}

// The construction of a held tier after the events noted since opening;
// none once an event removes it.
std::optional<domain::Construction> replayed(domain::Construction construction,
                                             const std::vector<domain::ConstructionEvent>& events) {
  std::optional<domain::Construction> current(std::move(construction));
  for (const domain::ConstructionEvent event : events) {
    current = domain::transition(std::move(*current), event);
    if (!current) break;
  }
  return current;
}

}  // namespace

std::uint64_t next_staging() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

std::string_view side_label(domain::FacetSide side) noexcept {
  for (const SideWord& word : side_words) {
    if (word.side == side) return word.label;
  }
  return side_words.front().label;
}

std::optional<domain::FacetSide> parse_side(std::string_view text) noexcept {
  // No side word is longer than "pavilion", so a longer text is none, and a
  // shorter one is lowered inside the string's own small buffer. Only A to Z
  // are lowered: the C library's tolower is undefined for a negative char
  // (any byte of a UTF-8 sequence) and follows the process locale.
  if (text.size() > std::string_view("pavilion").size()) return std::nullopt;
  const std::string lowered = base::ascii_lower(text);
  for (const SideWord& word : side_words) {
    if (!word.typed.empty() && lowered == word.typed) return word.side;
  }
  return std::nullopt;
}

const domain::Tier& LiveState::tier() const {
  const domain::Tier* tier = tier_in(design, tier_id);
  if (tier == nullptr) throw std::logic_error("the previewed design lacks the previewed tier");
  return *tier;
}

LiveFacetSession::LiveFacetSession(authoring::LiveStone stone, base::DesignId design_id,
                                   std::uint64_t revision, std::uint64_t work_generation)
    : stone_(std::move(stone)),
      mast_(unstaged_mast()),
      live_(std::unexpect, refusals("live_facet_not_staged")),
      design_id_(design_id),
      revision_(revision),
      work_generation_(work_generation) {}

base::Expected<LiveFacetSession> LiveFacetSession::begin_new(
    const application::Application& application, domain::FacetSide side,
    std::uint64_t work_generation) {
  const domain::Design* current = application.current_design();
  if (current == nullptr) {
    return base::failure<LiveFacetSession>(refusal("live_facet_needs_design"));
  }
  const domain::Design design = *current;
  base::Expected<authoring::LiveStone> stone = authoring::LiveStone::create(design, std::nullopt);
  if (!stone) return std::unexpected(std::move(stone.error()));

  LiveFacetSession session(std::move(*stone), design.id, application.revision(), work_generation);
  session.name_ = new_tier_name(design, side);
  const authoring::Mast mast =
      session.stone_.new_mast(side, std::numbers::pi / 4.0, usual_fold(design));
  session.open_with(application, mast);
  return session;
}

base::Expected<LiveFacetSession> LiveFacetSession::begin_edit(
    const application::Application& application, const base::TierId& tier,
    std::uint64_t work_generation) {
  const std::vector<domain::Design>& designs = application.project().designs;
  const auto holder = std::find_if(designs.begin(), designs.end(), [&](const domain::Design& d) {
    return tier_in(d, tier) != nullptr;
  });
  if (holder == designs.end()) {
    return base::failure<LiveFacetSession>(refusal("live_facet_needs_design"));
  }
  base::Expected<authoring::LiveStone> stone = authoring::LiveStone::create(*holder, tier);
  if (!stone) return std::unexpected(std::move(stone.error()));

  LiveFacetSession session(std::move(*stone), holder->id, application.revision(), work_generation);
  if (session.stone_.edited()) session.name_ = session.stone_.edited()->name;
  const authoring::Mast mast = session.stone_.edit_mast();
  session.open_with(application, mast);
  return session;
}

void LiveFacetSession::open_with(const application::Application& application,
                                 authoring::Mast mast) {
  set_mast(application, std::move(mast));
  opening_mast_ = mast_;
  opening_name_ = name_;
}

void LiveFacetSession::set_mast(const application::Application& application, authoring::Mast mast) {
  evaluation_ = next_staging();
  mast_ = std::move(mast);

  base::Expected<authoring::Mast> folded = stone_.fold(mast_);
  if (!folded) {
    live_ = std::unexpected(std::move(folded.error()));
    return;
  }
  mast_ = std::move(*folded);
  // Only a depth at or below zero is refused here; a NaN one goes on to the
  // preview, which refuses it.
  if (mast_.depth <= 0.0) {
    live_ = std::unexpected(refusals("live_facet_depth_not_positive"));
    return;
  }

  application::TierDraft draft = draft_for(mast_);
  application::PreviewRequest request =
      editing()
          ? application::PreviewRequest(application::EditTier{stone_.edited()->id, draft})
          : application::PreviewRequest(application::AddTier{design_id_, draft, std::nullopt});
  base::Expected<application::AuthoringPreview> preview = application.preview(std::move(request));
  if (!preview) {
    live_ = std::unexpected(std::move(preview.error()));
    return;
  }

  LiveState state;
  state.draft = std::move(draft);
  state.design = std::move(preview->design);
  state.report = std::move(preview->report);
  state.tier_id = preview->tier;
  state.solid = std::move(preview->solid);
  state.assessment = stone_.assess(state.design, *state.solid, state.tier_id);
  // A tier lying on facets already cut removes nothing.
  if (!state.report.coincident_facets.empty()) state.assessment.cuts = false;

  // What the preview solved (a snapped angle, indexes, turn and offset)
  // becomes the staged mast and the draft a cut would send.
  const domain::Tier& placed = state.tier();
  mast_.angle = placed.generator.mast_angle_radians;
  mast_.indexes = domain::notches(placed.generator.listing);
  mast_.turn = domain::generator_turn(placed);
  mast_.depth = placed.generator.offset;
  state.draft.mast_angle_radians = mast_.angle;
  state.draft.indexes = mast_.indexes;
  state.draft.turn = mast_.turn;
  state.draft.offset = mast_.depth;

  live_ = std::move(state);
  target_index_ = 0;
}

void LiveFacetSession::set_name(std::string name) {
  name_ = std::move(name);
  if (live_) live_->draft.name = name_;
  evaluation_ = next_staging();
}

application::TierDraft LiveFacetSession::draft_for(const authoring::Mast& mast) const {
  const std::optional<domain::Tier>& edited = stone_.edited();
  std::optional<domain::Construction> construction = authoring::construction_for(mast);
  if (edited) {
    const std::optional<domain::Construction>& before = edited->generator.construction;
    if (!construction && before && before->held) {
      construction = replayed(*before, noted_events_);
    }
    // Re-placing a tier on the same points keeps the solution it was cut
    // with, where two points allow two.
    if (construction && before && construction->kind == before->kind &&
        construction->points == before->points) {
      construction->branch = before->branch;
    }
  }

  application::TierDraft draft;
  draft.name = name_;
  draft.side = mast.side;
  draft.kind = edited ? edited->kind : domain::TierKind::meet;
  draft.gear = mast.gear;
  draft.indexes = mast.indexes;
  draft.representation = mast.representation;
  draft.radial_fold = mast.fold;
  draft.bilateral_mirror = mast.mirror;
  draft.mast_angle_radians = mast.angle;
  draft.turn = mast.turn;
  draft.offset = mast.depth;
  draft.construction = std::move(construction);
  if (edited) draft.instruction = edited->authored_instruction;
  return draft;
}

// Every construction event does the same the second time in a row, so a
// repeat is not kept: thousands of typed angles in one session keep one.
void LiveFacetSession::note(domain::ConstructionEvent event) {
  if (noted_events_.empty() || noted_events_.back() != event) noted_events_.push_back(event);
}

std::size_t LiveFacetSession::target_count() const {
  return live_ ? live_->assessment.touched.size() : 0;
}

std::optional<authoring::MeetTarget> LiveFacetSession::target() const {
  const std::size_t count = target_count();
  if (count == 0) return std::nullopt;
  return live_->assessment.touched[target_index_ % count];
}

void LiveFacetSession::next_target() {
  const std::size_t count = target_count();
  if (count == 0) return;
  target_index_ = (target_index_ + 1) % count;
  edge_.reset();
}

void LiveFacetSession::select_target(std::size_t index) {
  if (index >= target_count()) return;
  target_index_ = index;
  edge_.reset();
}

bool LiveFacetSession::pick_edge(std::size_t a, std::size_t b) {
  const std::vector<geometry::Edge>& edges = stone_.solid().edges;
  const bool found = std::any_of(edges.begin(), edges.end(), [&](const geometry::Edge& edge) {
    return (edge.first == a && edge.second == b) || (edge.first == b && edge.second == a);
  });
  if (found) edge_ = LiveEdge{a, b};
  return found;
}

bool LiveFacetSession::next_edge() {
  const std::optional<authoring::MeetTarget> current = target();
  if (!current) return false;
  const std::uint64_t vertex = current->meet;
  std::vector<std::uint64_t> far_ends;
  for (const geometry::Edge& edge : stone_.solid().edges) {
    if (edge.first == vertex) far_ends.push_back(edge.second);
    if (edge.second == vertex) far_ends.push_back(edge.first);
  }
  if (far_ends.empty()) return false;
  std::sort(far_ends.begin(), far_ends.end());
  std::uint64_t far = far_ends.front();
  if (edge_ && edge_->first == vertex) {
    const auto after = std::upper_bound(far_ends.begin(), far_ends.end(), edge_->second);
    if (after != far_ends.end()) far = *after;
  }
  edge_ = LiveEdge{vertex, far};
  return true;
}

bool LiveFacetSession::untouched() const {
  return opening_mast_ && mast_ == *opening_mast_ && name_ == opening_name_;
}

bool LiveFacetSession::cuttable() const { return live_ && live_->assessment.cuts && !name_.empty(); }

}  // namespace orvel::shell
