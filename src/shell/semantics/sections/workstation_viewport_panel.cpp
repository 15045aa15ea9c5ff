// The viewport's panel node. The desktop draws the stone; the tree gives the
// drawing a name, says how it is drawn and whether that is degraded, words
// the gem preview's caption and lists the tiers the stone shows, so the
// harness and assistive readers can check what the picture claims.

#include <map>
#include <set>

#include "plan/row_codes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_layout.hpp"
#include "shell/semantics/sections/viewport_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"

namespace orvel::shell {

namespace {

// Compares the source first, then whether both carry constants, then the catalogue id and both
// numbers exactly. A catalogue row and a typed RI with the same numbers still differ, because the
// typed one keeps an empty id. Two with the same source and no constants are the same.
bool same_material(const application::WorkingRi& a, const application::WorkingRi& b) {
  if (a.source != b.source || a.material.has_value() != b.material.has_value()) return false;
  // The line above matched presence, so testing a also covers b before both are dereferenced.
  if (!a.material) return true;
  return a.material->catalog_id == b.material->catalog_id &&
         a.material->refractive_index == b.material->refractive_index &&
         a.material->dispersion == b.material->dispersion;
}

}  // namespace

Node ViewportSection::viewport_section() const {
  Node panel = detail::panel_node(std::string(ids::viewport), "Gemstone viewport", Role::viewport);
  const bool fallback = model.render_status.fallback;
  const std::string& failure = model.renderer_words.view_failure;
  // Fallback is tested first, so a view failure recorded at the same time is not worded here.
  if (fallback) {
    panel.value = "Reference view (no GPU)";
  } else if (!failure.empty()) {
    // Nothing is drawn, so the node claims no drawing.
    panel.value = "Not drawn: the viewport could not draw this view: " + failure;
  } else {
    panel.value = model.software_adapter() ? "Drawn on a software adapter (the CPU)" : "Drawn with the GPU";
    panel.value += model.backend_words();
  }
  panel.description =
      "A preview of the stone, not a measurement. Every tier and facet operation is also in the tree, the table, "
      "and the Inspector.";
  panel.states.push_back(State::read_only);
  // Wider than the value's branches: a device that is degraded or failed adds the state even when
  // the value says the GPU drew the view. A software adapter alone does not add it.
  if (fallback || !failure.empty() || model.render_status.state == renderer::DeviceState::degraded ||
      model.render_status.state == renderer::DeviceState::failed) {
    panel.states.push_back(State::degraded);
  }

  if (!model.renderer_words.viewport_preview.empty() && !fallback) panel.children.push_back(preview_caption_node());
  if (std::optional<Node> tiers = tiers_shown_node()) panel.children.push_back(std::move(*tiers));
  for (Node& child : viewport_children()) panel.children.push_back(std::move(child));
  return panel;
}

// Starts from the renderer's own words and replaces them only in gem mode with a design shown;
// otherwise they pass through unchanged.
Node ViewportSection::preview_caption_node() const {
  std::string value = model.renderer_words.viewport_preview;
  const domain::Design* shown = model.shown_design();
  if (model.viewport.gem_mode && shown != nullptr) {
    const application::WorkingRi material = application::working_material(*shown);
    // The note needs two different design objects whose materials differ. A staged design that
    // changes something else, such as a tier, gets no note.
    const domain::Design* current = model.application.current_design();
    // A staged change of material is drawn before it is applied; say so.
    const std::string note = current != nullptr && current != shown &&
                                     !same_material(application::working_material(*current), material)
                                 ? " after Apply; not applied yet"
                                 : "";
    const PreviewSize size = preview_size(shown, model.viewport.preview_size_mm, model.locale);
    value = "Gem · " + model.viewport.lighting + " lighting · " + detail::preview_material_words(material, model.locale, note) +
            " · " + size.text + (size.planned ? " mm, the planning size" : " mm preview");
    // Exactly zero means no head shadow, so the clause is left out instead of reading as 0°.
    if (model.viewport.head_shadow_degrees != 0.0) {
      value += " · head shadow " +
               quantities::text(quantities::Quantity::angle, model.viewport.head_shadow_degrees, model.locale) + "°";
    }
  }
  std::string name = "Preview — not optical analysis";
  // A target of 0 means there is no progress to word. With 16 samples of 64 the name ends
  // "refining 16/64"; at 64 of 64 the suffix goes.
  if (model.viewport.gem_mode && model.renderer_words.preview_target != 0 && model.renderer_words.preview_samples < model.renderer_words.preview_target) {
    name += " · refining " + base::decimal(model.renderer_words.preview_samples) + "/" + base::decimal(model.renderer_words.preview_target);
  }
  Node caption = detail::status_node(std::string(ids::viewport_preview), std::move(name), std::move(value));
  caption.description = "A preview of the stone. It is not a named optical judge and produces no score.";
  return caption;
}

// Matches the ids of the solid's faces to the facets the design expands to, and collects the tiers
// of those that match. No current design gives no node; a design with no matching tier gives
// "none".
std::optional<Node> ViewportSection::tiers_shown_node() const {
  const domain::Design* current = model.application.current_design();
  if (current == nullptr) return std::nullopt;

  // While a tier is on the mast the stone drawn is the previewed one.
  const LiveState* live_state = nullptr;
  // A session can be open and hold no state, as when its mast was refused; the current design is
  // then described instead.
  if (const LiveFacetSession* live = model.live_facet(); live != nullptr && live->live()) live_state = &*live->live();
  const domain::Design& looked_at = live_state != nullptr ? live_state->design : *current;

  std::set<base::TierId> on_stone;
  if (live_state != nullptr && live_state->solid != nullptr) {
    // These views borrow the id text from the live solid, so the set must not outlive it.
    std::set<std::string_view> faces;
    for (const geometry::Face& face : live_state->solid->faces) faces.insert(face.id);
    // Held in a local so that the facets stay alive for the whole loop.
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(looked_at);
    for (const domain::FacetInstance& facet : expansion->facets) {
      // One facet left on the stone is enough to list its tier, and the set absorbs the repeats
      // from the others.
      if (faces.contains(facet.semantic_id.to_string())) on_stone.insert(facet.semantic_id.tier_id);
    }
  } else {
    const std::set<std::string>& faces = model.faces_on_stone(current->id);
    // With no faces known there is nothing to match, so the expansion is skipped and the list
    // reads "none".
    if (!faces.empty()) {
      const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(looked_at);
      for (const domain::FacetInstance& facet : expansion->facets) {
        if (faces.contains(facet.semantic_id.to_string())) on_stone.insert(facet.semantic_id.tier_id);
      }
    }
  }

  // Tiers that share a label are named as the stone's labels name them.
  std::map<base::TierId, std::string> apart;
  // The map stays empty unless labels are shared, so the lookup below falls back to the plain tier
  // label. A tier the codes do not cover falls back the same way.
  if (plan::labels_shared(looked_at)) apart = plan::shared_label_codes(model.application.cut_plan(current->id), looked_at);
  std::string labels;
  // Walks the design's tiers rather than the set, so the labels come in the design's order and not
  // in id order.
  for (const domain::Tier& tier : looked_at.tiers) {
    // A preform is left out even when its facets are still on the stone.
    if (tier.kind == domain::TierKind::preform || !on_stone.contains(tier.id)) continue;
    if (!labels.empty()) labels += ", ";
    const auto named = apart.find(tier.id);
    labels += named == apart.end() ? domain::tier_label(tier) : named->second;
  }
  Node node = detail::status_node(std::string(ids::viewport_tiers), "Tiers shown", labels.empty() ? "none" : labels);
  node.description = "The tiers with facets on the stone the viewport draws.";
  return node;
}

}  // namespace orvel::shell
