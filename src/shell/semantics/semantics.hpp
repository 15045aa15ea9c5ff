#pragma once

// The workstation's model without its drawing: the semantic tree every frame
// is built as, with its validation gate and its text form; numbers shown and
// typed in the numeric locale; the keyboard focus; how text fits its space;
// the tier-angle field that commits an angle to the application; the live
// facet session, the tier on the mast; and the transform session, one
// whole-design transform set up before it is applied. Nothing here includes
// a window, UI toolkit or GPU header: it all runs headless.

#include "shell/semantics/detail/focus_graph.hpp"
#include "shell/semantics/detail/live_facet.hpp"
#include "shell/semantics/detail/number_text.hpp"
#include "shell/semantics/detail/numeric_control.hpp"
#include "shell/semantics/detail/quantities.hpp"
#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/text_fit.hpp"
#include "shell/semantics/detail/transform_session.hpp"
#include "shell/semantics/detail/transform_settings.hpp"
#include "shell/semantics/detail/transform_words.hpp"
#include "shell/semantics/detail/tree.hpp"
#include "shell/semantics/detail/vocabulary.hpp"
#include "shell/semantics/detail/terms.hpp"
#include "shell/semantics/detail/menus.hpp"
#include "shell/semantics/detail/command_words.hpp"
#include "shell/semantics/detail/point_words.hpp"
#include "shell/semantics/detail/command_surface.hpp"
#include "shell/semantics/detail/viewport_state.hpp"
#include "shell/semantics/detail/workstation_model.hpp"
#include "shell/semantics/detail/cutting_steps.hpp"
#include "shell/semantics/detail/material_commands.hpp"
#include "shell/semantics/detail/node_makers.hpp"
#include "shell/semantics/detail/viewport_layout.hpp"
#include "shell/semantics/detail/layout_file.hpp"
#include "shell/semantics/detail/first_tier.hpp"
#include "shell/semantics/detail/node_ids.hpp"
