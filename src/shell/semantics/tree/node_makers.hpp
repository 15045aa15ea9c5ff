#pragma once

// The makers of the nodes every panel builds, and the words of the job and
// envelope states they show.

#include <string>
#include <string_view>

#include "application/application.hpp"
#include "project/project.hpp"
#include "shell/semantics/tree/tree.hpp"

namespace orvel::shell::detail {

std::string phase_name(application::JobPhase phase);
std::string envelope_token(project::EnvelopeKind kind);
std::string degrees_text(double radians);

Node panel_node(std::string id, std::string name, Role role);
Node status_node(std::string id, std::string name, std::string value);
Node status_line(std::string id, std::string name, std::string value);
// A button of the session panels: enabled, or disabled with the reason
// appended to its description; not drawn yet, so its bounds are zero.
Node button_node(std::string id, std::string name, std::string description, bool enabled,
                 std::string reason);
// The node with one more binding; a binding that takes the value hands the
// action's typed value to the command in place of `argument`.
Node bound(Node node, ActionKind kind, std::string command, std::string argument, bool takes_value);
// The same, with a binding offered as built: the node's acts stay as the
// builder listed them whatever the command's availability.
Node bound_as_built(Node node, ActionKind kind, std::string command, std::string argument, bool takes_value);
// The node with the binding the activation key runs while it is focused.
Node activated(Node node, std::string command, std::string argument);
// The node with the binding a click on its row of a table runs.
Node row_clicked(Node node, std::string command, std::string argument);
// A numeric field of the session panels: read only, or typed and, with
// `stepping`, stepped by one notch either way.
Node field_node(std::string id, std::string name, std::string value, std::string description,
                bool read_only, bool stepping);

}  // namespace orvel::shell::detail
