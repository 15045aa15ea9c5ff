#pragma once

// The start-up variables: the environment a run starts with may open a
// studio, and put it in a given state, before the first frame (scripted and
// captured runs start this way). What each variable and value does is
// decided here, without a window.

#include <functional>

#include "shell/semantics/studios/bench_rules.hpp"
#include "shell/semantics/studios/cut_rules.hpp"
#include "shell/semantics/studios/library_rules.hpp"
#include "shell/semantics/studios/optics_rules.hpp"
#include "shell/semantics/studios/rough_rules.hpp"
#include "shell/semantics/words/workspaces.hpp"

namespace orvel::shell {

// The value of a start-up variable, null when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The studios the start-up variables reach, and the workspace they choose.
struct StartupStudios {
  Workspace& workspace;
  RoughStudioState& rough;
  CutStudioState& cut;
  BenchPanelState& bench;
  LibraryCompareState& library;
  OpticsPanelState& optics;
};

// Reads each studio's start-up variable once per run (guarded by the
// studio's `environment_read`): the Rough, Cut Studio, Bench, Library and
// Optical Lab blocks in that order, so that the last set variable wins the
// workspace. An empty variable counts as unset. Values are compared
// exactly: one a variable does not name opens its studio as it stands
// (ORVEL_SHOW_ROUGH_3D then shows the preset rough, fitted).
void read_startup_variables(const StartupStudios& studios, const EnvironmentLookup& lookup);

}  // namespace orvel::shell
