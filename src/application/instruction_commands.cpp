// Instruction packages of the current design: building one for the Work's
// machine, projecting it onto another gear, reverse index printing for the
// next build, reordering the cutting steps and starting a new version. Every
// package is built by one shared step from the design as its plan cuts it.
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {
namespace {

base::Expected<void> refuse(base::Code code, std::string subject = {}) {
  return base::failure<void>(detail::error(code, std::move(subject)));
}

instruction::ProjectionInputs plain_inputs(bool reverse_print) {
  instruction::ProjectionInputs inputs;
  inputs.reverse_print = reverse_print;
  inputs.current_quill = false;
  inputs.gear_remap_class = instruction::GearRemapClass::none;
  inputs.target_gear_count = 0;
  return inputs;
}

}  // namespace

Application::Impl::PackagePlan Application::Impl::plan_package(const DesignChange& change,
                                                               bool only_with_package) const {
  PackagePlan planned;
  PlanContext context;
  bool wanted = true;
  {
    std::lock_guard lock(document_mutex);
    planned.revision = revision_counter;
    if (const domain::Design* design = current_design_of()) planned.read = *design;
    context = plan_context();
    wanted = !only_with_package || project.instruction_packages.current.has_value();
  }
  if (!planned.read || !wanted) return planned;
  domain::Design design = *planned.read;
  if (!change(design)) return planned;
  planned.plan = assemble_cut_plan(design, reconstructed_facts(design), context);
  planned.planned = std::move(design);
  return planned;
}

base::Expected<void> Application::Impl::change_with_package(
    const HistoryLabel& label, const DesignChange& adjust,
    const std::function<base::Expected<void>(const PackagePlan&)>& change, bool drop_accepted,
    bool only_with_package) {
  // Only another change of the Work between the planning and the step
  // sends it round again, so every round after the first follows some
  // other change's success.
  for (;;) {
    const PackagePlan planned = plan_package(adjust, only_with_package);
    bool stale = false;
    base::Expected<void> done = change_work(
        label,
        [&]() -> base::Expected<void> {
          const domain::Design* design = current_design_of();
          const bool same =
              revision_counter == planned.revision &&
              (design == nullptr ? !planned.read : planned.read && *design == *planned.read);
          if (!same) {
            stale = true;
            return refuse("design_required");
          }
          return change(planned);
        },
        drop_accepted);
    if (!stale) return done;
  }
}

base::Expected<void> Application::Impl::replace_instruction_package(
    project::Project& target, const instruction::ProjectionInputs& inputs,
    const PackagePlan& planned) {
  const domain::Design* design = target.designs.empty() ? nullptr : current_design_in(target);
  if (design == nullptr) return refuse("design_required");
  // The step checked the Work against the one planned, so the design is
  // the planned one; were it not, the plan would be of another design.
  if (!planned.planned || *planned.planned != *design) return refuse("design_required");

  instruction::InstructionPackages& packages = target.instruction_packages;
  instruction::BuildRequest request;
  request.design = cut_design(*design, planned.plan);
  request.pin = target.machine_profiles.active;
  request.inputs = inputs;
  request.package_id = id_generator->generate<base::InstructionPackageIdTag>();
  request.version = packages.current ? packages.current->version + 1 : 1;
  base::Expected<instruction::InstructionPackage> built = instruction::build_package(request);
  if (!built) return std::unexpected(std::move(built.error()));

  if (packages.current) {
    instruction::InstructionPackage superseded = std::move(*packages.current);
    superseded.state = instruction::PackageState::superseded;
    packages.superseded.push_back(std::move(superseded));
  }
  packages.current = std::move(*built);
  return {};
}

namespace {

// The current design as it stands: what a build plans.
base::Expected<void> as_it_stands(domain::Design&) { return {}; }

}  // namespace

base::Expected<void> Application::Impl::handle_instruction_build() {
  return change_with_package(
      {"instruction.build", "", std::nullopt}, as_it_stands,
      [&](const PackagePlan& planned) {
        return replace_instruction_package(project, plain_inputs(reverse_print), planned);
      },
      true, false);
}

base::Expected<void> Application::Impl::handle_instruction_apply_gear(
    const ApplyGearProjection& request) {
  if (request.target_gear_count && *request.target_gear_count == 0) {
    return refuse("invalid_target_gear");
  }
  instruction::ProjectionInputs inputs = plain_inputs(false);
  inputs.gear_remap_class = request.accept_rounding ? instruction::GearRemapClass::rounded
                                                    : instruction::GearRemapClass::none;
  inputs.target_gear_count = request.target_gear_count.value_or(0);
  return change_with_package(
      {"instruction.applyGearProjection", "", std::nullopt}, as_it_stands,
      [&](const PackagePlan& planned) -> base::Expected<void> {
        inputs.reverse_print = reverse_print;
        if (auto built = replace_instruction_package(project, inputs, planned); !built) {
          return built;
        }
        // The gear projection brings the first two projections up to date;
        // the third is not about the gear.
        projection_states[0] = machine::ProjectionState::fresh;
        projection_states[1] = machine::ProjectionState::fresh;
        return {};
      },
      true, false);
}

base::Expected<void> Application::Impl::handle_instruction_reverse_print(
    const ReverseIndexPrint& request) {
  std::lock_guard lock(document_mutex);
  reverse_print = request.enabled;
  return {};
}

base::Expected<void> Application::Impl::handle_instruction_reorder(
    const ReorderInstruction& request) {
  // The two steps swapped, on the Work's design or on the copy planned.
  const auto swap_steps = [&](domain::Design& design) -> base::Expected<void> {
    std::vector<domain::CuttingSequenceEntry>& entries = design.cutting_sequence.entries;
    if (request.first_index >= entries.size() || request.second_index >= entries.size()) {
      return refuse("instruction_reorder_out_of_range");
    }
    std::swap(entries[request.first_index], entries[request.second_index]);
    return {};
  };
  return change_with_package(
      {"instruction.reorder", "", std::nullopt}, swap_steps,
      [&](const PackagePlan& planned) -> base::Expected<void> {
        domain::Design* design = project.designs.empty() ? nullptr : current_design_in(project);
        if (design == nullptr) return refuse("design_required");
        if (auto swapped = swap_steps(*design); !swapped) return swapped;
        // A failed rebuild is a refusal: the change puts the swap back.
        if (project.instruction_packages.current) {
          return replace_instruction_package(project, plain_inputs(reverse_print), planned);
        }
        return {};
      },
      false, true);
}

base::Expected<void> Application::Impl::handle_instruction_bump() {
  return change_with_package(
      {"instruction.bumpVersion", "", std::nullopt}, as_it_stands,
      [&](const PackagePlan& planned) -> base::Expected<void> {
        const std::optional<instruction::InstructionPackage>& current =
            project.instruction_packages.current;
        if (!current) return refuse("instruction_package_absent");
        // The package's own projection, as it was built. Its remap class is
        // what the builder found: "none" and "rounded" ask for what they
        // name, and "exact" or "fractional" ask the builder to check the
        // remap without rounding, which is how such a package was built (a
        // package whose rounding found nothing between notches is "exact"
        // and stays so). The target gear is the one the package used.
        instruction::ProjectionInputs inputs;
        inputs.reverse_print = current->reverse_print;
        inputs.current_quill = current->current_quill;
        inputs.gear_remap_class = current->gear_remap_class;
        inputs.target_gear_count = current->target_gear_count;
        return replace_instruction_package(project, inputs, planned);
      },
      true, true);
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::build_instruction_package(BuildInstructionPackage request) {
  return dispatch(CommandRequest{"instruction.build", std::move(request)});
}
base::Expected<void> Application::apply_gear_projection(ApplyGearProjection request) {
  return dispatch(CommandRequest{"instruction.applyGearProjection", std::move(request)});
}
base::Expected<void> Application::reverse_index_print(ReverseIndexPrint request) {
  return dispatch(CommandRequest{"instruction.reverseIndexPrint", std::move(request)});
}
base::Expected<void> Application::reorder_instruction(ReorderInstruction request) {
  return dispatch(CommandRequest{"instruction.reorder", std::move(request)});
}
base::Expected<void> Application::bump_instruction_version(BumpInstructionVersion request) {
  return dispatch(CommandRequest{"instruction.bumpVersion", std::move(request)});
}
base::Expected<void> Application::apply_current_quill_projection(ApplyCurrentQuillProjection) {
  return refuse("current_quill_projection_obsolete");
}
bool Application::reverse_print_active() const { return impl_->reverse_print; }

}  // namespace orvel::application
