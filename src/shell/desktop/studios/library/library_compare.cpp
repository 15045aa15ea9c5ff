// The library and compare window's rules: entries, scans, pins, the grid,
// the plan drawing's faces and the compare table's figures.

#include "shell/desktop/studios/library/library_compare.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "domain/display.hpp"
#include "shell/desktop/studios/library/library_copy.hpp"
#include "shell/desktop/widgets/face_up.hpp"

namespace orvel::shell::desktop::detail {

namespace display = domain::display;

namespace {

constexpr std::array<std::string_view, 8> shape_chips{"All",      "Round",   "Emerald",  "Square",
                                                      "Portuguese", "Cushion", "Triangle", "Local"};

constexpr std::array<CompareMaterial, 8> materials{{
    {"Quartz (1.54)", 1.544, 0.013},
    {"Beryl (1.58)", 1.577, 0.014},
    {"Tourmaline (1.62)", 1.624, 0.017},
    {"Spinel (1.72)", 1.718, 0.020},
    {"Corundum (1.77)", 1.770, 0.018},
    {"Garnet (1.79)", 1.790, 0.027},
    {"Zircon (1.93)", 1.930, 0.039},
    {"Diamond (2.417)", 2.417, 0.044},
}};

std::string text_of(const std::array<char, 128>& buffer) {
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

void set_status(LibraryCompareState& state, std::string text, bool is_error) {
  state.status = std::move(text);
  state.status_is_error = is_error;
}

const std::optional<domain::Design>& entry_design(const LibraryCompareState& state, std::size_t index) {
  static const std::optional<domain::Design> none;
  return index < state.entries.size() ? state.entries[index].design : none;
}

std::string ratio_text(double x) { return display::shown(display::Quantity::ratio, x, '.'); }

std::string decimal(std::uint64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::span<const std::string_view> library_shape_chips() { return shape_chips; }

bool load_library_entries(LibraryCompareState& state, const domain::Design* shown) {
  if (state.entries_loaded) return false;
  state.entries_loaded = true;
  state.entries = authoring::builtin_library_entries();
  if (!state.pin_a) {
    if (shown != nullptr) {
      state.pin_a = *shown;
    } else if (!state.entries.empty() && state.entries.front().design) {
      state.pin_a = state.entries.front().design;
    }
  }
  if (!state.pin_b && state.entries.size() > 7 && state.entries[7].design) state.pin_b = state.entries[7].design;
  state.compare_dirty = true;
  return true;
}

bool take_scan_result(LibraryCompareState& state) {
  std::optional<FolderScanResult> result = state.scan.poll();
  if (!result) return false;
  // Built-in entries have no source path; those with one came from a scan.
  std::erase_if(state.entries, [](const authoring::LibraryEntry& entry) { return !entry.source_path.empty(); });
  const LibraryScanStatus status = library_scan_status(*result);
  for (authoring::LibraryEntry& entry : result->entries) state.entries.push_back(std::move(entry));
  set_status(state, status.text, status.is_error);
  return true;
}

bool start_pending_scan(LibraryCompareState& state) {
  if (!state.pending_folder) return false;
  const std::filesystem::path path = std::move(*state.pending_folder);
  state.pending_folder.reset();
  state.scan.cancel();
  const std::string text = path.string();
  state.folder.fill('\0');
  std::memcpy(state.folder.data(), text.data(), std::min(text.size(), state.folder.size() - 1));
  set_status(state, "Indexing " + text + "...", false);
  state.scan.submit([path, text] { return scan_library_folder(path, text); });
  return true;
}

void press_scan(LibraryCompareState& state) {
  const std::size_t length = ::strnlen(state.folder.data(), state.folder.size());
  if (length == 0) {
    state.browse_requested = true;
    return;
  }
  state.pending_folder = std::filesystem::path(std::string(state.folder.data(), length));
}

std::vector<std::size_t> library_matches(const LibraryCompareState& state) {
  authoring::LibraryFilter filter;
  filter.text = text_of(state.search);
  filter.shape = state.shape;
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < state.entries.size(); ++i) {
    if (authoring::matches_library_filter(state.entries[i], filter)) matches.push_back(i);
  }
  return matches;
}

int library_grid_columns(float width) { return width >= 860.0f ? 3 : 2; }

float library_card_width(float width, int columns) {
  return (width - 10.0f * float(columns - 1) - 10.0f) / float(columns);
}

bool open_entry_in_project(WorkstationModel& model, LibraryCompareState& state, std::size_t index) {
  if (index >= state.entries.size() || !state.entries[index].design) return false;
  // A fresh-identity copy: the Work refuses a design whose identities it
  // already holds, which a second open of the same entry would be.
  if (add_library_copy(model, *state.entries[index].design)) {
    set_status(state, "Opened '" + state.entries[index].name + "' in current project.", false);
    return true;
  }
  set_status(state, "Could not add design to project.", true);
  return false;
}

bool pin_entry(LibraryCompareState& state, std::size_t index, bool to_b) {
  const std::optional<domain::Design>& design = entry_design(state, index);
  if (!design) return false;
  (to_b ? state.pin_b : state.pin_a) = design;
  state.compare_dirty = true;
  set_status(state, "Pinned '" + state.entries[index].name + (to_b ? "' to Compare B." : "' to Compare A."), false);
  return true;
}

std::string library_card_facts(const authoring::LibraryEntry& entry) {
  return entry.shape + "  |  " + decimal(entry.facet_count) + "f  |  RI " +
         display::shown(display::Quantity::refractive_index, entry.refractive_index, '.');
}

std::string library_card_ratio(const authoring::LibraryEntry& entry) {
  return "L/W " + ratio_text(entry.length_to_width) + "  |  " + decimal(entry.gear) + " idx";
}

std::string pinned_names_line(const LibraryCompareState& state) {
  const auto name = [](const std::optional<domain::Design>& pin) { return pin ? pin->name : std::string("None"); };
  return "A: " + name(state.pin_a) + "   |   B: " + name(state.pin_b);
}

PlanFaces plan_faces(const geometry::Solid* solid, float x, float y, float side, bool labelled) {
  PlanFaces faces;
  if (solid == nullptr || solid->vertices.empty()) return faces;
  double min_x = solid->vertices.front().position.x, max_x = min_x;
  double min_y = solid->vertices.front().position.y, max_y = min_y;
  geometry::Vec3 centroid;
  for (const geometry::Vertex& v : solid->vertices) {
    min_x = std::min(min_x, v.position.x);
    max_x = std::max(max_x, v.position.x);
    min_y = std::min(min_y, v.position.y);
    max_y = std::max(max_y, v.position.y);
    centroid.x += v.position.x;
    centroid.y += v.position.y;
    centroid.z += v.position.z;
  }
  const double count = double(solid->vertices.size());
  centroid = {centroid.x / count, centroid.y / count, centroid.z / count};
  const double cx = (min_x + max_x) / 2.0;
  const double cy = (min_y + max_y) / 2.0;
  const double extent = std::max({max_x - min_x, max_y - min_y, 1e-4});
  const double k = (side >= 130.0f ? side - 40.0f : side - 24.0f) / extent;
  const float drop = labelled ? 4.0f : 0.0f;

  for (const geometry::Face& face : solid->faces) {
    const std::optional<double> up = facing_up(*solid, face, centroid);
    if (!up) continue;
    const double nz = *up;
    if (nz >= -0.05 && nz <= 0.05) continue;  // the girdle
    PlanOutline outline;
    outline.reserve(face.loop.size());
    for (const std::uint64_t corner : face.loop) {
      const geometry::Vec3& p = solid->vertices[corner].position;
      outline.push_back({x + side / 2.0f + float(k * (p.x - cx)), y + side / 2.0f + drop - float(k * (p.y - cy))});
    }
    (nz < 0.0 ? faces.lower : faces.upper).push_back(std::move(outline));
  }
  return faces;
}

std::span<const CompareMaterial> compare_materials() { return materials; }

std::string compare_pct(double fraction) { return display::shown(display::Quantity::percent, fraction * 100.0, '.') + "%"; }

std::string compare_delta_pct(double fraction) {
  const double p = fraction * 100.0;
  if (std::fabs(p) < 0.05) return "0.0%";
  return (p > 0.0 ? "+" : "-") + display::shown(display::Quantity::percent, std::fabs(p), '.') + "%";
}

std::string compare_delta_ratio(double ratio) {
  if (std::fabs(ratio) < 5e-4) return "0.000";
  return (ratio > 0.0 ? "+" : "-") + ratio_text(std::fabs(ratio));
}

DeltaTone delta_tone(double delta, bool higher_is_better) {
  if (std::fabs(delta) <= 1e-4) return DeltaTone::neutral;
  return (higher_is_better ? delta > 0.0 : delta < 0.0) ? DeltaTone::better : DeltaTone::worse;
}

std::vector<CompareRow> compare_rows(const authoring::CompareSnapshot& a, const authoring::CompareSnapshot& b) {
  using Snapshot = authoring::CompareSnapshot;
  struct Figure {
    const char* label;
    double Snapshot::* value;
    bool higher_is_better;
    bool ratio;
  };
  static constexpr Figure figures[] = {
      {"COS Brightness (face-up)", &Snapshot::cos_brightness, true, false},
      {"ISO Brightness (hemisphere)", &Snapshot::iso_brightness, true, false},
      {"Windowing / Leakage (lower is better)", &Snapshot::leakage, false, false},
      {"Tilt Mean Brightness (19-view)", &Snapshot::tilt_brightness, true, false},
      {"Scintillation Index", &Snapshot::scintillation, true, false},
      {"Chromatic Fire (B/D/G)", &Snapshot::fire, true, false},
      {"High-Angle Return (45–75°)", &Snapshot::return_beyond_45, true, false},
      {"Weight Yield (Vol/W³)", &Snapshot::volume_to_width_cubed, true, true},
      {"L / W Ratio", &Snapshot::length_to_width, true, true},
  };
  std::vector<CompareRow> rows;
  rows.reserve(std::size(figures));
  for (const Figure& figure : figures) {
    const double va = a.*figure.value;
    const double vb = b.*figure.value;
    const double delta = vb - va;
    if (figure.ratio) {
      rows.push_back({figure.label, ratio_text(va), ratio_text(vb), compare_delta_ratio(delta), delta,
                      figure.higher_is_better});
    } else {
      rows.push_back({figure.label, compare_pct(va), compare_pct(vb), compare_delta_pct(delta), delta,
                      figure.higher_is_better});
    }
  }
  return rows;
}

std::string compare_card_title(std::string_view heading, const authoring::CompareSnapshot& snapshot) {
  return std::string(heading) + ": " + (snapshot.valid ? snapshot.title : std::string("Not Assigned"));
}

std::string compare_card_facts(const authoring::CompareSnapshot& snapshot) {
  if (!snapshot.valid) return "Pin a design from Library or click Active → A/B";
  return decimal(snapshot.facet_count) + " facets  •  L/W " + ratio_text(snapshot.length_to_width) + "  •  H/W " +
         ratio_text(snapshot.height_to_width) + "  •  Vol/W³ " + ratio_text(snapshot.volume_to_width_cubed);
}

const CompareEvaluator& application_compare_evaluator() {
  static const CompareEvaluator evaluate = [](const domain::Design& design, double ri, double dispersion,
                                              unsigned samples) {
    return authoring::evaluate_for_compare(design, ri, dispersion, samples);
  };
  return evaluate;
}

bool refresh_compare(LibraryCompareState& state, const CompareEvaluator& evaluate) {
  if (!state.compare_dirty) return false;
  state.compare_dirty = false;
  const std::size_t row = std::clamp<std::int32_t>(state.material, 0, std::int32_t(materials.size()) - 1);
  const CompareMaterial& material = materials[row];
  const auto snapshot = [&](const std::optional<domain::Design>& pin) {
    return pin ? evaluate(*pin, material.refractive_index, material.dispersion, compare_samples)
               : authoring::CompareSnapshot{};
  };
  state.snapshot_a = snapshot(state.pin_a);
  state.snapshot_b = snapshot(state.pin_b);
  return true;
}

void choose_compare_material(LibraryCompareState& state, std::int32_t row) {
  if (row < 0 || row >= std::int32_t(materials.size())) return;
  state.material = row;
  state.compare_dirty = true;
}

bool pin_shown_design(LibraryCompareState& state, const domain::Design* shown, bool to_b) {
  if (shown == nullptr) return false;
  (to_b ? state.pin_b : state.pin_a) = *shown;
  state.compare_dirty = true;
  return true;
}

void swap_compare_pins(LibraryCompareState& state) {
  std::swap(state.pin_a, state.pin_b);
  std::swap(state.snapshot_a, state.snapshot_b);
}

}  // namespace orvel::shell::desktop::detail
