// The built-in library and its filter.

#include "authoring/library/library.hpp"

#include <array>
#include <utility>

#include "authoring/generators/generators.hpp"
#include "base/base.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

// Expands a fixed table of parametric designs into library entries and decides which entries a
// filter lets through. Each row is copied into a family spec, the generator makes a design from
// it, and reconstructing that design supplies the solid, facet count and proportions. A step that
// fails leaves its figures at their defaults, so the row is still listed with its descriptive
// fields. The filter reads just those stored fields and never rebuilds a stone.
struct Builtin {
  const char* id;
  const char* name;
  const char* shape;
  FamilyKind kind;
  std::uint32_t gear;
  std::uint32_t radial_fold;
  double length_to_width;
  std::uint32_t crown_steps;
  double pavilion_angle;
  double crown_angle;
  double table;
  double refractive_index;
  const char* description;
};

// Rows are matched to the fields of Builtin by position, so a field inserted or moved there must
// be inserted or moved in every row. The array size must equal the number of rows: a spare element
// would hold null text pointers, which cannot be turned into strings.
constexpr std::array<Builtin, 10> builtins{{
    {"builtin-srb-quartz", "Classic Round Brilliant (Quartz)", "Round", FamilyKind::round_brilliant,
     96, 8, 1.35, 2, 43.0, 34.0, 54.0, 1.54,
     "8-fold standard brilliant tuned for low-RI quartz and beryl."},
    {"builtin-srb-corundum", "High-RI Round Brilliant (Sapphire)", "Round",
     FamilyKind::round_brilliant, 96, 8, 1.35, 2, 41.0, 31.0, 56.0, 1.77,
     "8-fold brilliant balanced for corundum, garnet, and spinel."},
    {"builtin-srb-diamond", "Ideal Fire Round Brilliant (Diamond)", "Round",
     FamilyKind::round_brilliant, 96, 8, 1.35, 2, 40.75, 34.5, 56.0, 2.417,
     "Shallow high-dispersion round brilliant for diamond / CZ."},
    {"builtin-hex-brilliant", "Hexagon 6-Fold Brilliant", "Round", FamilyKind::round_brilliant, 96,
     6, 1.35, 2, 42.0, 33.0, 52.0, 1.62,
     "Crisp 6-fold brilliant suited to beryl and tourmaline prisms."},
    {"builtin-decagon-brilliant", "Decagon 10-Fold Brilliant", "Round", FamilyKind::round_brilliant,
     80, 10, 1.35, 2, 41.5, 32.0, 54.0, 1.77,
     "High-scintillation 10-fold round on 80/120-friendly symmetry."},
    {"builtin-emerald-step", "Classic Emerald Step Cut", "Emerald", FamilyKind::step, 96, 8, 1.38,
     3, 43.0, 30.0, 58.0, 1.58,
     "3-step rectangular hall-of-mirrors cut for emerald and tourmaline."},
    {"builtin-square-step", "Square Step Cut", "Square", FamilyKind::step, 96, 8, 1.0, 3, 42.0,
     32.0, 54.0, 1.62, "1.00 L/W cropped-corner square step cut with deep concentric reflection."},
    {"builtin-portuguese-12", "Portuguese 12-Fold Brilliant", "Portuguese", FamilyKind::portuguese,
     96, 12, 1.35, 2, 41.0, 26.0, 46.0, 1.62,
     "Multi-tier dazzling scintillation cut for medium-to-large rough."},
    {"builtin-cut-corner-cushion", "Cut-Corner Cushion Brilliant", "Cushion",
     FamilyKind::cut_corner_cushion, 96, 8, 1.18, 2, 42.0, 32.0, 56.0, 1.62,
     "High-yield rectangular cushion brilliant with lively corner return."},
    {"builtin-triangular-brilliant", "Triangular Brilliant", "Triangle",
     FamilyKind::triangular_brilliant, 96, 3, 1.35, 2, 43.0, 33.0, 54.0, 1.62,
     "3-fold triangular brilliant ideal for triangular rough and side stones."},
}};

