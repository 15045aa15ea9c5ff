// The controller over the CPU reference backend: the 193-facet brilliant in
// the engineering view at 640 x 480, written as PNG to be looked at and held
// by its hash, and a pick in the middle of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "renderer/conformance/conformance.hpp"
#include "support/brilliant.hpp"
#include "support/png.hpp"
#include "viewport_fixture.hpp"

namespace orvel::viewport {
namespace {

TEST(ReferencePicture, TheBrilliantInTheEngineeringViewAt640By480) {
  application::Application app = testing::work_of(test_support::brilliant_193());
  renderer::conformance::ReferenceBackend backend;
  ASSERT_TRUE(backend.initialize({640, 480, 1.0, {}}).has_value());
  Controller controller(false);  // no gem preview: the engineering view
  controller.sync(app);
  ASSERT_TRUE(controller.stone().has_value()) << controller.stone_failure();

  const RenderOutcome outcome = controller.render(backend, testing::frame_of(640, 480, 0.0, true));
  ASSERT_TRUE(outcome.rendered) << controller.render_failure();
  ASSERT_TRUE(outcome.frame.has_value());
  const renderer::ConformanceFrame& frame = *outcome.frame;
  ASSERT_EQ(frame.width, 640u);
  ASSERT_EQ(frame.height, 480u);
  EXPECT_TRUE(test_support::write_png(std::filesystem::path(ORVEL_VIEWPORT_IMAGE_DIR) / "brilliant-engineering.png",
                                      frame.width, frame.height, frame.rgba));
  // Looked at: the crown up, its table and star ring, the bezels, the girdle
  // band and the lower edge, each facet in its own flat colour on the dark
  // background.
  EXPECT_EQ(frame.hash(), "fnv1a64:0ec64c4bdeed25e8");

  // The stone fills the middle of the frame; the corner is background.
  const std::optional<std::string> middle = controller.pick(backend, 320, 240);
  ASSERT_TRUE(middle.has_value());
  EXPECT_TRUE(facet_for(*app.current_design(), *middle).has_value()) << *middle;
  EXPECT_FALSE(controller.pick(backend, 0, 0).has_value());
}

}  // namespace
}  // namespace orvel::viewport
