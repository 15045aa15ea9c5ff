// The small members the tree builders and the dispatch gate share: which
// modal is open and what it lets through, the refusal as a node of its own
// with its file buttons, how a refused field shows what was typed, value
// fields bound to a command, and a few renderer and view facts.

#include <cctype>
#include <string>

#include "application/application.hpp"
#include "base/base.hpp"
#include "optics/materials.hpp"
#include "plan/plan.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_layout.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"

namespace orvel::shell {

void WorkstationModel::show_validation_modal(std::string message) {
  dialogs.validation_message = std::move(message);
  focus_graph.push_modal({std::string(ids::modal_validation_dismiss)}, std::string(ids::modal_validation_dismiss));
}

void WorkstationModel::close_modal() {
  dialogs.validation_message.clear();
  dialogs.copy_name_open = false;
  dialogs.copy_name.clear();
  dialogs.new_design_dialog.reset();
  dialogs.export_question.reset();
  focus_graph.pop_modal();
}

bool WorkstationModel::modal_open() const {
  return !dialogs.validation_message.empty() || dialogs.copy_name_open || dialogs.new_design_dialog || dialogs.export_question;
}

bool WorkstationModel::modal_owns(std::string_view command) const {
  if (command == "job.cancel" || command == "window.close") return true;
  if (dialogs.copy_name_open && (command == "design.fork" || command == "dialog.dismiss" || command == "dialog.setCopyName")) {
    return true;
  }
  if (dialogs.new_design_dialog &&
      (command.starts_with("dialog.newDesign.") || command == "dialog.dismiss" || command == "design.new")) {
    return true;
  }
  if (dialogs.export_question && (command == dialogs.export_question->command || command == "dialog.dismiss")) return true;
  if (!dialogs.validation_message.empty() && (command == ids::modal_validation_dismiss || command == "dialog.dismiss")) return true;
  return false;
}

bool WorkstationModel::opens_modal(std::string_view command, std::string_view argument) const {
  if (!argument.empty()) return false;  // with an argument both commands run directly
  if (command == "design.new") return !dialogs.new_design_dialog;
  if (command == "design.fork") return !dialogs.copy_name_open;
  return false;
}

std::string_view WorkstationModel::refused_field() const {
  return refusal ? std::string_view(refusal->field) : std::string_view{};
}

void WorkstationModel::refused_field_typed(std::string_view field, std::string typed) {
  if (!refusal || refusal->field.empty() || refusal->field != field) return;
  if (typed == refusal->typed) {
    refusal->retyped.clear();
  } else {
    refusal->retyped = std::move(typed);
  }
}

void WorkstationModel::cancel_field(std::string_view field) {
  if (field.empty()) return;
  if (refusal && refusal->field == field) refusal.reset();
  if (drawn.draft_field == field) {
    drawn.draft_field.clear();
    drawn.draft_text.clear();
  }
  if (angle_control && angle_control->id() == field) angle_control->cancel();
}

std::vector<std::filesystem::path> WorkstationModel::refused_paths() const {
  if (!refusal || in_session()) return {};
  return refusal->paths;
}

void WorkstationModel::mark_refusal(Node& node) const {
  if (!refusal || refusal->field.empty() || refusal->field != node.id) return;
  if (std::find(node.states.begin(), node.states.end(), State::invalid) == node.states.end()) {
    node.states.push_back(State::invalid);
  }
  node.draft = refusal->retyped.empty() ? refusal->typed : refusal->retyped;
}

void WorkstationModel::say_what_stays(Node& root, std::string_view refusal_row) const {
  // The tier's angle has words of its own in the refusal row.
  if (!refusal || refusal->field.empty() || refusal->field == ids::inspector_tier_angle) return;
  const std::string_view row = refusal->field.starts_with("live-facet.") ? ids::live_facet_refusal
                               : ids::in_transform_panel(refusal->field) ? ids::transform_refusal
                                                                         : ids::inspector_refusal;
  if (row != refusal_row) return;
  const Node* field = detail::find_node(root, refusal->field);
  Node* why = detail::find_node(root, row);
  if (field == nullptr || why == nullptr) return;
  // A field that shows the refused text itself holds nothing in place: a
  // copy's name is only offered until the copy is made.
  if (field->value == refusal->typed) return;
  if (field->id == ids::live_facet_point) {
    why->value += " No point was locked.";
    return;
  }
  // A rotation's field is named by what it does ("Rotate by"); what it
  // holds is a turn.
  std::string noun = field->id == ids::transform_notches ? std::string("turn")
                                                         : field->name.substr(0, field->name.find(" ("));
  // "Depth" reads "depth", while "SG" and "RI range" keep their capitals.
  if (noun.size() > 1 && std::isupper(static_cast<unsigned char>(noun[0])) &&
      std::islower(static_cast<unsigned char>(noun[1]))) {
    noun.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(noun.front())));
  }
  const bool degrees = field->id == ids::live_facet_angle || field->id == ids::transform_crown_angle ||
                       field->id == ids::transform_pavilion_angle;
  std::string kept = field->value;
  if (kept.empty() && field->id == ids::inspector_design_ri_working) {
    // An empty working RI is the design's RI, or the default without one.
    const domain::Design* design = application.current_design();
    const application::WorkingRi working =
        design != nullptr ? application::working_material(*design) : application::WorkingRi{};
    constexpr double default_ri = 1.54;
    const std::string ri = quantities::text(quantities::Quantity::refractive_index,
                                            working.material ? working.material->refractive_index : default_ri,
                                            locale);
    kept = working.material ? "the design's, " + ri : ri + ", a default";
  } else if (kept.empty()) {
    kept = "empty";
  } else if (kept.starts_with(noun + ": ")) {
    // A value worded as a sentence about the field ("dispersion: none
    // given") names it once.
    kept.erase(0, noun.size() + 2);
  } else if (degrees) {
    kept += "\u00b0";
  }
  why->value += " The " + noun + " stays " + kept + ".";
}

