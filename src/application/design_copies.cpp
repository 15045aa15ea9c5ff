// Named copies of designs: the checks on a copy's name, its stable key, the
// making of the copy with its lineage, the fork command that puts it into
// the Work right after its source as one undoable step, and the rename of a
// copy.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "application/application.hpp"
#include "application/design_copies.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/lineage.hpp"
#include "application/detail/design_parts.hpp"
#include "domain/design_copy.hpp"
#include "domain/readers.hpp"
#include "domain/topology.hpp"
#include "domain/validation.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

// The longest name a copy takes, in bytes.
constexpr std::size_t longest_copy_name = 77;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The size test matters: a no-change notice that comes with another diagnostic must still reach
// the caller as a failure.
bool only_no_change(const base::Diagnostics& diagnostics) {
  return diagnostics.size() == 1 && diagnostics.front().code == "authoring_no_change";
}

}  // namespace

// Returns the trimmed name, which callers must use instead of what was typed. The answer holds
// only for the project as passed, so it has to be asked again once the project may have changed.
base::Expected<std::string> copy_name(const project::Project& project, std::string_view name,
                                      const std::optional<base::DesignId>& except) {
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  const std::string trimmed(name);
  // The cast to unsigned matters where char is signed: bytes of 0x80 and above, as in accented
  // UTF-8 letters, would be negative and count as control characters.
  const bool control = std::any_of(trimmed.begin(), trimmed.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  // The limit counts bytes, not letters: 38 two-byte letters make 76 and pass, 39 make 78 and are
  // refused. Newlines are not trimmed above, so they are refused here as control characters.
  if (trimmed.empty() || trimmed.size() > longest_copy_name || control) {
    return base::failure<std::string>(detail::error("fork_name_invalid", trimmed));
  }
  for (const domain::Design& design : project.designs) {
    // A rename passes its own design here, so that keeping or re-spacing its present name does not
    // collide with itself.
    if (except && design.id == *except) continue;
    // Both the stored name and the title are compared, since the two can differ and a copy must
    // not be mistaken for either. The match is exact, so names differing in case are distinct.
    if (design.name == trimmed || domain::design_title(design) == trimmed) {
      return base::failure<std::string>(detail::error("fork_name_taken", trimmed));
    }
  }
  return trimmed;
}

// Numbers start at 2: if "rose" is taken the next try is "rose-2", then "rose-3". The loop ends
// because the project holds finitely many keys.
std::string detail::unique_design_key(const project::Project& project, std::string_view name) {
  const std::string slug = detail::key_slug(name, "copy");
  const auto taken = [&](const std::string& key) {
    return std::any_of(project.designs.begin(), project.designs.end(),
                       [&](const domain::Design& design) { return design.stable_key == key; });
  };
  std::string candidate = slug;
  for (std::uint64_t number = 2; taken(candidate); ++number) {
    candidate = slug + "-" + std::to_string(number);
  }
  return candidate;
}

// Builds the copy without touching the project; the caller inserts it. The project is read only to
// check the name and to find a free key.
base::Expected<domain::Design> detail::forked_copy(const project::Project& project,
                                                   const domain::Design& source,
                                                   std::string_view name, base::IdGenerator& ids) {
  base::Expected<std::string> checked = copy_name(project, name, std::nullopt);
  if (!checked) return std::unexpected(std::move(checked.error()));
  base::Expected<domain::Design> made = domain::copy_design(source, ids);
  if (!made) return made;
  domain::Design copy = std::move(*made);
  copy.stable_key = unique_design_key(project, *checked);
  copy.name = *checked;

  // A copy of a copy names itself first, not its source's name as well.
  copy.headings = {*checked};
  // With headings A and B, a fork named C gets C, A, B. A fork of that copy named D gets D, A, B,
  // because C was only the copy's own name.
  const bool source_is_copy = is_copy(source);
  for (std::size_t i = 0; i < source.headings.size(); ++i) {
    if (i == 0 && source_is_copy) continue;
    copy.headings.push_back(source.headings[i]);
  }

  std::string title = source_title(source);
  if (title.empty()) title = domain::design_title(source);

  domain::Lineage lineage;
  // A source with a lineage hands it on whole, so a copy of a copy still points to the first
  // source and keeps the earlier stages. A source that only has a source hash becomes the source
  // itself. With neither, the lineage carries just the title and the stage added below.
  if (source.lineage) {
    lineage = *source.lineage;
  } else if (!source.provenance.source_hash.empty()) {
    lineage.relation = domain::LineageRelation::reangled;
    lineage.source_design_id = source.id;
    lineage.source_design_key = source.stable_key;
    lineage.source_hash = source.provenance.source_hash;
    lineage.source_topology_hash = domain::topology_hash(source);
    lineage.source_tiers = source_tiers(source);
  }
  lineage.source_name = std::move(title);
  domain::LineageStage stage;
  stage.kind = domain::LineageStage::Kind::forked;
  stage.names = {source.stable_key, domain::design_title(source)};
  stage.tiers_after = source_tiers(source);
  // The fork's stage goes after the inherited ones, so the stages read from oldest to newest. Its
  // tiers are the source's at the moment of the fork.
  lineage.stages.push_back(std::move(stage));
  copy.lineage = std::move(lineage);
  return domain::canonicalize_design(std::move(copy));
}

// The copy's tiers have ids of their own, so the stable key is the link between the two designs.
// An id unknown to the source, or a key missing on the copy, comes back unchanged for the caller
// to deal with.
base::TierId detail::tier_on_copy(const domain::Design& source, const domain::Design& copy,
                                  const base::TierId& id) {
  for (const domain::Tier& tier : source.tiers) {
    if (tier.id != id) continue;
    for (const domain::Tier& candidate : copy.tiers) {
      if (candidate.stable_key == tier.stable_key) return candidate.id;
    }
    return id;
  }
  return id;
}

// Restates a transform written against the source so that its tier ids name the copy's tiers. Only
// rounding and centring on a point carry such ids here; the other transforms return as they were.
authoring::TransformRequest detail::transform_on_copy(const authoring::TransformRequest& transform,
                                                      const domain::Design& source,
                                                      const domain::Design& copy) {
  authoring::TransformRequest restated = transform;
  const auto on_copy = [&](domain::MeetPoint& meet) {
    for (domain::FacetReference& reference : meet.facets) {
      reference.tier_id = tier_on_copy(source, copy, reference.tier_id);
    }
  };
  if (auto* round = std::get_if<authoring::RoundAngles>(&restated)) {
    for (base::TierId& tier : round->tiers) tier = tier_on_copy(source, copy, tier);
  } else if (auto* center = std::get_if<authoring::Center>(&restated);
             center != nullptr && center->meet) {
    if (auto* meet = std::get_if<domain::MeetPoint>(&*center->meet)) on_copy(*meet);
    if (auto* between = std::get_if<domain::BetweenPoint>(&*center->meet)) {
      on_copy(between->from);
      on_copy(between->to);
    }
  }
  return restated;
}

// No value marks a transform that is not a command of its own in this list. change_edit relies on
// that to refuse it, and change_command to fall back to a general name.
std::optional<std::string_view> detail::transform_command_of(
    const authoring::TransformRequest& transform) {
  return std::visit(
      [](const auto& alternative) -> std::optional<std::string_view> {
        using Transform = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<Transform, authoring::Rotate>) return "design.rotate";
        if constexpr (std::is_same_v<Transform, authoring::Center>) return "design.center";
        if constexpr (std::is_same_v<Transform, authoring::Reflect>) return "design.reflect";
        if constexpr (std::is_same_v<Transform, authoring::Flip>) return "design.flipModel";
        if constexpr (std::is_same_v<Transform, authoring::Regear>) return "design.setGear";
        return std::nullopt;
      },
      transform);
}

