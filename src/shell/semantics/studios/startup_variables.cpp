// What each start-up variable and value does to the studio it names.
#include "shell/semantics/studios/startup_variables.hpp"

#include <string_view>
#include <utility>

namespace orvel::shell {
namespace {

// A variable counts when it is set and not empty.
std::string_view variable(const EnvironmentLookup& lookup, const char* name) {
  // Calling an empty std::function throws, so without a lookup the variable reads as unset.
  const char* value = lookup ? lookup(name) : nullptr;
  // A string_view must not be built from null. The view only borrows the lookup's text, so it is
  // compared at once and not stored.
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// The two variables are read independently and their effects add up: ORVEL_OPEN_ROUGH=wizard with
// ORVEL_SHOW_ROUGH_3D=hex requests the wizard and also shows the hexagonal prism.
void read_rough(RoughStudioState& rough, Workspace& workspace, const EnvironmentLookup& lookup) {
  if (const std::string_view open = variable(lookup, "ORVEL_OPEN_ROUGH"); !open.empty()) {
    workspace = Workspace::rough;
    rough.open = true;
    if (open == "wizard") rough.wizard_requested = true;
    if (open == "protruding") rough.placement.width_mm = 10.5;
    if (open == "autofit") rough.auto_fit_requested = true;
  }
  // This variable alone changes neither the workspace nor `rough.open`; only the one above does.
  if (const std::string_view shown = variable(lookup, "ORVEL_SHOW_ROUGH_3D"); !shown.empty()) {
    if (shown == "octa") rough.preset = authoring::RoughPreset::octahedron_crystal;
    if (shown == "hex") rough.preset = authoring::RoughPreset::hexagonal_prism;
    // Made here so that the panel does not generate the preset again.
    rough.rough = authoring::generate_rough_preset(rough.preset, rough.preset_size_mm);
    rough.show_envelope = true;
    rough.fit_stale = true;
    // No fit is requested here, so the 10.5 stands as the placed width, unless
    // ORVEL_OPEN_ROUGH=autofit has already requested one in the same run.
    if (shown == "protruding") {
      rough.placement.width_mm = 10.5;
    } else {
      rough.auto_fit_requested = true;
    }
  }
}

void read_cut_studio(CutStudioState& cut, Workspace& workspace, std::string_view value) {
  // Returning before the first assignment keeps an unset variable from taking the workspace or
  // forcing a regeneration.
  if (value.empty()) return;
  workspace = Workspace::cut;
  cut.regenerate = true;
  if (value == "emerald") {
    cut.family = 1;
    cut.length_width = 1.35;
    cut.pavilion_angle = 42.0;
    cut.crown_angle = 28.0;
  } else if (value == "preform") {
    cut.mode = 1;
    cut.preform = 3;
  } else if (value == "portuguese") {
    cut.family = 2;
    cut.fold = 12;
    cut.pavilion_angle = 41.0;
    cut.crown_angle = 26.0;
    cut.table_width = 48.0;
  }
}

void read_bench(BenchPanelState& bench, Workspace& workspace, std::string_view value) {
  if (value.empty()) return;
  workspace = Workspace::bench;
  // Only the number of advances is recorded; nothing advances during the read.
  if (value == "progress") bench.pending_advances = 12;
  if (value == "transfer") bench.pending_advances = 43;
  if (value == "daylight") {
    bench.pending_advances = 12;
    bench.daylight = true;
  }
}

void read_library(LibraryCompareState& library, Workspace& workspace, std::string_view value) {
  if (value.empty()) return;
  workspace = Workspace::library;
  if (value == "compare") library.tab = 1;
}

void read_optics(OpticsPanelState& optics, Workspace& workspace, std::string_view value) {
  if (value.empty()) return;
  workspace = Workspace::optics;
  if (value == "matrix") optics.right_tab = 1;
}

// Runs `read` once per run for a studio, marking it read.
template <class Read>
void once(bool& environment_read, Read&& read) {
  if (environment_read) return;
  // Set before the read and whether or not the variable is set, so a value that appears later in
  // the run has no effect, and a read that throws is not repeated.
  environment_read = true;
  std::forward<Read>(read)();
}

}  // namespace

void read_startup_variables(const StartupStudios& studios, const EnvironmentLookup& lookup) {
  Workspace& workspace = studios.workspace;
  // Rough takes the lookup itself because it reads two variables under one flag.
  once(studios.rough.environment_read, [&] { read_rough(studios.rough, workspace, lookup); });
  // The lookup sits inside the lambda, so a studio already read is not looked up again.
  once(studios.cut.environment_read,
       [&] { read_cut_studio(studios.cut, workspace, variable(lookup, "ORVEL_OPEN_CUT_STUDIO")); });
  once(studios.bench.environment_read,
       [&] { read_bench(studios.bench, workspace, variable(lookup, "ORVEL_OPEN_BENCH")); });
  once(studios.library.environment_read,
       [&] { read_library(studios.library, workspace, variable(lookup, "ORVEL_OPEN_LIBRARY")); });
  once(studios.optics.environment_read,
       [&] { read_optics(studios.optics, workspace, variable(lookup, "ORVEL_OPEN_OPTICS_LAB")); });
}

}  // namespace orvel::shell
