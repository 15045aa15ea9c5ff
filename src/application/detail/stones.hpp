#pragma once

// The stones one authoring step looks at, each reconstructed once.
//
// A step looks at the same stones several times over: the transform edit
// measures the stone before and after, the transform report compares the
// meets of the two, and a preview shows the stone after and measures it.
// A stone depends on the design's facet planes alone, so while a scope is
// open on a thread, a design whose planes are bit for bit those of a design
// seen before in the scope gets that earlier reconstruction. Outside a
// scope each call reconstructs afresh. The memo lives only as long as the
// outermost scope: nothing is kept between steps, and nothing is shared
// between threads.

#include <memory>
#include <vector>

#include "domain/model.hpp"
#include "geometry/reconstruction.hpp"

namespace orvel::application::detail {

class StoneScope {
 public:
  // Opens a memo on this thread unless one is open already; a nested scope
  // shares the outer one's.
  StoneScope();
  ~StoneScope();
  StoneScope(const StoneScope&) = delete;
  StoneScope& operator=(const StoneScope&) = delete;

  struct Known {
    // The planes of a remembered design; those of a reconstruction are in it.
    geometry::PlaneExpansion planes;
    // The whole reconstruction, or null when only the solid is known.
    std::shared_ptr<const geometry::DesignReconstruction> stone;
    std::shared_ptr<const geometry::Solid> solid;
    // A remembered design whose planes are expanded only once a design
    // equal to it is looked up; null once they are.
    const domain::Design* remembered = nullptr;
  };

 private:
  std::vector<Known> known_;
  bool opened_ = false;
};

// The design's reconstruction, exactly what `geometry::reconstruct_design`
// gives; never null.
std::shared_ptr<const geometry::DesignReconstruction> stone(const domain::Design& design);

// The solid `geometry::reconstruct_design` gives for the design, or null
// when it gives none.
std::shared_ptr<const geometry::Solid> solid_of(const domain::Design& design);

// Tells the open scope, if any, the solid of a design reconstructed
// earlier (the Work's cached stone of a design it holds), so that the step
// need not rebuild it. `solid` must be exactly what `solid_of` would give;
// `design` must stay alive and unchanged while the scope is open. Costs
// nothing until a design equal to it is looked up.
void remember_solid(const domain::Design& design, std::shared_ptr<const geometry::Solid> solid);

// The closed solid of that reconstruction, sharing its ownership, or null
// when the design does not reconstruct to a solid.
std::shared_ptr<const geometry::Solid> solid_in(
    const std::shared_ptr<const geometry::DesignReconstruction>& stone);

}  // namespace orvel::application::detail