// ---- The fork command -------------------------------------------------------------

std::string_view detail::change_command(const CopyChange& change) {
  if (const auto* whole = std::get_if<TransformDesign>(&change)) {
    // The changes with requests of their own are named by their command
    // also when a transform request carries them.
    if (std::holds_alternative<authoring::Stretch>(whole->transform)) return "design.scaleOutline";
    if (std::holds_alternative<authoring::TangentRatio>(whole->transform)) {
      return "design.tangentRatio";
    }
    if (std::holds_alternative<authoring::RoundAngles>(whole->transform)) {
      return "design.roundAngles";
    }
    return transform_command_of(whole->transform).value_or("design.transform");
  }
  // These numbers are positions in the CopyChange variant, so reordering its alternatives would
  // give wrong command names without a compile error. Position 1, the transform request, has been
  // answered above.
  switch (change.index()) {
    case 0: return "design.scaleOutline";
    case 2: return "design.tangentRatio";
    default: return "design.roundAngles";
  }
}

// Each kind of change is pointed at the copy; those that name tiers also get their tier ids
// translated. The caller's change stays as it was.
CopyChange detail::change_on_copy(const CopyChange& change, const domain::Design& source,
                                  const domain::Design& copy) {
  CopyChange restated = change;
  std::visit(
      [&](auto& request) {
        using Request = std::decay_t<decltype(request)>;
        request.design = copy.id;
        if constexpr (std::is_same_v<Request, TransformDesign>) {
          request.transform = transform_on_copy(request.transform, source, copy);
        } else if constexpr (std::is_same_v<Request, TangentRatioRequest>) {
          // Going through pointers lets the loop write into the request's own halves; a half that
          // was not asked for is skipped.
          for (std::optional<HalfAsk>* half : {&request.crown, &request.pavilion}) {
            if (*half) (*half)->reference = tier_on_copy(source, copy, (*half)->reference);
          }
        } else if constexpr (std::is_same_v<Request, RoundAnglesRequest>) {
          for (base::TierId& tier : request.tiers) tier = tier_on_copy(source, copy, tier);
        }
      },
      restated);
  return restated;
}

