#pragma once

// Cutting plans built by hand for the plan tests: plans are assembled from
// designs elsewhere, so these tests state the plan's facts directly.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "plan/plan.hpp"

namespace orvel::plan::fixture {

inline base::TierId tier(std::uint64_t n) { return base::TierId{0, n}; }

inline domain::IndexPosition place(std::uint32_t index, double fraction = 0.0,
                                   std::uint32_t gear = 96) {
  return domain::IndexPosition{index, fraction, gear};
}

// A step of tier `id` cutting the given notches on `gear`.
class StepBuilder {
 public:
  StepBuilder(std::uint64_t id, std::string label, domain::FacetSide side) {
    step_.tier_id = tier(id);
    step_.label = std::move(label);
    step_.side = side;
    step_.mast_angle = 0.7;
    step_.offset = 1.0;
  }

  StepBuilder& gear(std::uint32_t count) {
    gear_ = count;
    return *this;
  }
  StepBuilder& angle(double radians) {
    step_.mast_angle = radians;
    return *this;
  }
  StepBuilder& offset(double offset) {
    step_.offset = offset;
    return *this;
  }
  StepBuilder& at(std::uint32_t index, double fraction = 0.0, std::string file_name = {}) {
    step_.facets.push_back(StepFacet{place(index, fraction, gear_), std::move(file_name)});
    return *this;
  }
  StepBuilder& at(std::initializer_list<std::uint32_t> indexes) {
    for (const std::uint32_t index : indexes) at(index);
    return *this;
  }
  StepBuilder& recut(std::uint64_t earlier, std::string earlier_label, double earlier_offset) {
    step_.kind = Recut{tier(earlier), std::move(earlier_label), earlier_offset, step_.offset};
    return *this;
  }
  StepBuilder& instruction(std::string text) {
    step_.instruction = std::move(text);
    return *this;
  }

  CutStep build() const { return step_; }
  operator CutStep() const { return step_; }  // NOLINT: builder reads as its value

 private:
  CutStep step_;
  std::uint32_t gear_ = 96;
};

inline StepBuilder step(std::uint64_t id, std::string label, domain::FacetSide side) {
  return StepBuilder(id, std::move(label), side);
}

// A plan on `gear` holding `steps` in order.
inline CutPlan plan_of(std::vector<CutStep> steps, std::uint32_t gear = 96) {
  CutPlan plan;
  plan.gear = gear;
  plan.header.gear = gear;
  plan.steps = std::move(steps);
  return plan;
}

}  // namespace orvel::plan::fixture