Node WorkstationModel::refusal_node(std::string id) const {
  Node node;
  node.id = std::move(id);
  node.role = Role::status;
  node.description = "Why the last action was not applied.";
  node.states = {State::read_only};
  node.warning = true;
  if (!refusal) return node;

  node.value = refusal->text;
  if (!node.value.empty() && !node.value.ends_with('.')) node.value += '.';
  if (refusal->field == ids::inspector_tier_angle) {
    if (const domain::Tier* tier = selected_tier()) {
      // The stored angle did not change; say what it still is.
      node.value += " The angle stays " +
                    quantities::text(quantities::Quantity::angle,
                                     base::degrees(tier->generator.mast_angle_radians), locale) +
                    "°.";
    }
  }
  node.code = refusal->code;
  if (!refusal->field.empty()) node.draft = refusal->typed;
  path_buttons(node, in_session() ? std::vector<std::filesystem::path>{} : refusal->paths, "refusal",
               notices.copied_from_refusal);
  return node;
}

void WorkstationModel::path_buttons(Node& node, const std::vector<std::filesystem::path>& paths,
                                    std::string_view argument, bool show_copied) const {
  if (paths.empty()) return;
  const bool one = paths.size() == 1;
  const auto button = [&](std::string id, std::string name, std::string description, std::string command) {
    Node child;
    child.id = std::move(id);
    child.role = Role::button;
    child.name = std::move(name);
    child.description = std::move(description);
    child.states = {State::enabled, State::focusable};
    child.actions = {ActionKind::focus, ActionKind::invoke};
    child.bindings = {Binding{ActionKind::invoke, std::move(command), std::string(argument), false}};
    return child;
  };
  node.children.push_back(button(ids::path_copy(node.id), "Copy path",
                                 one ? "Puts the file's whole path on the clipboard, to find the file again."
                                     : "Puts each file's whole path on the clipboard, a line each, to find the "
                                       "files again.",
                                 "notice.copyPath"));
  if (show_copied && notices.copied_paths != 0) {
    Node copied;
    copied.id = ids::paths_copied(node.id);
    copied.role = Role::status;
    copied.value = notices.copied_paths == 1 ? std::string("Path copied to the clipboard.")
                                     : base::decimal(notices.copied_paths) + " paths copied to the clipboard, a line each.";
    copied.states = {State::read_only};
    node.children.push_back(std::move(copied));
  }
  if (!application.open_external_unavailable({report::OpenTarget::Kind::folder, ""})) {
    node.children.push_back(button(ids::path_open_folder(node.id), "Open folder",
                                   one ? "Opens the folder the file is in, in the system's file manager."
                                       : "Opens the folder the files are in, in the system's file manager.",
                                   "notice.openFolder"));
  }
}

