#pragma once

// Works for the application's tests: small designs whose tiers have ids of
// their own per design, and a step committed the way every change of the
// Work commits (copy, change, raise the revision, record, settle).

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "support/design_builder.hpp"

namespace orvel::application::testing {

using Impl = Application::Impl;

// A round stone whose tier keys begin with the design's key.
inline domain::Design round_named(const std::string& key) {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::listed_tier;
  using test_support::orbit_tier;
  return test_support::design_of(
      key, {orbit_tier(key + "-pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 3, 8, true),
            orbit_tier(key + "-girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16),
            orbit_tier(key + "-crown", FacetSide::crown, degrees(35.0), 1.0, 3, 8, true),
            listed_tier(key + "-table", FacetSide::table, 0.0, 0.6, {96})});
}

inline base::TierId tier_of(const std::string& key) { return test_support::tier_id_for(key); }
inline base::DesignId design_id_of(const std::string& key) {
  return base::DesignId::from_stable_name("test-design", key);
}

inline project::Project project_of(std::vector<domain::Design> designs) {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "application-tests");
  project.title = "Application tests";
  project.revision = 7;
  project.designs = std::move(designs);
  return project;
}

inline Application work_of(std::vector<domain::Design> designs) {
  return Application(project_of(std::move(designs)), instrumentation::Context{}, nullptr, {},
                     nullptr, nullptr);
}

inline Impl& impl(Application& application) { return detail::ImplAccess::of(application); }

// One committed step: under the document mutex the Project is copied,
// changed, its revision raised, the step recorded and the Work settled.
inline void commit(Application& application, const std::function<void(project::Project&)>& change,
                   Impl::HistoryLabel label = {"test.step", "", std::nullopt},
                   std::optional<std::string> merge_key = std::nullopt, bool final = true) {
  Impl& work = impl(application);
  std::lock_guard lock(work.document_mutex);
  project::Project before = work.project;
  std::optional<geometry::Solid> solid_before = work.accepted_solid;
  change(work.project);
  work.revision_counter += 1;
  work.project.revision = work.revision_counter;
  work.record(label, std::move(before), std::move(solid_before), work.projection_states,
              std::move(merge_key), final);
  work.after_document_change();
}

// Sets one tier's mast angle in the design holding it.
inline std::function<void(project::Project&)> set_angle(base::TierId tier, double radians) {
  return [tier, radians](project::Project& project) {
    for (domain::Design& design : project.designs) {
      for (domain::Tier& candidate : design.tiers) {
        if (candidate.id == tier) candidate.generator.mast_angle_radians = radians;
      }
    }
  };
}

// Lands `change` as a step of the Work, from another thread, while the
// first reconstruction after this call runs with the document unlocked;
// `edited` says whether it has landed.
inline void edit_during_first_reconstruction(Application& application, bool& edited,
                                             std::function<void(project::Project&)> change) {
  impl(application).before_reconstruction = [&application, &edited, change] {
    if (edited) return;
    edited = true;
    std::async(std::launch::async, [&] { commit(application, change); }).get();
  };
}

inline double angle_of(const Application& application, base::TierId tier) {
  for (const domain::Design& design : application.project().designs) {
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == tier) return candidate.generator.mast_angle_radians;
    }
  }
  return -1.0;
}

}  // namespace orvel::application::testing
