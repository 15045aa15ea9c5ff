// The Work every new project begins as.
#include <utility>

#include "project/detail/work.hpp"

namespace orvel::project {

Project new_project(base::ProjectId id, std::string title, std::string made_at) {
  Project project;
  project.id = id;
  project.title = std::move(title);
  project.last_saved_at = project.created_at = std::move(made_at);
  return project;
}

}  // namespace orvel::project
