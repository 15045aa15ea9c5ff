// What the studio panels hand back to the Work: an optimizer's crown and
// pavilion angles, a design made elsewhere, and a planning width fitted to a
// rough. Each becomes one undoable change, named in the window as the latest
// like a command's; the model then catches up its focus graph and selection
// with the changed Work. The optical lab's mesh export goes through here too,
// and changes nothing.

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

// After "(Optimized) 98" the name is left to the fork to judge.
constexpr std::uint64_t last_numbered_copy = 98;

// The first free name of an optimized copy: "<name> (Optimized)", then with
// " 2", " 3" and on.
std::string optimized_copy_name(const project::Project& project, const domain::Design& design) {
  const std::string base = design.name + " (Optimized)";
  if (application::copy_name(project, base, std::nullopt)) return base;
  for (std::uint64_t n = 2; n <= last_numbered_copy; ++n) {
    std::string numbered = base + " " + base::decimal(n);
    if (application::copy_name(project, numbered, std::nullopt)) return numbered;
  }
  return base + " " + base::decimal(last_numbered_copy + 1);
}

}  // namespace

base::Expected<void> WorkstationModel::apply_angle_optimization(base::TierId crown_tier,
                                                                double crown_angle,
                                                                base::TierId pavilion_tier,
                                                                double pavilion_angle,
                                                                bool as_copy) {
  const domain::Design* design = shown_design();
  if (design == nullptr) return detail::shell_failure<void>("design_required", "");
  // The proportions change while the refractive index stays.
  const application::TangentRatioRequest request{
      design->id, application::HalfAsk{crown_tier, crown_angle},
      application::HalfAsk{pavilion_tier, pavilion_angle},
      application::TangentRatioRequest::proportions, std::nullopt};
  const std::uint64_t token = application.history_token();
  base::Expected<void> applied =
      as_copy ? application.dispatch(
                    {"design.fork",
                     application::ForkDesign{
                         design->id, optimized_copy_name(application.project(), *design), request}})
              : application.dispatch({"design.tangentRatio", request});
  if (!applied) return applied;
  studio_change_made(token);
  return {};
}

base::Expected<base::DesignId> WorkstationModel::add_generated_design(domain::Design design) {
  const std::uint64_t token = application.history_token();
  base::Expected<base::DesignId> added = application.add_generated_design(std::move(design));
  if (!added) return added;
  studio_change_made(token);
  return added;
}

base::Expected<void> WorkstationModel::set_planning_width(double width) {
  const domain::Design* design = shown_design();
  // Without a design the empty id goes through, and the application says why.
  const std::uint64_t token = application.history_token();
  base::Expected<application::AuthoringReport> set = application.set_dimensions(
      {design != nullptr ? design->id : base::DesignId{}, application::SizeField::width, width});
  if (!set) return std::unexpected(std::move(set.error()));
  studio_change_made(token);
  return {};
}

void WorkstationModel::studio_change_made(std::uint64_t token_before) {
  if (application.history_token() != token_before) name_latest_change();
  rebuild_focus_graph();
  follow_selection();
}

base::Expected<report::MeshExportStats> WorkstationModel::export_stone_mesh(
    const std::filesystem::path& file, const report::MeshExportOptions& options, bool obj) {
  const domain::Design* design = shown_design();
  if (design == nullptr) return detail::shell_failure<report::MeshExportStats>("design_required", "");
  return obj ? application.export_obj_file(design->id, file, options)
             : application.export_stl_file(design->id, file, options);
}

}  // namespace orvel::shell