// Turns a request into the edit function that staging runs; nothing is changed yet. The command
// name serves only to word a refusal.
base::Expected<EditFunction> Impl::change_edit(const CopyChange& change,
                                               std::string_view command) {
  return std::visit(
      [command](const auto& request) -> base::Expected<EditFunction> {
        using Request = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<Request, StretchOutline>) {
          // Any line other than 0 is taken as 1. The factor is a neutral 1.0, with the wanted
          // ratio handed over separately as target_lw.
          const authoring::Stretch along{static_cast<std::uint32_t>(request.line != 0 ? 1 : 0),
                                         1.0};
          return transform_edit(along, request.index_policy, request.target_lw, std::nullopt);
        } else if constexpr (std::is_same_v<Request, TransformDesign>) {
          // Only the transforms that are commands of their own; the others
          // have requests of their own.
          if (!detail::transform_command_of(request.transform)) {
            return base::failure<EditFunction>(
                detail::error("invalid_command_payload", std::string(command)));
          }
          return transform_edit(request.transform, request.index_policy, std::nullopt,
                                std::nullopt);
        } else if constexpr (std::is_same_v<Request, TangentRatioRequest>) {
          return tangent_ratio_edit(request);
        } else {
          return round_angles_edit(request);
        }
      },
      change);
}

// The translation waits until the fork has made the copy, because its tier ids do not exist
// before. The function owns its change, so it does not depend on the request still being alive.
Impl::CopyEdit Impl::change_on_copy(CopyChange change) {
  return [change = std::move(change)](const domain::Design& source, const domain::Design& copy) {
    return change_edit(detail::change_on_copy(change, source, copy), "design.fork");
  };
}

base::Expected<AuthoringReport> Impl::fork(ForkDesign request) {
  if (request.change) {
    // The change is copied out first because the request is moved from in the same call whose
    // other arguments need the change, and the order in which arguments are evaluated is not
    // fixed.
    const CopyChange change = *request.change;
    return fork_with(std::move(request), detail::change_command(change), change_on_copy(change));
  }
  return fork_with(std::move(request), "", CopyEdit{});
}

