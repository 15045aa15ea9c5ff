// The optical primitives against the physics they stand for: Fresnel at
// normal incidence, energy conservation at a surface, Snell's law, total
// internal reflection, and entry into and exit from a convex stone.
#include "optics/optics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvel::optics {
namespace {

constexpr double pi = 3.14159265358979323846;

double rad(double degrees) { return degrees * pi / 180.0; }

// Fresnel transmittance from the amplitude transmission coefficients, worked
// out independently of the reflectance formula: T = (n2 cos t / n1 cos i) *
// (ts² + tp²) / 2.
double transmittance(double c, double n1, double n2) {
  const double s = n1 / n2 * std::sqrt(1.0 - c * c);
  const double ct = std::sqrt(1.0 - s * s);
  const double ts = 2.0 * n1 * c / (n1 * c + n2 * ct);
  const double tp = 2.0 * n1 * c / (n1 * ct + n2 * c);
  return n2 * ct / (n1 * c) * (ts * ts + tp * tp) / 2.0;
}

TEST(Fresnel, NormalIncidenceMatchesTheClosedForm) {
  for (const double n : {1.434, 1.5, 1.76, 2.417, 2.76}) {
    const double expected = ((n - 1.0) / (n + 1.0)) * ((n - 1.0) / (n + 1.0));
    EXPECT_NEAR(fresnel_unpolarized(1.0, 1.0, n), expected, 1e-15) << n;
    EXPECT_NEAR(fresnel_unpolarized(1.0, n, 1.0), expected, 1e-15) << n;
  }
  EXPECT_NEAR(fresnel_unpolarized(1.0, 1.0, 1.5), 0.04, 1e-15);
}

TEST(Fresnel, ReflectanceAndTransmittanceAddUpToOne) {
  struct Case {
    double n1, n2;
  };
  for (const Case c : {Case{1.0, 1.5}, Case{1.0, 2.417}, Case{1.5, 1.0}, Case{2.417, 1.0}}) {
    for (const double angle : {0.0, 10.0, 20.0, 23.0, 35.0, 41.0, 60.0, 80.0, 89.0}) {
      const double cosine = std::cos(rad(angle));
      const double sine_out = c.n1 / c.n2 * std::sin(rad(angle));
      if (sine_out >= 1.0) continue;  // past the critical angle: covered below
      const double r = fresnel_unpolarized(cosine, c.n1, c.n2);
      EXPECT_GE(r, 0.0);
      EXPECT_LE(r, 1.0);
      EXPECT_NEAR(r + transmittance(cosine, c.n1, c.n2), 1.0, 1e-12)
          << c.n1 << " -> " << c.n2 << " at " << angle;
    }
  }
}

TEST(Fresnel, TotalInternalReflectionPastTheCriticalAngle) {
  for (const double n : {1.5, 1.76, 2.417}) {
    const double critical = std::asin(1.0 / n);
    EXPECT_EQ(fresnel_unpolarized(std::cos(critical + 1e-6), n, 1.0), 1.0) << n;
    EXPECT_EQ(fresnel_unpolarized(std::cos(critical + 0.3), n, 1.0), 1.0) << n;
    EXPECT_LT(fresnel_unpolarized(std::cos(critical - 1e-3), n, 1.0), 1.0) << n;
  }
  // Grazing light reflects whole, from either side.
  EXPECT_EQ(fresnel_unpolarized(0.0, 1.5, 1.0), 1.0);
  EXPECT_NEAR(fresnel_unpolarized(0.0, 1.0, 1.5), 1.0, 1e-15);
}

TEST(Fresnel, CosineIsClampedBeforeUse) {
  EXPECT_EQ(fresnel_unpolarized(1.7, 1.0, 1.5), fresnel_unpolarized(1.0, 1.0, 1.5));
  EXPECT_EQ(fresnel_unpolarized(-0.3, 1.5, 1.0), fresnel_unpolarized(0.0, 1.5, 1.0));
}

TEST(Refraction, FollowsSnellsLaw) {
  const Vec3 normal{0.0, 0.0, 1.0};  // facing the incoming ray
  for (const double eta : {1.0 / 1.5, 1.0 / 2.417, 1.5, 2.417}) {
    for (const double angle : {0.0, 5.0, 15.0, 22.0, 30.0, 45.0, 70.0}) {
      const Vec3 d{std::sin(rad(angle)), 0.0, -std::cos(rad(angle))};
      const double sine_out = eta * std::sin(rad(angle));
      const std::optional<Vec3> out = refract(d, normal, eta);
      if (sine_out > 1.0) {
        EXPECT_FALSE(out) << eta << " at " << angle;
        continue;
      }
      ASSERT_TRUE(out) << eta << " at " << angle;
      const Vec3 t = normalized(*out);
      EXPECT_NEAR(t.x, sine_out, 1e-12) << eta << " at " << angle;  // sin of the new angle
      EXPECT_LT(t.z, 0.0);                                          // carries on through
      EXPECT_NEAR(t.y, 0.0, 1e-15);
    }
  }
}

TEST(Refraction, GrazingInternalRayInDiamondIsTrapped) {
  const Vec3 d = normalized({std::sin(rad(80.0)), 0.0, std::cos(rad(80.0))});
  EXPECT_FALSE(refract(d, {0.0, 0.0, -1.0}, 2.417));
}

TEST(Reflection, MirrorsTheNormalComponent) {
  const Vec3 r = reflect({0.6, 0.0, -0.8}, {0.0, 0.0, 1.0});
  EXPECT_EQ(r, (Vec3{0.6, 0.0, 0.8}));
  EXPECT_EQ(cross({1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}), (Vec3{0.0, 0.0, 1.0}));
}

TEST(Vectors, NormalizedZeroIsZero) {
  const Vec3 zero = normalized({0.0, 0.0, 0.0});
  EXPECT_EQ(zero, (Vec3{0.0, 0.0, 0.0}));
  const Vec3 unit = normalized({3.0, 0.0, 4.0});
  EXPECT_DOUBLE_EQ(unit.x, 0.6);
  EXPECT_DOUBLE_EQ(unit.z, 0.8);
}

TEST(Index, DispersionSpreadsBetweenTheFraunhoferLines) {
  EXPECT_EQ(refractive_index(2.417, 0.0, 430.8), 2.417);
  EXPECT_EQ(refractive_index(2.417, -0.1, 686.7), 2.417);
  EXPECT_NEAR(refractive_index(2.417, 0.044, 589.3), 2.417, 1e-15);
  EXPECT_NEAR(refractive_index(2.417, 0.044, 430.8) - refractive_index(2.417, 0.044, 686.7), 0.044,
              1e-14);
  // Blue bends more than red.
  EXPECT_GT(refractive_index(1.54, 0.013, 430.8), refractive_index(1.54, 0.013, 686.7));
}

TEST(Index, CriticalAngle) {
  EXPECT_FALSE(critical_angle(1.0));
  EXPECT_FALSE(critical_angle(0.9));
  EXPECT_FALSE(critical_angle(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(critical_angle(std::numeric_limits<double>::quiet_NaN()));
  ASSERT_TRUE(critical_angle(2.417));
  EXPECT_DOUBLE_EQ(*critical_angle(2.417), std::asin(1.0 / 2.417));
  EXPECT_NEAR(*critical_angle(1.54) * 180.0 / pi, 40.493, 1e-3);
}

TEST(Absorption, CoefficientUndoesBeerLambert) {
  EXPECT_NEAR(absorption_coefficient(std::exp(-1.0), 2.0), 0.5, 1e-15);
  EXPECT_EQ(absorption_coefficient(1.0, 3.0), 0.0);
}

// The cube from -1 to 1, faces +x, -x, +y, -y, +z, -z.
std::vector<Plane> cube() {
  return {{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
          {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
}

TEST(Enter, FindsTheLatestEntry) {
  const std::vector<Plane> planes = cube();
  const auto hit = enter(planes, {0.2, 0.3, 5.0}, {0.0, 0.0, -1.0});
  ASSERT_TRUE(hit);
  EXPECT_DOUBLE_EQ(hit->t, 4.0);
  EXPECT_EQ(hit->plane, 4u);
  const auto slanted = enter(planes, {-3.0, 0.0, 0.5}, normalized({1.0, 0.0, 0.0}));
  ASSERT_TRUE(slanted);
  EXPECT_EQ(slanted->plane, 1u);
  EXPECT_DOUBLE_EQ(slanted->t, 2.0);
}

TEST(Enter, MissesAreEmpty) {
  const std::vector<Plane> planes = cube();
  struct Case {
    const char* what;
    Vec3 origin;
    Vec3 direction;
  };
  const Case cases[] = {
      {"inside", {0.0, 0.0, 0.0}, {0.0, 0.0, -1.0}},
      {"pointing away", {0.0, 0.0, 5.0}, {0.0, 0.0, 1.0}},
      {"passing beside", {3.0, 0.0, 5.0}, {0.0, 0.0, -1.0}},
      // Parallel to the +x face and outside it, although it crosses +z and -z.
      {"parallel outside a face", {1.5, 0.0, 5.0}, {0.0, 0.0, -1.0}},
      {"corner miss", {2.0, 2.0, 5.0}, normalized({-0.1, -0.1, -1.0})},
  };
  for (const Case& c : cases) EXPECT_FALSE(enter(planes, c.origin, c.direction)) << c.what;
  EXPECT_FALSE(enter({}, {0.0, 0.0, 5.0}, {0.0, 0.0, -1.0}));
}

TEST(Exit, NeverLeavesThroughTheSkippedPlaneAndClampsNegativeDistances) {
  const std::vector<Plane> planes = cube();
  const auto up = exit(planes, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 99);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->plane, 4u);
  EXPECT_DOUBLE_EQ(up->t, 1.0);
  // Skipping +z: a ray straight up has nowhere else to go.
  EXPECT_FALSE(exit(planes, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 4));
  // A point a hair outside +x still leaves through it, at distance 0.
  const auto outside = exit(planes, {1.0 + 1e-12, 0.0, 0.0}, {1.0, 0.0, 0.0}, 99);
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->plane, 0u);
  EXPECT_EQ(outside->t, 0.0);
  // Towards a corner: the nearer plane wins, a tie keeps the earlier one.
  const auto corner = exit(planes, {0.0, 0.0, 0.0}, normalized({1.0, 1.0, 0.0}), 99);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->plane, 0u);
  const auto skipped = exit(planes, {0.0, 0.0, 0.0}, normalized({1.0, 1.0, 0.0}), 0);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->plane, 2u);
}

}  // namespace
}  // namespace orvel::optics
