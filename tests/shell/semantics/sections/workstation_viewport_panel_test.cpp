// The viewport's panel node: how it says the stone is drawn, when it is
// degraded, the gem preview's caption and its progress, and the tiers the
// drawn stone shows.

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

renderer::RenderStatus viewport_panel_gpu(renderer::DeviceState state, bool cpu_adapter) {
  renderer::RenderStatus status;
  status.state = state;
  status.backend = renderer::BackendKind::vulkan;
  status.available = true;
  if (cpu_adapter) {
    renderer::Diagnostic adapter;
    adapter.fields.push_back({"adapter_type", "cpu"});
    status.diagnostics.push_back(adapter);
  }
  return status;
}

// The caption of a sound frame; null (and a failure) when missing.
const Node* viewport_panel_caption(WorkstationModel& model, std::shared_ptr<const TreeSnapshot>& keep) {
  keep = testing::expect_sound_tree(model);
  const Node* caption = keep == nullptr ? nullptr : testing::find_node(keep->root, "viewport.preview");
  EXPECT_NE(caption, nullptr);
  return caption;
}

bool viewport_panel_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

TEST(ViewportPanel, ReferenceFallbackIsDegradedAndShowsNoCaption) {
  Workstation work;
  work.model.set_viewport_preview("Engineering view");
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* panel = testing::find_node(snapshot->root, "viewport");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->value, "Reference view (no GPU)");
  EXPECT_TRUE(viewport_panel_has(*panel, State::read_only));
  EXPECT_TRUE(viewport_panel_has(*panel, State::degraded));
  EXPECT_EQ(testing::find_node(*panel, "viewport.preview"), nullptr);
}

TEST(ViewportPanel, ValueAndDegradedFollowTheRenderer) {
  struct Case {
    renderer::DeviceState state;
    bool cpu_adapter;
    std::string value;
    bool degraded;
    std::string failure{};  // why the viewport could not draw its view
  };
  const std::vector<Case> cases{
      {renderer::DeviceState::ready, false, "Drawn with the GPU, via Vulkan", false},
      {renderer::DeviceState::ready, true, "Drawn on a software adapter (the CPU), via Vulkan", false},
      {renderer::DeviceState::degraded, false, "Drawn with the GPU, via Vulkan", true},
      {renderer::DeviceState::failed, true, "Drawn on a software adapter (the CPU), via Vulkan", true},
      {renderer::DeviceState::recovering, false, "Drawn with the GPU, via Vulkan", false},
      // A view the renderer refuses is not drawn, on either adapter.
      {renderer::DeviceState::ready, false,
       "Not drawn: the viewport could not draw this view: gem material is invalid", true,
       "gem material is invalid"},
      {renderer::DeviceState::ready, true,
       "Not drawn: the viewport could not draw this view: gem material is invalid", true,
       "gem material is invalid"},
  };
  for (const Case& c : cases) {
    Workstation work;
    work.model.set_renderer_status(viewport_panel_gpu(c.state, c.cpu_adapter));
    work.model.view_failure_observed(c.failure);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* panel = testing::find_node(snapshot->root, "viewport");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->value, c.value);
    EXPECT_EQ(viewport_panel_has(*panel, State::degraded), c.degraded) << c.value;
  }
}

// Outside gem mode the caption is the desktop's summary; in gem mode it is
// rebuilt from the rig, the material, the size and the head shadow, and its
// name counts the samples until the preview has refined.
TEST(ViewportPanel, CaptionWordsTheGemPreviewAndItsProgress) {
  Workstation work;
  work.model.set_renderer_status(viewport_panel_gpu(renderer::DeviceState::ready, false));
  work.model.set_viewport_preview("Engineering view");
  work.model.set_preview_progress(3, 16, "orvel-gem-preview-v1");
  std::shared_ptr<const TreeSnapshot> snapshot;
  const Node* caption = viewport_panel_caption(work.model, snapshot);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->value, "Engineering view");
  EXPECT_EQ(caption->name, "Preview — not optical analysis");

  ViewportState state;
  state.gem_mode = true;
  state.lighting = "Studio";
  state.head_shadow_degrees = 12.5;
  state.preview_size_mm = 8.0;
  work.model.set_viewport_state(state);
  caption = viewport_panel_caption(work.model, snapshot);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->name, "Preview — not optical analysis · refining 3/16");
  const std::string material = detail::preview_material_words(
      application::working_material(*work.application.current_design()), NumericLocale::en_us, "");
  EXPECT_TRUE(caption->value.starts_with("Gem · Studio lighting · " + material + " · ")) << caption->value;
  EXPECT_TRUE(caption->value.ends_with(
      " · head shadow " + quantities::text(quantities::Quantity::angle, 12.5, NumericLocale::en_us) + "°"))
      << caption->value;

  work.model.set_preview_progress(16, 16, "orvel-gem-preview-v1");
  state.head_shadow_degrees = 0.0;
  work.model.set_viewport_state(state);
  caption = viewport_panel_caption(work.model, snapshot);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->name, "Preview — not optical analysis");
  EXPECT_EQ(caption->value.find("head shadow"), std::string::npos) << caption->value;
}

// The caption comes before the tier list, whatever the viewport adds after.
TEST(ViewportPanel, StatusLinesComeFirstInTheirOrder) {
  Workstation work;
  work.model.set_renderer_status(viewport_panel_gpu(renderer::DeviceState::ready, false));
  work.model.set_viewport_preview("Engineering view");
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* panel = testing::find_node(snapshot->root, "viewport");
  ASSERT_NE(panel, nullptr);
  ASSERT_GE(panel->children.size(), 2u);
  EXPECT_EQ(panel->children[0].id, "viewport.preview");
  EXPECT_EQ(panel->children[1].id, "viewport.tiers");
  EXPECT_EQ(panel->children[1].value, "Crown mains, Girdle, Pavilion mains");
}

}  // namespace
}  // namespace orvel::shell
