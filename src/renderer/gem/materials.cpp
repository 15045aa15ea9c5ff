// The preview materials: the optics table's rows with a body tint each.
#include <string_view>

#include "renderer/gem/gem.hpp"

namespace orvel::renderer::gem {

namespace {

// Pairs each row of the optics material table with a body tint from the list below and serves the
// result as a catalog. The first call of material_catalog builds the rows, taking each tint
// through tint_of; find_material scans the finished rows, and preview_material copies one into the
// form a scene carries. Rows point into the optics table rather than copying it.
struct Tint {
  std::string_view key;
  Color tint;
};

// Body tints by material key; a key not listed is colourless.
constexpr Tint tints[] = {
    {"quartz", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"amethyst", {0.72f, 0.52f, 0.9f, 1.0f}},
    {"citrine", {0.98f, 0.8f, 0.45f, 1.0f}},
    {"aquamarine", {0.72f, 0.9f, 0.97f, 1.0f}},
    {"emerald", {0.35f, 0.82f, 0.5f, 1.0f}},
    {"morganite", {0.99f, 0.84f, 0.84f, 1.0f}},
    {"sapphire", {0.3f, 0.45f, 0.95f, 1.0f}},
    {"white-sapphire", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"ruby", {0.95f, 0.2f, 0.3f, 1.0f}},
    {"spinel", {0.95f, 0.3f, 0.4f, 1.0f}},
    {"topaz", {0.65f, 0.88f, 0.98f, 1.0f}},
    {"tourmaline", {0.4f, 0.78f, 0.5f, 1.0f}},
    {"pyrope", {0.85f, 0.2f, 0.25f, 1.0f}},
    {"almandine", {0.65f, 0.15f, 0.22f, 1.0f}},
    {"spessartine", {1.0f, 0.58f, 0.25f, 1.0f}},
    {"tsavorite", {0.35f, 0.88f, 0.45f, 1.0f}},
    {"demantoid", {0.55f, 0.88f, 0.35f, 1.0f}},
    {"peridot", {0.72f, 0.92f, 0.35f, 1.0f}},
    {"zircon", {0.6f, 0.88f, 0.96f, 1.0f}},
    {"diamond", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"cubic-zirconia", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"moissanite", {0.99f, 0.99f, 0.95f, 1.0f}},
    {"yag", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"ggg", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"fluorite", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"iolite", {0.5f, 0.5f, 0.92f, 1.0f}},
    {"tanzanite", {0.55f, 0.48f, 0.95f, 1.0f}},
    {"chrysoberyl", {0.88f, 0.9f, 0.45f, 1.0f}},
    {"sphene", {0.78f, 0.88f, 0.4f, 1.0f}},
    {"kunzite", {0.96f, 0.78f, 0.92f, 1.0f}},
    {"apatite", {0.45f, 0.88f, 0.8f, 1.0f}},
    {"scapolite", {0.98f, 0.95f, 0.8f, 1.0f}},
    {"danburite", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"benitoite", {0.4f, 0.55f, 0.98f, 1.0f}},
    {"strontium-titanate", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"synthetic-rutile", {0.98f, 0.95f, 0.78f, 1.0f}},
};

// The first match wins. The white fallback means no absorption, so an unlisted material previews
// clear instead of failing.
Color tint_of(std::string_view key) {
  for (const Tint& entry : tints) {
    if (entry.key == key) return entry.tint;
  }
  return {1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace

std::span<const CatalogMaterial> material_catalog() {
  // Built once; a function-local static is safe when several threads ask
  // for it first at the same time.
  static const std::vector<CatalogMaterial> catalog = [] {
    std::vector<CatalogMaterial> rows;
    for (const optics::MaterialConstants& row : optics::materials()) {
      // The address of the table's own row is kept, so the loop must bind by reference and the
      // optics table must live as long as this static catalog.
      rows.push_back({&row, tint_of(row.key)});
    }
    return rows;
  }();
  return catalog;
}

const CatalogMaterial* find_material(std::string_view key) {
  for (const CatalogMaterial& row : material_catalog()) {
    // The pointer stays good after return because the static vector is not changed once built.
    if (row.constants->key == key) return &row;
  }
  return nullptr;
}

GemMaterial preview_material(const CatalogMaterial& material) {
  GemMaterial out;
  // The scene's key takes the display name, not the table key that find_material compares.
  out.key = std::string(material.constants->display_name);
  out.refractive_index = material.constants->refractive_index;
  out.dispersion = material.constants->dispersion;
  out.tint = material.tint;
  out.path_scale = 1.0;
  return out;
}

double reference_path_length(double a, double b) noexcept {
  // Sizes 10 and 6 give 5 * 6 / 10 = 3. A NaN fails the comparisons and also yields 1.
  if (a > 0.0 && b > 0.0) return 5.0 * b / a;
  return 1.0;
}

}  // namespace orvel::renderer::gem
