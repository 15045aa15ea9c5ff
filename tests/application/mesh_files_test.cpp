// Mesh files of a design's stone, read back by the rough readers: a closed,
// consistently wound mesh of the stone's volume; and the files they replace.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "application/detail/diagnostics.hpp"
#include "authoring/rough_fit/rough_fit.hpp"
#include "file_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Every edge of the mesh, its corners matched by position, runs once in
// each direction: closed and wound the same way throughout.
bool closed_and_consistent(const authoring::RoughMesh& mesh) {
  std::map<std::array<double, 3>, std::size_t> ids;
  std::vector<std::size_t> corner(mesh.vertices.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const geometry::Vec3& v = mesh.vertices[i];
    // STL holds floats: round away what a float cannot tell apart.
    const auto key = std::array<double, 3>{std::round(v.x * 1e4), std::round(v.y * 1e4),
                                           std::round(v.z * 1e4)};
    corner[i] = ids.emplace(key, ids.size()).first->second;
  }
  std::map<std::pair<std::size_t, std::size_t>, int> directed;
  for (const auto& triangle : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t a = corner[triangle[k]];
      const std::size_t b = corner[triangle[(k + 1) % 3]];
      if (a == b) return false;
      directed[{a, b}] += 1;
    }
  }
  for (const auto& [edge, count] : directed) {
    if (count != 1) return false;
    const auto back = directed.find({edge.second, edge.first});
    if (back == directed.end() || back->second != 1) return false;
  }
  return !mesh.triangles.empty();
}

TEST(MeshFiles, ObjAndStlOfTheRoundBrilliantReadBackAsItsClosedStone) {
  test_support::TemporaryFolder folder("application-mesh");
  const domain::Design design = library_round_brilliant();
  Application work(project_of({design}), instrumentation::Context{}, nullptr, {}, nullptr,
                   nullptr);
  report::MeshExportOptions options;
  options.width_mm = 6.5;

  const fs::path obj = folder.path() / "stone.obj";
  const auto obj_stats = work.export_obj_file(design.id, obj, options);
  ASSERT_TRUE(obj_stats.has_value());
  const authoring::RoughRead obj_mesh = authoring::load_rough_file(obj);
  ASSERT_TRUE(obj_mesh.has_value()) << obj_mesh.error();
  EXPECT_TRUE(closed_and_consistent(*obj_mesh));
  EXPECT_NEAR(std::abs(obj_mesh->volume_mm3()), obj_stats->volume_mm3,
              obj_stats->volume_mm3 * 1e-9);
  EXPECT_NEAR(obj_stats->width_mm, 6.5, 1e-9);

  const fs::path stl = folder.path() / "stone.stl";
  const auto stl_stats = work.export_stl_file(design.id, stl, options);
  ASSERT_TRUE(stl_stats.has_value());
  EXPECT_EQ(*stl_stats, *obj_stats);
  const authoring::RoughRead stl_mesh = authoring::load_rough_file(stl);
  ASSERT_TRUE(stl_mesh.has_value()) << stl_mesh.error();
  EXPECT_TRUE(closed_and_consistent(*stl_mesh));
  EXPECT_NEAR(std::abs(stl_mesh->volume_mm3()), stl_stats->volume_mm3,
              stl_stats->volume_mm3 * 1e-4) << "binary STL holds floats";
  EXPECT_EQ(stl_mesh->triangles.size(), stl_stats->triangle_count);
}

TEST(MeshFiles, FoldersAreMadeFilesReplacedAndLinksNeverWrittenThrough) {
  test_support::TemporaryFolder folder("application-mesh");
  const domain::Design design = starter_design();
  Application work(project_of({design}), instrumentation::Context{}, nullptr, {}, nullptr,
                   nullptr);

  // An unknown design: refused, and nothing is made.
  const base::DesignId unknown = base::DesignId::from_stable_name("design", "nowhere");
  const auto missing = work.export_obj_file(unknown, folder.path() / "new" / "s.obj", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            base::Diagnostics{detail::error("design_not_found", unknown.to_string())});
  EXPECT_FALSE(fs::exists(folder.path() / "new"));

  const fs::path nested = folder.path() / "a" / "b" / "stone.stl";
  ASSERT_TRUE(work.export_stl_file(design.id, nested, {}));
  EXPECT_GT(fs::file_size(nested), 84u);

  // Replaced without a question; a link is replaced, its target kept.
  const fs::path obj = folder.path() / "stone.obj";
  put_file(obj, "old");
  ASSERT_TRUE(work.export_obj_file(design.id, obj, {}));
  EXPECT_NE(file_text(obj), "old");
  const fs::path victim = folder.path() / "victim.txt";
  put_file(victim, "keep");
  const fs::path linked = folder.path() / "linked.obj";
  fs::create_symlink(victim, linked);
  ASSERT_TRUE(work.export_obj_file(design.id, linked, {}));
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(file_text(victim), "keep");

  // A failed write leaves the old file whole.
  put_file(obj, "old again");
  impl(work).export_fault_hook = [](archive::SaveStage stage) -> std::optional<base::Diagnostic> {
    if (stage != archive::SaveStage::before_replace) return std::nullopt;
    return detail::error("export_write_failed", "injected");
  };
  EXPECT_FALSE(work.export_obj_file(design.id, obj, {}));
  EXPECT_EQ(file_text(obj), "old again");
  impl(work).export_fault_hook = nullptr;

  // A folder in the file's place cannot be replaced.
  fs::create_directory(folder.path() / "taken.obj");
  const auto taken = work.export_obj_file(design.id, folder.path() / "taken.obj", {});
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().front().code, base::Code("export_write_failed"));
}

}  // namespace
}  // namespace orvel::application
