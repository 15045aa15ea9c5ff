// The gem preview's render settings as nodes: the rig, head shadow, rock,
// exposure, the material and its RI and dispersion, body colour and size,
// each with its choices. The values come from what the viewport panel
// reported and from the shown design's working material, so what the
// toolbar's popup says is what the preview draws with.

#include <algorithm>
#include <array>
#include <utility>

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_layout.hpp"
#include "shell/semantics/sections/viewport_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"

namespace orvel::shell {

namespace {

// Used only when the working material has no constants. The RI field's description below spells
// out 1.54 by hand, so the two must change together.
constexpr double render_default_ri = 1.54;

bool render_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// Serves both the current value and the choices, so a setting and its matching choice read alike.
std::string head_shadow_text(double degrees, NumericLocale locale) {
  if (degrees == 0.0) return "off";
  return quantities::text(quantities::Quantity::angle, degrees, locale) + " degrees";
}


}  // namespace

// An id outside the prefix, or the bare prefix, gives an empty string. The command comes from the
// id alone, so renaming a setting's node id also changes the command it runs.
std::string render_setting_command(std::string_view id) {
  // The setting's name in the id, its hyphens made underscores, names the
  // command: "viewport.render.head-shadow" runs "viewport.head_shadow".
  constexpr std::string_view prefix = "viewport.render.";
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return {};
  std::string command = "viewport." + std::string(id.substr(prefix.size()));
  std::replace(command.begin(), command.end(), '-', '_');
  return command;
}

// Works in three passes: append the settings, hang the choices under them, then bind the commands.
// The later passes find settings by id and by the states set in the first, so a setting added here
// also needs an id that maps to a real command.
Node ViewportSection::viewport_render_node() const {
  const domain::Design* shown = model.shown_design();
  const application::WorkingRi working =
      shown != nullptr ? application::working_material(*shown) : application::WorkingRi{};
  // True only for a named source that carries constants. It picks the source words here and later
  // decides whether the designed option is marked as the current one.
  const bool own = working.source == application::WorkingRi::named && working.material.has_value();
  // The design keeps a catalogue material by its key; a typed RI keeps an
  // empty key and names no row.
  const optics::MaterialConstants* row =
      own && !working.material->catalog_id.empty() ? optics::find_material(working.material->catalog_id) : nullptr;
  std::string source;
  // Tested from most to least specific. A named material with no catalogue row falls to "Working
  // RI", and the default wording is reached only when neither a named nor a designed material
  // supplies constants.
  if (row != nullptr) {
    source = std::string(row->display_name);
  } else if (own) {
    source = "Working RI";
  } else if (working.source == application::WorkingRi::designed && working.material) {
    source = "Designed RI";
  } else {
    source = "Default RI (the design sets none)";
  }
  const bool has_ri = working.material.has_value();
  const double ri = has_ri ? working.material->refractive_index : render_default_ri;
  // An RI can come without a dispersion, so this may be empty even when has_ri is true; the two
  // fields word their missing values separately.
  const std::optional<double> dispersion = has_ri ? working.material->dispersion : std::nullopt;
  // Asked once and shared by the material, RI and dispersion nodes, so all three are enabled or
  // refused together with the same reason.
  const CommandAvailability material = model.command_availability("viewport.material", "");
  const std::string material_reason = material.reason;
  const PreviewSize size = preview_size(shown, model.viewport.preview_size_mm, model.locale);

  Node panel = detail::viewport_control(std::string(ids::viewport_render), Role::panel, "Render settings",
                                        model.viewport.lighting + ", " + source,
                                        "The gem preview's lighting and material. A preview, not optical analysis.",
                                        true, {});
  // Assigned rather than appended, so focus is the panel's only action whatever the maker gave it.
  panel.actions = {ActionKind::focus};
  panel.states.push_back(State::collapsed);

  const auto child = [](std::string_view id, Role role, std::string name, std::string value,
                        std::string description, bool enabled, std::string_view reason) {
    return detail::viewport_control(std::string(id), role, std::move(name),
                                    std::move(value), std::move(description), enabled, reason);
  };
  std::vector<Node>& children = panel.children;
  children.push_back(child(ids::viewport_render_lighting, Role::button, "Lighting", model.viewport.lighting,
                           "Studio, Jeweler's Spot, Angular Dome, Contrast Scope, or reference lighting preview. "
                           "Gives no brightness score.",
                           true, {}));
  children.push_back(child(ids::viewport_render_head_shadow, Role::button, "Head shadow",
                           head_shadow_text(model.viewport.head_shadow_degrees, model.locale),
                           "The viewer's head blocking light, as a cone.", true, {}));
  children.push_back(child(ids::viewport_render_rock, Role::button, "Rock", model.viewport.rock ? "on" : "off",
                           "Tilts the stone back and forth.", true, {}));
  children.push_back(child(ids::viewport_render_exposure, Role::numeric_field, "Exposure",
                           quantities::text(quantities::Quantity::refractive_index, model.viewport.exposure, model.locale),
                           "Brightness of the preview image.", true, {}));
  children.push_back(child(ids::viewport_render_material, Role::button, "Material", source,
                           "The design's RI, a catalog material, or a typed RI: the design's working RI, which Undo "
                           "takes back.",
                           material.available, material_reason));
  children.push_back(child(
      ids::viewport_render_refractive_index, Role::numeric_field, "RI (D)",
      quantities::text(quantities::Quantity::refractive_index, ri, model.locale),
      has_ri ? "The working RI the preview uses; setting it sets the design's working RI."
             : "The design sets no RI, so the preview uses 1.54, a default and not the design's; setting it sets the "
               "design's working RI.",
      material.available, material_reason));
  children.push_back(child(ids::viewport_render_dispersion, Role::numeric_field, "Dispersion (B-G)",
                           dispersion ? quantities::text(quantities::Quantity::refractive_index, *dispersion, model.locale)
                                      : "dispersion: none given (the preview shows no fire)",
                           "The working material's dispersion the preview uses; with none given the preview draws "
                           "no fire.",
                           material.available, material_reason));
  // The colour arrives as text and is matched exactly in these two spellings; any other, such as
  // "1;1;1", is shown as it stands.
  const bool colorless = model.viewport.body_color == "1; 1; 1" || model.viewport.body_color == "1, 1, 1";
  children.push_back(child(ids::viewport_render_body_color, Role::button, "Body color",
                           colorless ? "colorless" : model.viewport.body_color, "A preview tint, not a measurement.",
                           true, {}));
  if (size.planned) {
    Node planned = child(ids::viewport_render_size, Role::numeric_field, "Preview size (mm)", size.text,
                         "The planning size; change it in Size and weight. The body color assumes it as the width "
                         "across the girdle, W." +
                             size.unrounded_note,
                         true, {});
    // This state makes the binding pass skip the node, so a planned size gets no command here. Its
    // actions are therefore set on the next line.
    planned.states.push_back(State::read_only);
    planned.actions = {ActionKind::focus};
    children.push_back(std::move(planned));
  } else {
    children.push_back(child(ids::viewport_render_size, Role::numeric_field, "Preview size (mm), no planning size set",
                             size.text,
                             "A preview setting: the width across the girdle, W, the body color assumes. With a "
                             "planning size set in Size and weight, the preview uses it.",
                             true, {}));
  }

  // The choices each setting offers, as option nodes under it.
  for (Node& node : children) {
    // Only the material options use this; the head shadow and lighting choices are passed as
    // enabled outright.
    const bool enabled = render_has(node, State::enabled);
    if (node.id == ids::viewport_render_head_shadow) {
      // Choice ids count from 1. A choice of 0 reads "off" but still sends a number, and the match
      // is exact, so a current angle outside the list marks no choice.
      for (std::size_t k = 0; k < model.viewport.head_shadow_choices.size(); ++k) {
        const double v = model.viewport.head_shadow_choices[k];
        node.children.push_back(detail::viewport_option(ids::viewport_render_choice(node.id, k + 1),
                                                        head_shadow_text(v, model.locale), "viewport.head_shadow",
                                                        format_number(v, model.locale),
                                                        v == model.viewport.head_shadow_degrees, true, {}));
      }
    } else if (node.id == ids::viewport_render_lighting) {
      for (std::size_t k = 0; k < model.viewport.lighting_choices.size(); ++k) {
        const std::string& rig = model.viewport.lighting_choices[k];
        node.children.push_back(detail::viewport_option(ids::viewport_render_choice(node.id, k + 1), rig,
                                                        "viewport.lighting", rig, rig == model.viewport.lighting, true, {}));
      }
    } else if (node.id == ids::viewport_render_material) {
      // Read from the design itself and not from the working material, so the option still shows
      // the designed RI while a named material overrides it.
      const std::optional<double> designed = shown != nullptr ? shown->designed_refractive_index : std::nullopt;
      node.children.push_back(detail::viewport_option(
          ids::viewport_material_option("designed"),
          designed ? "Designed RI (" + quantities::text(quantities::Quantity::refractive_index, *designed, model.locale) +
                         ")"
                   : std::string("Default RI (the design sets none)"),
          "viewport.material", "Designed RI", !own, enabled, "The design's own RI: no working material of its own."));
      for (const optics::MaterialConstants& entry : optics::materials()) {
        // Compares addresses, so it relies on find_material pointing into the same table that
        // materials() lists. With a typed RI, row is null and own is true, so neither a catalogue
        // option nor the designed one is marked.
        node.children.push_back(detail::viewport_option(
            ids::viewport_material_option(entry.key), std::string(entry.display_name), "viewport.material",
            std::string(entry.display_name), &entry == row, enabled, terms::material_tooltip(entry, model.locale)));
      }
    }
    // Only settings that were given choices can be opened, so the plain fields do not claim to be
    // collapsed.
    if (!node.children.empty()) node.states.push_back(State::collapsed);
  }

  for (Node& node : children) {
    if (node.id == ids::viewport_render_rock) {
      node.actions = {ActionKind::focus};
      // Carries the opposite of the current state, so invoking it toggles: while rock is on, the
      // node sends "off".
      node = detail::bound(std::move(node), ActionKind::invoke, "viewport.rock", model.viewport.rock ? "off" : "on", false);
      continue;
    }
    if (render_has(node, State::read_only)) continue;
    node.actions = {ActionKind::focus};
    // Only the three material nodes are built with an availability that can be false, so the
    // material command's code is the right one for a disabled node.
    if (render_has(node, State::disabled)) node.code = material.code;
    // Worked out before the node is moved: argument evaluation order is not fixed, so reading the
    // id inside the call below could find it already moved from.
    std::string command = render_setting_command(node.id);
    // Unlike rock, no value is filled in here, since these settings take whatever value is set.
    node = detail::bound(std::move(node), ActionKind::set_value, std::move(command), {}, true);
  }
  return panel;
}

}  // namespace orvel::shell