// Runs in three parts: check the name, make and insert the copy as one recorded step, then move
// the user to the copy. An empty change function means a plain fork.
base::Expected<AuthoringReport> Impl::fork_with(ForkDesign request, std::string_view change_command,
                                                const CopyEdit& change) {
  {
    // This early check refuses a bad name before any step begins and gives the history label the
    // trimmed name. The lock ends with the block, so forked_copy checks the name again inside the
    // step.
    std::lock_guard lock(document_mutex);
    base::Expected<std::string> checked = copy_name(project, request.name, std::nullopt);
    if (!checked) return std::unexpected(std::move(checked.error()));
    request.name = std::move(*checked);
  }
  std::string command = "design.fork";
  // A fork that also rotates is recorded as "design.fork:design.rotate", a plain one as
  // "design.fork".
  if (change) command += ":" + std::string(change_command);
  const HistoryLabel label{std::move(command), request.name, std::nullopt};

  AuthoringReport report;
  // The source is kept by value because the selection is translated only after the step, when the
  // iterator to it is no longer valid.
  std::optional<domain::Design> source_before;
  std::optional<base::DesignId> copy_id;
  base::Expected<void> committed = mutate(
      label,
      [&](project::Project& work) -> base::Expected<void> {
        const auto source =
            std::find_if(work.designs.begin(), work.designs.end(),
                         [&](const domain::Design& design) { return design.id == request.source; });
        if (source == work.designs.end()) {
          return base::failure<void>(detail::error("design_not_found", request.source.to_string()));
        }
        base::Expected<domain::Design> copy =
            detail::forked_copy(work, *source, request.name, *id_generator);
        if (!copy) return std::unexpected(std::move(copy.error()));
        // The change is staged on the copy while it is still a local value, so a refused change
        // returns before anything is inserted and the source is never edited.
        if (change) {
          base::Expected<EditFunction> edit = change(*source, *copy);
          if (!edit) return std::unexpected(std::move(edit.error()));
          base::Expected<Staged> staged = stage(*copy, *edit, false);
          if (!staged) return std::unexpected(std::move(staged.error()));
          *copy = std::move(staged->design);
          report = std::move(staged->report);
        }
        // The source and the id must be taken before the insert: it can move the designs in memory
        // and leaves the copy's local value moved from.
        source_before = *source;
        copy_id = copy->id;
        work.designs.insert(source + 1, std::move(*copy));
        // Set inside the step, so a fork refused before this point leaves the previous report in
        // place.
        last_authoring_report = report;
        return {};
      },
      std::nullopt, true);
  if (!committed) {
    // A change that leaves the copy as it is makes no copy at all.
    if (only_no_change(committed.error())) return AuthoringReport{};
    return std::unexpected(std::move(committed.error()));
  }

  std::lock_guard lock(document_mutex);
  // The copy is looked up by id under the new lock, as its place in memory is not known from the
  // step.
  if (const domain::Design* copy = design_of(*copy_id); copy != nullptr) {
    // The selection has to be on the copy before follow_transform below carries it on, because the
    // transform was made on the copy's tiers.
    enter_design(*copy_id, detail::selection_on_copy(selection, *source_before, *copy));
  }
  // A transform of the copy carries the selection through its report.
  if (report.transform) follow_transform(*report.transform);
  after_document_change();
  return report;
}

base::Expected<AuthoringReport> Application::fork_design(ForkDesign request) {
  return impl_->fork(std::move(request));
}

// ---- The rename of a copy -----------------------------------------------------------

// Only a copy may be renamed: an original keeps the name it came with.
// The name is checked as a fork's is, and checked again under the same
// lock as the change, since the Work may have moved on meanwhile.
base::Expected<AuthoringReport> Impl::rename_design(RenameDesign request) {
  const std::string id_text = request.design.to_string();
  // Gives the trimmed name and whether the design already has it. It reads the project afresh on
  // each call, which lets the same checks run before the step and again within it.
  const auto checked = [this, &request,
                        &id_text]() -> base::Expected<std::pair<std::string, bool>> {
    const domain::Design* design = design_of(request.design);
    if (design == nullptr) {
      return base::failure<std::pair<std::string, bool>>(
          detail::error("design_not_found", id_text));
    }
    if (!is_copy(*design)) {
      return base::failure<std::pair<std::string, bool>>(
          detail::error("design_rename_not_copy", domain::design_title(*design)));
    }
    base::Expected<std::string> name = copy_name(project, request.name, request.design);
    if (!name) return std::unexpected(std::move(name.error()));
    return std::pair<std::string, bool>{*name, *name == design->name};
  };
  std::string name;
  {
    // The first pass answers errors and unchanged names without starting a history step. The lock
    // is released before change_work is called.
    std::lock_guard lock(document_mutex);
    base::Expected<std::pair<std::string, bool>> first = checked();
    if (!first) return std::unexpected(std::move(first.error()));
    if (first->second) return AuthoringReport{};  // the same name: nothing to record
    name = std::move(first->first);
  }
  base::Expected<void> renamed = change_work(
      HistoryLabel{"design.rename", name, std::nullopt},
      [&]() -> base::Expected<void> {
        // The design may have been removed, or the name taken, since the first pass; a failure
        // here returns before any field is written.
        base::Expected<std::pair<std::string, bool>> again = checked();
        if (!again) return std::unexpected(std::move(again.error()));
        for (domain::Design& design : project.designs) {
          if (design.id != request.design) continue;
          design.name = again->first;
          // The first heading carries the copy's own name, as forked_copy set it, so it must
          // change together with the name. Later headings and the stable key stay as they are.
          if (design.headings.empty()) {
            design.headings.push_back(again->first);
          } else {
            design.headings.front() = again->first;
          }
        }
        return {};
      },
      false);
  if (!renamed) return std::unexpected(std::move(renamed.error()));
  return AuthoringReport{};
}

base::Expected<AuthoringReport> Application::rename_design(RenameDesign request) {
  return impl_->rename_design(std::move(request));
}

}  // namespace orvel::application
