#pragma once

// The solid assembled from its corners: the vertex candidates welded into
// corners, and one face for every plane that bounds the stone with area.
// Shared by the reconstruction and the step-by-step reference it is checked
// against, so both assemble their candidates the same way.

#include <span>
#include <string>
#include <vector>

#include "base/diagnostic.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/solid.hpp"
#include "geometry/detail/vertex_candidates.hpp"

namespace orvel::geometry::detail {

// Builds the solid from the candidates and the planes each lies on, the
// planes given sorted by id text with snapped normals; the solid takes its
// id texts from `ids`, moving each plane's into its face. False when the
// candidates, or the faces they leave, are too few for a closed solid
// (outside `prefix`): `status` and a finding in `diagnostics` then say so. Warnings for planes that bound no
// face go to `diagnostics` when the options ask for them.
//
// Candidates closer than the policy's corner merge fraction of the stone's
// size are one corner, at their mean and lying on every plane any of them
// lies on. A plane whose face has fewer than three corners, or no more area
// than a sliver, is not on the stone; of planes that coincide (the same
// normal, and a corner on both) the first in id order bounds the face and
// the others are not on the stone. Two faces share an
// edge when both lie on its corners: the corners on two planes, in order
// along the line where the planes meet, are joined in turn, and the same
// edge then bounds both faces. A closed solid keeps only corners of faces.
bool assemble_solid(const NearPlanes& found, std::span<const HalfSpace> planes,
                    std::vector<std::string> ids, const ReconstructionOptions& options,
                    bool prefix, ReconstructionStatus& status,
                    std::vector<base::Diagnostic>& diagnostics, Solid& solid);

}  // namespace orvel::geometry::detail
