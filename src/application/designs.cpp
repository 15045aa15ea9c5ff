// Designs entering and leaving the Work: a new design cut from a starting
// block, a finished design made elsewhere, and the removal of a design.
// Each is one undoable step.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "base/stable.hpp"
#include "domain/readers.hpp"
#include "domain/validation.hpp"

namespace orvel::application {

using Impl = Application::Impl;

namespace {

// The result type is named at the call: void inside the change callbacks, the report type in the
// checks made before them.
template <class T>
base::Expected<T> refuse(base::Code code, std::string subject) {
  return base::failure<T>(detail::error(code, std::move(subject)));
}

// One face pair of the starting block.
struct BlockTier {
  std::string_view name;
  domain::FacetSide side;
  bool half_turn;  // indexes g and g/2, else the one index g
  bool quarter;    // indexes g/4 and 3g/4
  // In radians: a right angle for the vertical ends and sides, 0 for the flat top and bottom.
  double mast_angle;
  int extent;  // which extent the offset halves
};

// Ends and sides give two faces each, top and bottom one each: six planes that close the block.
// Top and bottom share extent 2, the height. The tiers enter the design and its cutting sequence
// in this order.
constexpr BlockTier block_tiers[] = {
    {"Blank ends", domain::FacetSide::girdle, true, false, std::numbers::pi / 2, 0},
    {"Blank sides", domain::FacetSide::girdle, false, true, std::numbers::pi / 2, 1},
    {"Blank top", domain::FacetSide::table, false, false, 0.0, 2},
    {"Blank bottom", domain::FacetSide::culet, false, false, 0.0, 2},
};

bool has_key(const project::Project& project, std::string_view key) {
  return std::any_of(project.designs.begin(), project.designs.end(),
                     [&](const domain::Design& d) { return d.stable_key == key; });
}

// Compares the stored name exactly, letter case included, and does not look at titles.
bool has_name(const project::Project& project, std::string_view name) {
  return std::any_of(project.designs.begin(), project.designs.end(),
                     [&](const domain::Design& d) { return d.name == name; });
}

}  // namespace

// ---- A new design ------------------------------------------------------------------

base::Expected<AuthoringReport> Impl::create_design(NewDesign request) {
  // What can be judged from the request alone is refused here, before a change is begun; the clash
  // of keys needs the Project and is tested inside the change.
  if (request.key.empty()) return refuse<AuthoringReport>("missing_design_key", "");
  // The sides sit a quarter turn from the ends, so a quarter of the gear must be a whole index: 96
  // gives 24, while 90 would give 22.5. Zero needs its own test because it divides by four without
  // remainder.
  if (request.gear == 0 || request.gear % 4 != 0) {
    return refuse<AuthoringReport>("starting_block_needs_gear_divisible_by_four",
                                   base::decimal(request.gear));
  }
  // The blank's sides are sizes in millimetres, held to the planning bound.
  for (const double extent : request.block) {
    if (!planning_width_in_bounds(extent)) {
      return refuse<AuthoringReport>("invalid_starting_block", "");
    }
  }

  // Filled in by the callback and read only after the commit, when the new design is entered.
  base::DesignId made{};
  base::Expected<void> committed = mutate(
      HistoryLabel{"design.new", request.name, std::nullopt},
      [&](project::Project& work_project) -> base::Expected<void> {
        // Tested on the Project the callback is given, and before any id is drawn, so a refused
        // key uses up none.
        if (has_key(work_project, request.key)) {
          return refuse<void>("duplicate_design_key", request.key);
        }
        base::IdGenerator& ids = *id_generator;
        domain::Design design;
        design.id = ids.generate<base::DesignIdTag>();
        design.provenance.id = ids.generate<base::ProvenanceIdTag>();
        design.stable_key = request.key;
        design.name = request.name;
        design.geometry_kind = "convex_halfspace";
        design.gear.count = request.gear;
        design.designed_refractive_index = request.designed_refractive_index;
        design.provenance.format = "Korvand native";
        design.provenance.translator_version = std::string(detail::component_version);
        design.lineage = domain::Lineage{};
        design.precision = 1e-12;

        const std::uint32_t g = request.gear;
        for (const BlockTier& row : block_tiers) {
          TierDraft draft;
          draft.name = std::string(row.name);
          draft.side = row.side;
          draft.kind = domain::TierKind::preform;
          draft.gear = g;
          // For a gear of 96 the ends get indexes 96 and 48, the sides 24 and 72, and the top and
          // bottom 96 alone.
          if (row.half_turn) {
            draft.indexes = {g, g / 2};
          } else if (row.quarter) {
            // Three quarters of the gear without passing through 3 × g, which
            // wraps for gears above 2^32 / 3.
            draft.indexes = {g / 4, g / 4 * 3 + g % 4 * 3 / 4};
          } else {
            draft.indexes = {g};
          }
          draft.representation = domain::IndexRepresentation::listed;
          draft.mast_angle_radians = row.mast_angle;
          // Each plane lies half an extent from the centre, so that opposite faces stand the full
          // extent apart. A block of 10, 8 and 6 mm gives offsets of 5 for the ends, 4 for the
          // sides and 3 for top and bottom.
          draft.offset = request.block[static_cast<std::size_t>(row.extent)] / 2.0;
          draft.instruction = "Virtual blank";
          // The draft yields a tier and its cutting sequence entry. Both are added in the same
          // pass, which keeps the two lists in step, and the next draft is made against a design
          // that already holds the earlier tiers.
          auto made_tier = tier_from_draft(design, draft, ids);
          if (!made_tier) return std::unexpected(std::move(made_tier.error()));
          design.tiers.push_back(std::move(made_tier->first));
          design.cutting_sequence.entries.push_back(std::move(made_tier->second));
        }
        // This consumes design, so only the canonical form is used from here on. The design joins
        // the Project last: a failure in any tier or in this step leaves the list of designs as it
        // was.
        base::Expected<domain::Design> canonical = domain::canonicalize_design(std::move(design));
        if (!canonical) return std::unexpected(std::move(canonical.error()));
        made = canonical->id;
        work_project.designs.push_back(std::move(*canonical));
        last_authoring_report = AuthoringReport{};
        return {};
      },
      std::nullopt, true);
  // On failure the function leaves before the new design is entered, so that step never sees an id
  // with no design behind it.
  if (!committed) return std::unexpected(std::move(committed.error()));
  // The lock is taken only once mutate has returned, and covers both entering the design and the
  // follow-up to the change.
  std::lock_guard lock(document_mutex);
  enter_design(made, std::nullopt);
  after_document_change();
  return AuthoringReport{};
}

base::Expected<AuthoringReport> Application::create_design(NewDesign request) {
  bool first = false;
  {
    std::lock_guard lock(impl_->document_mutex);
    // Read before the design is added, since afterwards neither list would be empty. Both tests
    // are needed: a Work emptied by removals has no designs but still has steps to undo, and those
    // must not be lost.
    first = impl_->project.designs.empty() && impl_->undo_stack.empty();
  }
  base::Expected<AuthoringReport> created = impl_->create_design(std::move(request));
  // Only a successful creation clears the history; after that the first design cannot be undone
  // away. A refused request leaves both stacks alone.
  if (created && first) {
    // The first design of an empty Work is where its history starts.
    std::lock_guard lock(impl_->document_mutex);
    impl_->undo_stack.clear();
    impl_->redo_stack.clear();
  }
  return created;
}

// ---- A design made elsewhere ----------------------------------------------------------

base::Expected<base::DesignId> Application::add_generated_design(domain::Design design) {
  Impl& work = *impl_;
  const Impl::HistoryLabel label{"design.new", design.name, std::nullopt};
  // The callback moves design away, so the id is copied first; the duplicate test, entering the
  // design and the return value all use this copy.
  const base::DesignId id = design.id;
  // The fallbacks come before the search for a free key and name, so nameless designs are numbered
  // too: a second one becomes "generated-design-2" and "Generated Design 2".
  if (design.stable_key.empty()) design.stable_key = "generated-design";
  if (design.name.empty()) design.name = "Generated Design";

  base::Expected<void> committed = work.mutate(
      label,
      [&](project::Project& work_project) -> base::Expected<void> {
        // Two designs of one id would make every look-up by id, the
        // selection, the history and the caches confuse them.
        if (std::any_of(work_project.designs.begin(), work_project.designs.end(),
                        [&](const domain::Design& d) { return d.id == id; })) {
          return refuse<void>("duplicate_design_identity", id.to_string());
        }
        const std::string key = design.stable_key;
        const std::string name = design.name;
        // Key and name are numbered together, so a clash in either changes both: with the key
        // "oval" taken and the name "Oval" free, the result is "oval-2" and "Oval 2". Each try
        // starts from the saved originals, which gives "oval-3" next and not "oval-2-3".
        for (std::uint64_t n = 2;
             has_key(work_project, design.stable_key) || has_name(work_project, design.name); ++n) {
          design.stable_key = key + "-" + base::decimal(n);
          design.name = name + " " + base::decimal(n);
        }
        // As in create_design, the design is added only once it has been made canonical, so a
        // failure adds nothing.
        base::Expected<domain::Design> canonical = domain::canonicalize_design(std::move(design));
        if (!canonical) return std::unexpected(std::move(canonical.error()));
        work_project.designs.push_back(std::move(*canonical));
        work.last_authoring_report = AuthoringReport{};
        return {};
      },
      std::nullopt, true);
  if (!committed) return std::unexpected(std::move(committed.error()));
  std::lock_guard lock(work.document_mutex);
  work.enter_design(id, std::nullopt);
  work.after_document_change();
  return id;
}

// ---- Removing a design -------------------------------------------------------------------

base::Expected<void> Impl::remove_design(RemoveDesign request) {
  const std::string id_text = request.design.to_string();
  {
    // A running rebuild of this design would come back to a design gone.
    std::lock_guard lock(job_mutex);
    // Only a job still active on this very design blocks the removal; a finished one, or one for
    // another design, does not.
    if (job_snapshot && job_snapshot->design_id == request.design && job_active(job_status.phase)) {
      return refuse<void>("job_already_running", id_text);
    }
  }
  // The history label needs the title before the change starts, so it is read in a short locked
  // block of its own. This also refuses an unknown design before a step is begun.
  std::string title;
  {
    std::lock_guard lock(document_mutex);
    const domain::Design* design = design_of(request.design);
    if (design == nullptr) return refuse<void>("design_not_found", id_text);
    title = domain::design_title(*design);
  }

  // The design to show next, set inside the change and used after it. With A, B and C, removing B
  // leads to C and removing C leads to B; removing the only design leaves this empty.
  std::optional<base::DesignId> neighbour;
  base::Expected<void> changed = change_work(
      HistoryLabel{"design.remove", title, std::nullopt},
      [&]() -> base::Expected<void> {
        std::vector<domain::Design>& designs = project.designs;
        // Looked up afresh, because the lock was released after the title was read and the design
        // may have gone since.
        auto it = std::find_if(designs.begin(), designs.end(),
                               [&](const domain::Design& d) { return d.id == request.design; });
        if (it == designs.end()) return refuse<void>("design_not_found", id_text);
        // The neighbour must be read before the erase below, which shifts the later designs and
        // invalidates the iterator.
        if (std::next(it) != designs.end()) {
          neighbour = std::next(it)->id;
        } else if (it != designs.begin()) {
          neighbour = std::prev(it)->id;
        }
        // The package describes the design it was built from; its
        // projections no longer describe the Work once that design is gone.
        if (project.instruction_packages.current &&
            project.instruction_packages.current->design_id == request.design) {
          projection_states[1] = machine::ProjectionState::stale;
          projection_states[2] = machine::ProjectionState::stale;
        }
        designs.erase(it);
        return {};
      },
      true);
  // A failed change returns here, with the selection and the current design untouched.
  if (!changed) return changed;

  std::lock_guard lock(document_mutex);
  detach_design(request.design);
  // The selection must move off the removed design. It is set from the same neighbour as
  // current_design below, so both name one design, or neither does when the Work is empty.
  if (neighbour) {
    selection.set(SelectionObject(*neighbour), SelectionSource::program, false);
  } else {
    selection.clear(SelectionSource::program);
  }
  current_design = neighbour;
  after_document_change();
  return {};
}

}  // namespace orvel::application
