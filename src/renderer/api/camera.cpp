// The camera matrix of the GPU passes.
#include <cmath>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer {

using geometry::cross;
using geometry::dot;

std::array<float, 16> view_projection(const Camera& camera, double aspect) noexcept {
  // Builds the camera axes: f forward, s right, u up. The up vector must not be parallel to the
  // viewing direction, since the cross product would then be zero and give no right axis.
  const Vec3 f = normalized(geometry::subtract(camera.target, camera.eye));
  const Vec3 s = normalized(cross(f, camera.up));
  const Vec3 u = cross(s, f);
  // Row-major view matrix: the camera looks down its own -z.
  const double view[4][4] = {{s.x, s.y, s.z, -dot(s, camera.eye)},
                             {u.x, u.y, u.z, -dot(u, camera.eye)},
                             {-f.x, -f.y, -f.z, dot(f, camera.eye)},
                             {0.0, 0.0, 0.0, 1.0}};
  double projection[4][4] = {};
  const double near = camera.near;
  const double far = camera.far;
  if (camera.orthographic) {
    // Half the height maps to 1, so ortho_height is the full visible height.
    const double h = camera.ortho_height / 2.0;
    projection[0][0] = 1.0 / (h * aspect);
    projection[1][1] = 1.0 / h;
    projection[2][2] = -1.0 / (far - near);
    projection[2][3] = -near / (far - near);
    projection[3][3] = 1.0;
  } else {
    const double k = 1.0 / std::tan(camera.fov_y / 2.0);
    projection[0][0] = k / aspect;
    projection[1][1] = k;
    // Depth runs from 0 to 1 after the divide by w. With near 1 and far 101 both terms are -1.01:
    // z = -1 gives 0, and z = -101 gives 101 / 101 = 1.
    projection[2][2] = far / (near - far);
    projection[2][3] = near * far / (near - far);
    projection[3][2] = -1.0;
  }
  std::array<float, 16> out{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += projection[row][k] * view[k][column];
      // Stored column by column: row 0, column 3 lands at index 12.
      out[static_cast<std::size_t>(column * 4 + row)] = static_cast<float>(sum);
    }
  }
  return out;
}

}  // namespace orvel::renderer
