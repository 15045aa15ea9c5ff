// The replay cursor: the current design's stone as it stands after the first
// n entries of its cutting sequence. The cursor and the partly cut stone live
// beside the Work: moving it changes no revision, no autosave and no history.
#include <algorithm>
#include <set>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "domain/expansion.hpp"

namespace orvel::application {
namespace {

base::Expected<void> refuse(base::Code code, std::string subject = {}) {
  return base::failure<void>(detail::error(code, std::move(subject)));
}

// A null design counts as an empty sequence, so callers need no check of their own.
std::uint64_t sequence_length(const domain::Design* design) {
  return design == nullptr ? 0 : design->cutting_sequence.entries.size();
}

}  // namespace

// Resets the five replay fields together, since the readers below trust the cursor and the prefix
// only as far as replay_design names the design they belong to.
void Application::Impl::clear_replay() {
  replay_cursor = 0;
  replay_prefix.reset();
  replayed_entries.clear();
  replay_cut_facets.clear();
  replay_design = base::DesignId{};
}

// Builds the partly cut stone for the first `count` entries from scratch, not from the stone at
// the old cursor, so moving back works just as moving forward does. It takes no lock: the step,
// jump and rewind handlers hold document_mutex when they call it.
base::Expected<void> Application::Impl::apply_replay_cursor(std::uint64_t count) {
  if (project.designs.empty()) return refuse("design_required");
  const domain::Design& design = *current_design_of();
  const std::vector<domain::CuttingSequenceEntry>& entries = design.cutting_sequence.entries;
  // The cursor counts entries already cut, so the length itself is a valid position: with 5
  // entries, 0 to 5 are accepted and 6 is refused.
  if (count > entries.size()) return refuse("replay_cursor_out_of_range");

  geometry::PlaneExpansion expansion = geometry::planes_from_design(design);
  const bool unusable =
      std::any_of(expansion.diagnostics.begin(), expansion.diagnostics.end(),
                  [](const base::Diagnostic& d) { return d.severity == base::Severity::error; });
  // One error is enough to refuse the move, and the caller then gets the whole list, lesser
  // diagnostics included. Without an error the list goes no further.
  if (unusable) return std::unexpected(std::move(expansion.diagnostics));

  // Entries name tiers, and a tier may come up more than once. For entries of tiers A, B, A and a
  // count of 3, the set holds two tiers while cut_entries holds three ids.
  std::set<base::TierId> cut_tiers;
  std::vector<std::string> cut_entries;
  for (std::uint64_t i = 0; i < count; ++i) {
    cut_tiers.insert(entries[i].tier_id);
    cut_entries.push_back(entries[i].id.to_string());
  }
  std::vector<std::string> cut_facets;
  std::vector<geometry::Plane> planes;
  // Facets and planes are collected in the order of the expansion, not in the order of cutting.
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (!cut_tiers.contains(facet.semantic_id.tier_id)) continue;
    cut_facets.push_back(facet.semantic_id.to_string());
    const auto plane =
        std::find_if(expansion.planes.begin(), expansion.planes.end(),
                     [&](const geometry::Plane& p) { return p.id == facet.semantic_id; });
    // A facet without a plane is still listed as cut; it just adds nothing to the reconstruction.
    if (plane != expansion.planes.end()) planes.push_back(*plane);
  }
  geometry::Reconstruction prefix =
      geometry::reconstruct_prefix(std::move(planes), geometry::design_reconstruction_options());

  // Only a move that succeeds touches the replay state, so a refused one
  // can never show one design's prefix under another's name.
  replay_design = design.id;
  // The prefix is stored whatever its status, so a stone that is still open is a valid replay
  // position.
  replay_prefix = std::move(prefix);
  replay_cut_facets = std::move(cut_facets);
  replayed_entries = std::move(cut_entries);
  replay_cursor = count;
  return {};
}

// A step past either end succeeds and stops at that end, whereas a jump past the end is refused.
// Without a design the length is 0, and the refusal comes from apply_replay_cursor.
base::Expected<void> Application::Impl::handle_replay_step(const ReplayStep& request) {
  std::lock_guard lock(document_mutex);
  const std::uint64_t length = project.designs.empty() ? 0 : sequence_length(current_design_of());
  // The cursor never exceeds the length of some sequence, so the sum fits
  // in signed 64 bits; it is then clamped to the current sequence.
  const std::int64_t wanted =
      static_cast<std::int64_t>(replay_cursor) + static_cast<std::int64_t>(request.delta);
  // Negative sums must be raised to 0 before the cast, or they would wrap to huge values and land
  // at the end. With a length of 5, a sum of 7 becomes 5 and a sum of -2 becomes 0.
  const std::uint64_t target =
      std::min(static_cast<std::uint64_t>(std::max<std::int64_t>(wanted, 0)), length);
  return apply_replay_cursor(target);
}

