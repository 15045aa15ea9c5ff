// The controller's synchronisation with the application: when the stone is
// rebuilt and why, the replay prefix, the tier on the mast, the material and
// planning width of the shown design, the marked selection and the hover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "recording_backend.hpp"
#include "renderer/gem/gem.hpp"
#include "support/design_builder.hpp"
#include "viewport_fixture.hpp"

namespace orvel::viewport {
namespace {

using testing::frame_of;
using testing::RecordingBackend;
using testing::starter_work;
using testing::tier_facets;
using testing::work_of;

// The stone of a live view is stamped with its staging number plus 2^62, far above any revision
// the tests reach, so a live mesh and one from the Work cannot carry the same stamp.
constexpr std::uint64_t live_base = std::uint64_t{1} << 62;

// The reason word is kept as static text only: nothing made at run time can
// become one, so the word the controller keeps cannot dangle.
static_assert(!std::is_constructible_v<Reason, const char*>);
static_assert(!std::is_constructible_v<Reason, std::string>);
static_assert(!std::is_constructible_v<Reason, std::string_view>);

TEST(ControllerReason, TheCallersWordIsKeptAndReadBack) {
  application::Application app = starter_work();
  Controller controller(true);
  // The word before anything has happened; the first sync replaces it.
  EXPECT_EQ(controller.invalidated_by(), "initial");
  controller.sync(app);
  OrbitCamera turned = controller.camera();
  turned.orbit(0.5, 0.0);
  {
    // Static storage lets the array outlive this block. The controller keeps the caller's word
    // itself, and it is read back after the block has ended.
    static constexpr char orbit_word[] = "orbit";
    controller.set_camera(turned, orbit_word);
  }
  EXPECT_EQ(controller.invalidated_by(), "orbit");
  controller.invalidate("texture");
  EXPECT_EQ(controller.invalidated_by(), "texture");
  // An unchanged camera drops nothing and keeps the last word.
  controller.set_camera(turned, "zoom");
  // `turned` equals the camera already stored, so the call has no effect and the word "zoom" is
  // not taken.
  EXPECT_EQ(controller.invalidated_by(), "texture");
}

TEST(ControllerSync, NothingChangedRebuildsNothingAndKeepsTheScene) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  controller.sync(app);
  ASSERT_TRUE(controller.stone().has_value());
  // Kept so that the later check compares identity: a mesh rebuilt with equal contents would count
  // as a rebuild.
  const auto mesh = controller.stone()->mesh;
  ASSERT_TRUE(controller.render(backend, frame_of(64, 48)).rendered);
  const renderer::SceneSnapshot* scene = controller.scene();
  // Synced twice with nothing changed, so a state that settles only on the second call would show
  // as well.
  controller.sync(app);
  controller.sync(app);
  EXPECT_EQ(controller.stone()->mesh, mesh);
  EXPECT_EQ(controller.scene(), scene);
}

TEST(ControllerSync, ARevisionRebuildsTheStoneEvenWithTheSameGeometry) {
  application::Application app = starter_work();
  Controller controller(true);
  controller.sync(app);
  // Held across the rebuild. Afterwards it serves first to show that the mesh is a new one, then
  // that the triangles are the same.
  const auto mesh = controller.stone()->mesh;
  const domain::Design& design = *app.current_design();
  // Renaming a tier moves the revision and nothing else. The rebuild goes by the revision, not by
  // a comparison of facets, so the cost is paid even for a change that cannot be seen.
  ASSERT_TRUE(app.rename_tier({design.tiers.front().id, "Crown"}).has_value());
  controller.sync(app);
  ASSERT_TRUE(controller.stone().has_value());
  EXPECT_NE(controller.stone()->mesh, mesh);
  EXPECT_EQ(controller.stone()->mesh->revision, app.revision());
  EXPECT_EQ(controller.stone()->mesh->triangles, mesh->triangles);
  // The scene pointed at the old mesh, so it is dropped along with it, and the next frame has to
  // build a new one.
  EXPECT_EQ(controller.scene(), nullptr);
  // The selection is looked at again after every revision, and the last
  // cause is the word that stays.
  EXPECT_EQ(controller.invalidated_by(), "selection");
}

TEST(ControllerSync, TheReplayCursorChoosesTheWholeStoneOrThePrefix) {
  application::Application app = starter_work();
  Controller controller(true);
  controller.sync(app);
  // The framing of the finished stone. It must hold at each cursor below, or the view would jump
  // while the cuts are replayed.
  const Bounds whole = controller.framing();
  struct Case {
    std::uint64_t cursor;
    bool boxed;
  };
  // Entries: crown, girdle, pavilion. Off, the middle, at the end.
  for (const Case test : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
    // The cursor counts the entries already cut. At 0 the replay is off and at 3 it has reached
    // the end, so both show the whole stone; 1 and 2 show a prefix, closed by the faces of a box.
    ASSERT_TRUE(app.replay_jump({test.cursor}).has_value()) << test.cursor;
    controller.sync(app);
    ASSERT_TRUE(controller.stone().has_value()) << test.cursor;
    EXPECT_EQ(controller.stone()->boxed, test.boxed) << test.cursor;
    EXPECT_EQ(controller.framing(), whole) << test.cursor;
    EXPECT_TRUE(controller.stone_failure().empty()) << test.cursor;
  }
  // A move of the cursor alone changes no revision: the stone is the cause.
  ASSERT_TRUE(app.replay_jump({1}).has_value());
  // The loop ended at 3, the whole stone, so the jump to 1 does change what is shown.
  controller.sync(app);
  EXPECT_EQ(controller.invalidated_by(), "stone");
}

// 508 girdle facets, a table and a culet: 510 planes close the stone, but
// the girdle and the table with the six box faces are 515, more than the
// reconstruction takes, so the prefix cannot be drawn.
TEST(ControllerSync, AFailingReplayPrefixShowsNoStoneAndSaysSo) {
  using domain::FacetSide;
  using test_support::listed_tier;
  // Index positions 1 to 508 give the girdle one facet each; the table and the culet take a single
  // position.
  std::vector<std::uint32_t> all;
  for (std::uint32_t i = 1; i <= 508; ++i) all.push_back(i);
  domain::Design design = test_support::design_of(
      "many", {listed_tier("girdle", FacetSide::girdle, test_support::degrees(90.0), 1.0, all, 508),
               listed_tier("table", FacetSide::table, 0.0, 0.5, {508}, 508),
               listed_tier("culet", FacetSide::culet, 0.0, 0.5, {508}, 508)});
  application::Application app = work_of(design);
  Controller controller(true);
  controller.sync(app);
  // Checked first so that the missing stone below can only come from the prefix and not from the
  // design itself.
  ASSERT_TRUE(controller.stone().has_value()) << controller.stone_failure();
  // The first two entries are the girdle and the table: 508 + 1 facets, and 6 box faces make 515.
  ASSERT_TRUE(app.replay_jump({2}).has_value());
  controller.sync(app);
  // The stone drawn before the jump is not left standing. Showing it would present the finished
  // design as the prefix.
  EXPECT_FALSE(controller.stone().has_value());
  EXPECT_EQ(controller.stone_failure(), "Replay prefix could not be drawn.");
}

TEST(ControllerSync, ADesignThatDoesNotCloseLeavesItsSentence) {
  domain::Design open = test_support::starter_design();
  // The last tier goes together with its entry in the cutting sequence, so the sequence does not
  // name a tier that is gone and the open solid is the only thing wrong.
  open.tiers.pop_back();
  open.cutting_sequence.entries.pop_back();
  application::Application app = work_of(open);
  Controller controller(true);
  controller.sync(app);
  EXPECT_FALSE(controller.stone().has_value());
  EXPECT_EQ(controller.stone_failure(), "This design does not close into a solid, so it cannot be drawn.");
}

// Builds a live view without a solid, so the controller has to reconstruct one from the design.
// The staging number tells it whether the view is new, so a test that wants a rebuild must pass
// another number.
std::shared_ptr<LiveView> live_of(domain::Design design, std::uint64_t staging,
                                  std::vector<std::string> mast = {}) {
  auto live = std::make_shared<LiveView>();
  live->design = std::move(design);
  live->mast_facet_ids = std::move(mast);
  live->staging = staging;
  return live;
}

TEST(ControllerLive, OnlyTheMastFacetsTakeTheCandidateColourAndTheFramingStays) {
  application::Application app = starter_work();
  Controller controller(true);
  controller.set_mode(renderer::ViewMode::engineering);
  controller.sync(app);
  // The framing of the Work's own stone, taken before the live view replaces what is drawn.
  const Bounds framing = controller.framing();

  domain::Design larger = test_support::starter_design();
  // The larger offsets move the facets outward, so the live stone outgrows the recorded framing.
  // The framing must stay all the same, so that the view does not move while a facet is being
  // placed.
  for (domain::Tier& tier : larger.tiers) tier.generator.offset = 2.0;
  const std::vector<std::string> mast = tier_facets(larger, "tier-1");
  controller.set_live(live_of(larger, 5, mast));
  // Setting the live view is not enough for the checks below: sync is the step that builds its
  // stone.
  controller.sync(app);
  ASSERT_TRUE(controller.stone().has_value());
  EXPECT_EQ(controller.stone()->mesh->revision, 5 + live_base);
  EXPECT_EQ(controller.framing(), framing);
  // Without this check an unchanged framing would prove little, since a stone of the same size
  // would give the same one.
  EXPECT_GT(controller.stone()->bounds.radius(), framing.radius());
  EXPECT_EQ(controller.invalidated_by(), "stone");

  RecordingBackend backend;
  ASSERT_TRUE(controller.render(backend, frame_of(64, 48)).rendered);
  const auto& styles = *controller.scene()->facet_styles;
  ASSERT_EQ(styles.size(), 12u);
  for (const renderer::FacetStyle& style : styles) {
    const bool on_mast = std::find(mast.begin(), mast.end(), style.facet) != mast.end();
    // The comparison works both ways: a mast facet without the candidate colour fails, and so does
    // any other facet that has it.
    EXPECT_EQ(style.color == candidate_color, on_mast) << style.facet;
  }
}

TEST(ControllerLive, ALiveViewWithTheSameStagingIsNotRebuilt) {
  application::Application app = starter_work();
  Controller controller(true);
  controller.set_live(live_of(test_support::starter_design(), 7));
  controller.sync(app);
  const auto mesh = controller.stone()->mesh;
  domain::Design other = test_support::starter_design();
  other.tiers.front().generator.offset = 0.5;
  // The design differs but the staging number is still 7, so the change goes unnoticed. Whoever
  // edits a live design must raise the number for it to be drawn, as the step to 8 below shows.
  controller.set_live(live_of(other, 7));
  controller.sync(app);
  EXPECT_EQ(controller.stone()->mesh, mesh);
  controller.set_live(live_of(other, 8));
  controller.sync(app);
  EXPECT_NE(controller.stone()->mesh, mesh);
}

TEST(ControllerLive, AGivenSolidIsUsedAndAFailingLiveStoneSaysSo) {
  application::Application app = starter_work();
  Controller controller(true);
  const domain::Design design = test_support::starter_design();
  auto live = live_of(design, 3);
  // Reads the solid straight from the result, which relies on the starter design closing. The live
  // view gets its own shared copy, as the result itself is a temporary.
  live->solid = std::make_shared<const geometry::Solid>(*geometry::reconstruct_design(design).reconstruction.solid);
  controller.set_live(live);
  controller.sync(app);
  ASSERT_TRUE(controller.stone().has_value());
  EXPECT_EQ(controller.stone()->facet_planes->size(), 12u);

  // This design is one tier short and comes without a solid, so the controller has to reconstruct
  // it and fails. The new staging number, 4, makes it try.
  domain::Design open = design;
  open.tiers.pop_back();
  controller.set_live(live_of(open, 4));
  controller.sync(app);
  EXPECT_FALSE(controller.stone().has_value());
  // The sentence speaks of the facet being placed, not of the design: the Work's own design still
  // closes, and only the live one does not.
  EXPECT_EQ(controller.stone_failure(), "The facet being placed does not leave a solid.");
}

TEST(ControllerLive, AnEmptyProjectUpdatesNoMaterialWidthOrSelection) {
  // The project holds no design, so the live view is all there is to draw.
  application::Application app = testing::work_over(test_support::starter_project(false));
  Controller controller(true);
  domain::Design design = test_support::starter_design();
  // The live design does carry a planning size. The checks below show that it is not taken over,
  // since width and material come from the application's current design.
  design.planning_size = domain::PlanningSize{6.5, std::nullopt};
  controller.set_live(live_of(design, 1));
  controller.sync(app);
  ASSERT_TRUE(controller.stone().has_value());
  EXPECT_EQ(controller.design_material().key, "");
  EXPECT_FALSE(controller.planning_width());
  // On an ordinary first sync the word would end as "material". Here it stays at "stone" because
  // no later step found anything to apply.
  EXPECT_EQ(controller.invalidated_by(), "stone");
}

TEST(ControllerMaterial, TheShownDesignsMaterialIsAppliedWhenItsInputsChange) {
  struct Case {
    const char* name;
    std::optional<domain::WorkingMaterial> working;
    std::optional<double> designed;
    std::string key;
    double ri;
    double dispersion;
    std::string catalog_id;
  };
  // The catalog entry supplies the expected key and tint, so the case keeps holding if the
  // catalog's wording changes. The assertion guards the reads through the pointer below.
  const renderer::gem::CatalogMaterial* amethyst = renderer::gem::find_material("amethyst");
  ASSERT_NE(amethyst, nullptr);
  // A working material without a dispersion gets 0.0, as the unknown id shows. That id is also
  // dropped from the settings, while the design's index is still used.
  const std::vector<Case> cases{
      {"a catalog material: its name and tint, the design's constants",
       domain::WorkingMaterial{"amethyst", 1.61, 0.021}, std::nullopt,
       renderer::gem::preview_material(*amethyst).key, 1.61, 0.021, "amethyst"},
      {"an unknown catalog id", domain::WorkingMaterial{"no-such", 1.7, std::nullopt}, std::nullopt,
       "Working RI", 1.7, 0.0, ""},
      {"a designed RI only", std::nullopt, 1.65, "Designed RI", 1.65, 0.0, ""},
      {"nothing set", std::nullopt, std::nullopt, "Default RI (the design sets none)", 1.54, 0.0, ""},
  };
  for (const Case& test : cases) {
    domain::Design design = test_support::starter_design();
    design.working_material = test.working;
    design.designed_refractive_index = test.designed;
    application::Application app = work_of(design);
    Controller controller(true);
    controller.sync(app);
    EXPECT_EQ(controller.design_material().key, test.key) << test.name;
    EXPECT_EQ(controller.design_material().refractive_index, test.ri) << test.name;
    EXPECT_EQ(controller.design_material().dispersion, test.dispersion) << test.name;
    // The design's material is also the one in use, since nothing has been chosen by hand yet.
    EXPECT_EQ(controller.preview().material, controller.design_material()) << test.name;
    EXPECT_EQ(controller.preview().catalog_id, test.catalog_id) << test.name;
    EXPECT_EQ(controller.invalidated_by(), "material") << test.name;
    // Only the case with a known catalog entry has a tint to compare; the others expect an empty
    // id.
    if (!test.catalog_id.empty()) {
      EXPECT_EQ(controller.design_material().tint, amethyst->tint);
    }
  }
}

// Every working material the application takes, up to the bounds it holds,
// makes a gem scene the renderer draws.
TEST(ControllerMaterial, EveryMaterialTheApplicationTakesMakesASceneTheRendererDraws) {
  // The first two are the extremes: the highest index and dispersion the application allows, and
  // the smallest double above 1.0, about 1 + 2.2e-16. The others are ordinary values, one of them
  // with a catalog id.
  const std::vector<domain::WorkingMaterial> taken{
      {"", application::highest_refractive_index, application::highest_dispersion},
      {"", std::nextafter(1.0, 2.0), 0.0},
      {"", 2.417, 0.044},
      {"amethyst", 1.544, 0.013},
  };
  for (const domain::WorkingMaterial& material : taken) {
    SCOPED_TRACE(material.refractive_index);
    // Makes sure that the values are ones the application accepts. If its bounds were narrowed,
    // the test would fail here rather than in the renderer's check.
    ASSERT_TRUE(application::refractive_index_valid(material.refractive_index));
    ASSERT_TRUE(application::dispersion_valid(material.dispersion.value_or(0.0)));
    domain::Design design = test_support::starter_design();
    design.working_material = material;
    application::Application app = work_of(design);
    Controller controller(true);
    RecordingBackend backend;
    controller.sync(app);
    ASSERT_TRUE(controller.render(backend, frame_of(640, 480)).rendered);
    ASSERT_NE(controller.scene(), nullptr);
    // A scene that had fallen back to the engineering view would not put the material to the test.
    ASSERT_EQ(controller.scene()->mode, renderer::ViewMode::gem);
    // The check returns a list of problems, so an empty one means that the renderer accepts the
    // scene.
    EXPECT_TRUE(renderer::validate(*controller.scene()).empty());
  }
}

TEST(ControllerMaterial, AMaterialSetByHandStaysUntilTheKeyTextChanges) {
  domain::Design design = test_support::starter_design();
  design.designed_refractive_index = 1.6;
  application::Application app = work_of(design);
  Controller controller(true);
  controller.sync(app);
  // Only the key and the tint are changed. The index stays at the design's 1.6, so the checks
  // below can tell which parts of the material a later sync replaces.
  PreviewSettings chosen = controller.preview();
  chosen.material.key = "Chosen";
  chosen.material.tint = {0.5f, 0.25f, 1.0f, 1.0f};
  controller.set_preview(chosen);
  EXPECT_EQ(controller.invalidated_by(), "controls");

  // Copied, because the commands below change the design it is read from.
  const base::DesignId id = app.current_design()->id;
  // Below the key's six decimals: the same key, the chosen material stays.
  ASSERT_TRUE(app.dispatch({"design.setDesignedRi", application::SetDesignedRi{id, 1.6 + 1e-8}}));
  // 1.6 and 1.60000001 both read 1.600000 at six decimals. The revision has moved, but the
  // material's inputs look the same, so the choice made by hand survives.
  controller.sync(app);
  EXPECT_EQ(controller.preview().material.key, "Chosen");
  // Without any RI the key changes: the default material, in the chosen tint.
  ASSERT_TRUE(app.dispatch({"design.setDesignedRi", application::SetDesignedRi{id, std::nullopt}}));
  // The inputs now differ, so the design's material is applied again. It replaces the key "Chosen"
  // and the index, while the tint, which this design does not set, is carried over.
  controller.sync(app);
  EXPECT_EQ(controller.preview().material.key, "Default RI (the design sets none)");
  EXPECT_EQ(controller.preview().material.refractive_index, 1.54);
  EXPECT_EQ(controller.preview().material.tint, (renderer::Color{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_EQ(controller.invalidated_by(), "selection");  // the revision moved too
}

TEST(ControllerSync, ThePlanningWidthReplacesThePreviewSize) {
  domain::Design design = test_support::starter_design();
  design.planning_size = domain::PlanningSize{6.5, std::nullopt};
  application::Application app = work_of(design);
  Controller controller(true);
  // The preview size that stands in until a design with a planning size has been synced.
  EXPECT_EQ(controller.stone_width_mm(), 8.0);
  controller.sync(app);
  EXPECT_TRUE(controller.planning_width());
  EXPECT_EQ(controller.stone_width_mm(), 6.5);
}

TEST(ControllerSelection, TheApplicationsSelectionIsMarkedUnlessAShownOneIsGiven) {
  application::Application app = starter_work();
  Controller controller(true);
  controller.sync(app);
  const domain::Design& design = *app.current_design();
  // Selects a whole tier in the application. The controller sees it at the next sync and marks
  // each facet of that tier.
  app.set_selection(design.tiers.back().id, application::SelectionSource::viewport, false);
  controller.sync(app);
  std::vector<std::string> expected = tier_facets(design, design.tiers.back().stable_key);
  // Sorted because selected_ids() returns the ids in order, while the helper lists them by tier.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(controller.selected_ids(), expected);
  EXPECT_EQ(controller.invalidated_by(), "selection");

  // Puts a different word in place first, so the check after the next call shows that this call
  // itself wrote "selection" and that it was not left over.
  controller.invalidate("texture");
  controller.set_shown_selection(std::vector<std::string>{"x"});
  EXPECT_EQ(controller.selected_ids(), std::vector<std::string>{"x"});
  EXPECT_EQ(controller.invalidated_by(), "selection");
  controller.invalidate("texture");
  controller.set_shown_selection(std::vector<std::string>{"x"});  // the same: nothing dropped
  EXPECT_EQ(controller.invalidated_by(), "texture");
  // Without a shown selection the application's own marks return at once, with no sync in between.
  controller.set_shown_selection(std::nullopt);
  EXPECT_EQ(controller.selected_ids(), expected);
}

TEST(ControllerHover, TheHoverDropsTheSceneOnlyWhereItIsDrawn) {
  application::Application app = starter_work();
  RecordingBackend backend;
  Controller gem(true);
  gem.sync(app);
  ASSERT_TRUE(gem.render(backend, frame_of(64, 48)).rendered);
  // The id need not belong to a facet: the controller stores what it is given, and the gem scene
  // stays because it does not draw the hover.
  gem.set_hovered("a");
  EXPECT_EQ(gem.hovered(), std::optional<std::string>("a"));
  EXPECT_NE(gem.scene(), nullptr);
  EXPECT_FALSE(gem.scene()->hovered.has_value());  // never drawn over the gem preview

  Controller fallback(false);
  // Gem is asked for but not available, so the controller stays in the engineering view, where a
  // hover is drawn and must therefore drop the scene.
  fallback.set_mode(renderer::ViewMode::gem);
  EXPECT_EQ(fallback.mode(), renderer::ViewMode::engineering);
  fallback.sync(app);
  ASSERT_TRUE(fallback.render(backend, frame_of(64, 48)).rendered);
  fallback.set_hovered("a");
  EXPECT_EQ(fallback.scene(), nullptr);
  EXPECT_EQ(fallback.invalidated_by(), "hover");
  ASSERT_TRUE(fallback.render(backend, frame_of(64, 48)).rendered);
  // The hover reaches the picture only through a rebuilt scene, which carries the id along.
  EXPECT_EQ(fallback.scene()->hovered, std::optional<std::string>("a"));
}

}  // namespace
}  // namespace orvel::viewport
