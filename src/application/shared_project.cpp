// Sharing what a history step did not change.
#include "application/detail/shared_project.hpp"

#include <utility>

namespace orvel::application::detail {
namespace {

// The piece of `like` for the design at `position` with this identifier:
// designs usually keep their places, so that place is looked at first.
const std::shared_ptr<const domain::Design>* candidate(const SharedProject& like,
                                                       std::size_t position,
                                                       const base::DesignId& id) {
  if (position < like.designs.size() && like.designs[position]->id == id) {
    return &like.designs[position];
  }
  for (const auto& design : like.designs) {
    if (design->id == id) return &design;
  }
  return nullptr;
}

}  // namespace

SharedProject share(project::Project& project, const SharedProject* like) {
  SharedProject shared;
  shared.revision = project.revision;
  shared.designs.reserve(project.designs.size());
  for (std::size_t i = 0; i < project.designs.size(); ++i) {
    const domain::Design& design = project.designs[i];
    const std::shared_ptr<const domain::Design>* same =
        like != nullptr ? candidate(*like, i, design.id) : nullptr;
    if (same != nullptr && **same == design) {
      shared.designs.push_back(*same);
    } else {
      shared.designs.push_back(std::make_shared<const domain::Design>(design));
    }
  }

  // The frame is compared with the designs set aside and the revision at 0;
  // both are put back however the comparison ends, so no copy of the
  // Project is made for the test.
  struct SetAside {
    project::Project& project;
    std::vector<domain::Design> designs;
    std::uint64_t revision;
    explicit SetAside(project::Project& p)
        : project(p), designs(std::move(p.designs)), revision(std::exchange(p.revision, 0)) {
      project.designs.clear();
    }
    ~SetAside() {
      project.designs = std::move(designs);
      project.revision = revision;
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;
  } set_aside(project);
  if (like != nullptr && like->frame != nullptr && *like->frame == project) {
    shared.frame = like->frame;
  } else {
    shared.frame = std::make_shared<const project::Project>(project);
  }
  return shared;
}

project::Project materialize(const SharedProject& shared) {
  project::Project project = shared.frame != nullptr ? *shared.frame : project::Project{};
  project.revision = shared.revision;
  project.designs.reserve(shared.designs.size());
  for (const auto& design : shared.designs) project.designs.push_back(*design);
  return project;
}

std::shared_ptr<const geometry::Solid> share(const std::optional<geometry::Solid>& solid,
                                             const std::shared_ptr<const geometry::Solid>& like) {
  if (!solid) return nullptr;
  if (like != nullptr && *like == *solid) return like;
  return std::make_shared<const geometry::Solid>(*solid);
}

}  // namespace orvel::application::detail
