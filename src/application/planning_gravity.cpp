/*
 * Picks the specific gravity by falling through from the planning size's own figure to the catalog
 * row of the working material, filling in only the fields the chosen source has.
 */
#include "application/planning_gravity.hpp"

#include "optics/materials.hpp"

namespace orvel::application {

PlanningGravity planning_gravity(const domain::Design& design) {
  PlanningGravity gravity;
  if (design.planning_size && design.planning_size->specific_gravity) {
    gravity.source = PlanningGravity::typed;
    gravity.specific_gravity = design.planning_size->specific_gravity;
    return gravity;
  }
  if (design.working_material && !design.working_material->catalog_id.empty()) {
    // A catalog id without a row leaves the source at `none` and the gravity empty.
    if (const optics::MaterialConstants* row =
            optics::find_material(design.working_material->catalog_id)) {
      gravity.source = PlanningGravity::from_material;
      gravity.specific_gravity = row->sg_typical;
      gravity.material = std::string(row->key);
      gravity.citation = std::string(row->sg_source);
    }
  }
  return gravity;
}

}  // namespace orvel::application