base::Expected<void> Application::Impl::handle_replay_jump(const ReplayJump& request) {
  std::lock_guard lock(document_mutex);
  return apply_replay_cursor(request.position);
}

// Unlike clear_replay, this can be refused, and when it succeeds it leaves a stored prefix with no
// tier cut.
base::Expected<void> Application::Impl::handle_replay_rewind() {
  std::lock_guard lock(document_mutex);
  return apply_replay_cursor(0);
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::replay_step(ReplayStep request) {
  return impl_->handle_replay_step(request);
}
base::Expected<void> Application::replay_jump(ReplayJump request) {
  return impl_->handle_replay_jump(request);
}
base::Expected<void> Application::replay_rewind(ReplayRewind) {
  return impl_->handle_replay_rewind();
}

ReplaySnapshot Application::replay_snapshot() const {
  std::lock_guard lock(impl_->document_mutex);
  const Impl& work = *impl_;
  const domain::Design* design = work.project.designs.empty() ? nullptr : work.current_design_of();
  // Replay state left from another design is not shown for the current one: the snapshot then has
  // cursor 0 and no prefix.
  const bool ours = design != nullptr && work.replay_design == design->id;
  ReplaySnapshot snapshot;
  snapshot.cursor = ours ? work.replay_cursor : 0;
  // Gives "replay:<stable_key>:3" at cursor 3, and "replay:none:0" when there is no design.
  snapshot.key = "replay:" + (design != nullptr ? design->stable_key : std::string("none")) + ":" +
                 std::to_string(snapshot.cursor);
  const geometry::Reconstruction* prefix =
      ours && work.replay_prefix ? &*work.replay_prefix : nullptr;
  // For an open or absent prefix both texts keep the defaults of ReplaySnapshot.
  if (prefix != nullptr && prefix->status == geometry::ReconstructionStatus::closed) {
    snapshot.completeness = "complete";
    snapshot.boundedness = "bounded";
  }
  if (prefix != nullptr) {
    snapshot.cut_facets = work.replay_cut_facets;
    if (prefix->solid) {
      snapshot.vertex_count = prefix->solid->vertices.size();
      snapshot.edge_count = prefix->solid->edges.size();
      snapshot.face_count = prefix->solid->faces.size();
    }
  }
  if (design != nullptr) {
    const auto& entries = design->cutting_sequence.entries;
    // The ids come from the design as it stands now, not from replayed_entries, so the bound keeps
    // the index in range if the sequence is shorter than the cursor.
    const std::uint64_t shown = std::min<std::uint64_t>(snapshot.cursor, entries.size());
    for (std::uint64_t i = 0; i < shown; ++i)
      snapshot.cut_entries.push_back(entries[i].id.to_string());
  }
  return snapshot;
}

std::uint64_t Application::replay_cursor() const {
  std::lock_guard lock(impl_->document_mutex);
  const Impl& work = *impl_;
  const domain::Design* design = work.project.designs.empty() ? nullptr : work.current_design_of();
  return design != nullptr && work.replay_design == design->id ? work.replay_cursor : 0;
}

// Works for any design by id, not just the current one. An unknown id gives default facts, and a
// design the replay does not belong to is measured against cursor 0, so none of its steps are
// done.
ReplayFacts Application::replay_facts(const base::DesignId& design_id) const {
  std::optional<domain::Design> design;
  std::uint64_t cursor = 0;
  bool complete = false;
  {
    std::lock_guard lock(impl_->document_mutex);
    const domain::Design* found = impl_->design_of(design_id);
    if (found == nullptr) return ReplayFacts{};
    // The design is copied so that it can be read after the lock is released; cached_plan below
    // takes document_mutex itself.
    design = *found;
    if (impl_->replay_design == design_id) {
      cursor = impl_->replay_cursor;
      complete = impl_->replay_prefix &&
                 impl_->replay_prefix->status == geometry::ReconstructionStatus::closed;
    }
  }
  const plan::CutPlan plan = impl_->cached_plan(design_id);
  ReplayFacts facts;
  facts.step_count = plan.steps.size();
  facts.complete = complete;
  std::optional<std::uint64_t> reached;
  const auto& entries = design->cutting_sequence.entries;
  // A step is done once the first entry of its tier lies before the cursor. For entries of tiers
  // A, B, A, C and a cursor of 2, the steps for A (position 0) and B (position 1) are done, C
  // (position 3) is not, and B is the current step.
  for (const plan::CutStep& step : plan.steps) {
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.tier_id == step.tier_id; });
    if (first == entries.end()) continue;
    const auto position = static_cast<std::uint64_t>(first - entries.begin());
    if (position >= cursor) continue;
    facts.steps_done += 1;
    // The furthest position wins, whatever the order of the plan's steps. The strict comparison
    // keeps the earlier of two steps that share a tier, though both count as done.
    if (!reached || position > *reached) {
      reached = position;
      facts.current_step = step;
    }
  }
  return facts;
}

}  // namespace orvel::application