// The descriptive fields are filled before generation is tried, so a failure can return the entry
// as it stands. The spec is taken by value because its name and key are overwritten here.
LibraryEntry make_builtin_entry(std::string id, std::string name, std::string shape,
                                std::string description, FamilySpec spec, base::IdGenerator& ids) {
  LibraryEntry entry;
  entry.id = std::move(id);
  entry.name = std::move(name);
  entry.shape = std::move(shape);
  entry.description = std::move(description);
  entry.licence = "Built-In CC0";
  entry.gear = spec.gear;
  entry.refractive_index = spec.refractive_index;
  // Read from the entry, since the parameters were moved from above.
  spec.name = entry.name;
  spec.stable_key = entry.id;

  auto generated = generate_family(spec, ids);
  if (!generated) return entry;
  domain::Design design = std::move(*generated);
  design.name = entry.name;

  // Must run before the design is moved into the entry, as it reads the design.
  add_stone_figures(entry, design);
  entry.design = std::move(design);
  return entry;
}

// Only the letters A to Z change, whatever the locale, so the bytes of accented UTF-8 letters pass
// through untouched.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

void add_stone_figures(LibraryEntry& entry, const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  for (const base::Diagnostic& d : rebuilt.reconstruction.diagnostics) {
    if (d.severity == base::Severity::error) return;
  }
  if (!rebuilt.reconstruction.solid ||
      rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) {
    return;
  }
  const geometry::Solid& solid = *rebuilt.reconstruction.solid;
  entry.facet_count = solid.faces.size();
  // A closed solid that cannot be measured, or is too narrow to divide by, still supplies its
  // facet count and solid; only the ratio keeps its earlier value.
  const std::optional<geometry::Dimensions> measured = geometry::measure(solid, 1e-9);
  if (measured && measured->outline.width() > 1e-6) {
    entry.length_to_width = measured->outline.length() / measured->outline.width();
  }
  entry.solid = std::move(rebuilt.reconstruction.solid);
}

std::vector<LibraryEntry> builtin_library_entries() {
  // One generator serves the whole call, so the designs of all rows draw their identifiers from
  // the same source.
  base::IdGenerator ids;
  std::vector<LibraryEntry> entries;
  entries.reserve(builtins.size());
  for (const Builtin& b : builtins) {
    FamilySpec spec;
    spec.kind = b.kind;
    spec.gear = b.gear;
    spec.radial_fold = b.radial_fold;
    spec.length_to_width = b.length_to_width;
    // The bevel, bow, pavilion steps and girdle are the same for every row; the other values come
    // from the table.
    spec.corner_bevel = 0.26;
    spec.outline_bow = 0.1;
    spec.pavilion_steps = 3;
    spec.crown_steps = b.crown_steps;
    spec.pavilion_angle_degrees = b.pavilion_angle;
    spec.crown_angle_degrees = b.crown_angle;
    spec.girdle_percent = 3.0;
    spec.table_percent = b.table;
    spec.refractive_index = b.refractive_index;
    entries.push_back(make_builtin_entry(b.id, b.name, b.shape, b.description, spec, ids));
  }
  return entries;
}

bool matches_library_filter(const LibraryEntry& entry, const LibraryFilter& filter) {
  if (!filter.shape.empty() && filter.shape != "All" && entry.shape != filter.shape) return false;
  // An entry without a solid has a facet count of 0 and so passes any limit.
  if (filter.max_facets != 0 && entry.facet_count > filter.max_facets) return false;
  // The small margin keeps an entry whose index equals the bound from being lost to rounding: a
  // minimum of 1.54 still admits 1.5399995.
  if (filter.min_refractive_index > 0.0 &&
      entry.refractive_index < filter.min_refractive_index - 1e-6) {
    return false;
  }
  if (filter.max_refractive_index > 0.0 &&
      entry.refractive_index > filter.max_refractive_index + 1e-6) {
    return false;
  }
  if (filter.text.empty()) return true;
  // The fields are joined by single spaces, so a search can run across two of them: "brilliant
  // triangle" finds the entry named "Triangular Brilliant" with the shape "Triangle".
  const std::string haystack =
      lowered(entry.name + " " + entry.shape + " " + entry.description + " " + entry.licence);
  return haystack.find(lowered(filter.text)) != std::string::npos;
}

}  // namespace orvel::authoring
