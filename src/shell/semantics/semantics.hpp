#pragma once

// The workstation's model without its drawing: the semantic tree every frame
// is built as, with its validation gate and its text form; numbers shown and
// typed in the numeric locale; the keyboard focus; how text fits its space;
// the tier-angle field that commits an angle to the application; the live
// facet session, the tier on the mast; the transform session, one
// whole-design transform set up before it is applied; the six workspaces;
// and the studios' rules and states without their drawing. Nothing here
// includes a window, UI toolkit or GPU header: it all runs headless.

#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/commands/layout_file.hpp"
#include "shell/semantics/commands/material_commands.hpp"
#include "shell/semantics/commands/menus.hpp"
#include "shell/semantics/model/numeric_control.hpp"
#include "shell/semantics/model/viewport_state.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/cutting_steps.hpp"
#include "shell/semantics/sections/viewport_layout.hpp"
#include "shell/semantics/sessions/live_facet_session.hpp"
#include "shell/semantics/sessions/transform_session.hpp"
#include "shell/semantics/studios/bench_rules.hpp"
#include "shell/semantics/studios/cut_rules.hpp"
#include "shell/semantics/studios/library_copy.hpp"
#include "shell/semantics/studios/library_folder_scan.hpp"
#include "shell/semantics/studios/library_rules.hpp"
#include "shell/semantics/studios/optics_rules.hpp"
#include "shell/semantics/studios/rough_rules.hpp"
#include "shell/semantics/studios/startup_variables.hpp"
#include "shell/semantics/studios/studio_slot.hpp"
#include "shell/semantics/studios/studio_window.hpp"
#include "shell/semantics/studios/studio_words.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/backend.hpp"
#include "shell/semantics/tree/focus_graph.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/tree/text_fit.hpp"
#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/command_keys.hpp"
#include "shell/semantics/words/first_tier.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/shell_error.hpp"
#include "shell/semantics/words/terms.hpp"
#include "shell/semantics/words/vocabulary.hpp"
#include "shell/semantics/words/workspaces.hpp"