Node WorkstationModel::value_field(std::string command, std::string id, std::string name, std::string value,
                                   std::string description) const {
  // A text field is an editable field whose value is words, not a number.
  Node node = detail::field_node(std::move(id), std::move(name), std::move(value),
                                 std::move(description), false, false);
  node.role = Role::text_field;
  node = detail::bound(std::move(node), ActionKind::set_value, std::move(command), "", true);
  mark_refusal(node);
  return node;
}

bool WorkstationModel::software_adapter() const {
  for (const renderer::Diagnostic& diagnostic : render_status.diagnostics) {
    for (const renderer::DiagnosticField& field : diagnostic.fields) {
      if (field.name == "adapter_type" && field.value == "cpu") return true;
    }
  }
  return false;
}

std::string WorkstationModel::backend_words() const {
  switch (render_status.backend) {
    case renderer::BackendKind::d3d12: return ", via Direct3D 12";
    case renderer::BackendKind::metal: return ", via Metal";
    case renderer::BackendKind::vulkan: return ", via Vulkan";
    default: return "";
  }
}

std::string WorkstationModel::copy_name_field() const {
  if (dialogs.copy_name_open) return std::string(ids::modal_copy_name_name);
  if (transform_session() != nullptr) return std::string(ids::transform_copy_name);
  return {};
}

std::int32_t WorkstationModel::stone_view_gear() const {
  const domain::Design* design = application.current_design();
  if (design == nullptr) return 96;
  return static_cast<std::int32_t>(design->gear.count);
}

std::string WorkstationModel::presentation_caption() const {
  const domain::Design* design = application.current_design();
  if (design == nullptr) return {};
  const std::size_t designer_line = application::is_copy(*design) ? 2 : 1;
  std::string designer;
  if (design->headings.size() > designer_line && !design->headings[designer_line].empty()) {
    designer = design->headings[designer_line];
  } else if (design->lineage && design->lineage->relation == domain::LineageRelation::original) {
    designer = "made in Korvand";
  } else {
    designer = "designer not named in the file";
  }
  std::string caption = domain::design_title(*design) + " · " + designer;
  const plan::CutPlan plan = application.cut_plan(design->id);
  for (const plan::KeyedLine& line : plan::header_lines(plan, locale == NumericLocale::de_de ? ',' : '.')) {
    if (line.key == "header.ri") caption += " · " + line.text;
  }
  if (render_status.fallback) {
    caption += " · Reference view: no material drawn";
  } else {
    caption += " · Preview: " + detail::preview_material_words(application::working_material(*design), locale, "");
  }
  return caption;
}

namespace detail {

std::string preview_material_words(const application::WorkingRi& ri, NumericLocale locale, const std::string& note) {
  const double value = ri.material ? ri.material->refractive_index : 1.54;
  const std::string index = "RI " + quantities::text(quantities::Quantity::refractive_index, value, locale);
  if (ri.material) {
    if (const optics::MaterialConstants* known = optics::find_material(ri.material->catalog_id)) {
      std::string words = std::string(known->display_name) + ", " + index;
      if (!note.empty()) words += " (" + note.substr(1) + ")";
      return words;
    }
  }
  switch (ri.source) {
    case application::WorkingRi::named: return index + " (working" + note + ")";
    case application::WorkingRi::designed: return index + " (the design's" + note + ")";
    default: return index + " (default" + note + ")";
  }
}

}  // namespace detail

}  // namespace orvel::shell
