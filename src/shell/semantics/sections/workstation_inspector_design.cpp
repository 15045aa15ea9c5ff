// The inspector's rows about the current design as a whole: its outline, its
// refractive indexes, the blank faces still on its stone, where it came from,
// its plan's header lines and its planning size. The fields among them are
// bound to the design commands that change what they show.

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "application/lineage_words.hpp"
#include "optics/materials.hpp"
#include "plan/plan.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/commands/material_commands.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/inspector_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

constexpr double default_ri = 1.54;

std::string ri_text(double value, NumericLocale locale) {
  return quantities::text(quantities::Quantity::refractive_index, value, locale);
}

std::string header_description(std::string_view key, const plan::CutPlan& plan, char decimal) {
  if (key == "header.meetpoints") {
    return "Points where three or more facets meet (USFG; IGS): the stone's corners. “Meets lost” counts something "
           "else: points a change takes apart, where facets that met at one point before it no longer all meet at "
           "one point.";
  }
  if (key == "header.gear") return "The gear: " + base::decimal(plan.header.gear) + " notches, as GemCad's header says it.";
  if (key == "header.ri") return "The Designed RI, as GemCad's header says it.";
  if (key == "header.symmetry") return plan::symmetry_description(plan.header, decimal);
  return {};
}

// The file's tiers that share a name, each name once, with the row codes
// that tell them apart in the plan and on the stone's labels.
std::string shared_name_notes(const domain::Design& design, const plan::CutPlan& plan, terms::Code code) {
  std::string out;
  std::set<std::string> named;
  const std::map<base::TierId, std::string> apart = plan::shared_label_codes(plan, design);
  for (const base::Diagnostic& loss : design.provenance.losses) {
    if (loss.code != "gcs_duplicate_tier_name" || !named.insert(loss.subject).second) continue;
    std::vector<std::string> codes;
    for (const domain::Tier& tier : design.tiers) {
      const auto found = apart.find(tier.id);
      if (found != apart.end() && domain::tier_label(tier) == loss.subject) codes.push_back(found->second);
    }
    out += "; " + terms::text(code, loss) + " (\"" + loss.subject + "\")";
    if (codes.size() < 2) continue;
    out += ", told apart as ";
    for (std::size_t i = 0; i < codes.size(); ++i) {
      out += (i == 0 ? "" : i + 1 == codes.size() ? " and " : ", ") + codes[i];
    }
  }
  return out;
}

}  // namespace

void InspectorSection::design_rows(const domain::Design& design, const plan::CutPlan& plan,
                                   std::vector<Node>& rows) const {
  const char decimal = model.locale == NumericLocale::de_de ? ',' : '.';
  const bool open = !model.in_session();
  if (open) {
    if (const std::optional<geometry::Outline>& outline = model.stone_seen(design.id).outline) {
      const double length = outline->length();
      const double width = outline->width();
      std::string value = "L " + quantities::text(quantities::Quantity::depth, length, model.locale) + ", W " +
                          quantities::text(quantities::Quantity::depth, width, model.locale) + " (design units";
      if (length - width > length * 1e-9) {
        value += "; L along the " +
                 domain::line_indexes_text(design.gear.count, !outline->long_on_zero_line(), decimal, "–") + " line";
      }
      value += ")";
      Node row = detail::status_node(std::string(ids::inspector_design_outline), "Design outline", std::move(value));
      row.description = "L and W are the stone's extents along the " +
                        domain::line_indexes_text(design.gear.count, false, decimal, "–") + " and " +
                        domain::line_indexes_text(design.gear.count, true, decimal, "–") +
                        " lines, the longer first. A turn of the whole design changes no shape but can change "
                        "these extents.";
      rows.push_back(std::move(row));
    }
    ri_rows(design, rows);
  }
  if (std::optional<Node> blank = blank_faces_node(design)) rows.push_back(std::move(*blank));

  rows.push_back(lineage_node(design, plan));
  if (!open) return;

  bool first = true;
  for (const plan::KeyedLine& line : plan::header_lines(plan, decimal)) {
    Node row = detail::status_node(ids::inspector_design_line(line.key), first ? "Design header" : "", line.text);
    row.description = header_description(line.key, plan, decimal);
    rows.push_back(std::move(row));
    first = false;
  }
  size_rows(plan, rows);
}

void InspectorSection::ri_rows(const domain::Design& design, std::vector<Node>& rows) const {
  const application::RiFacts facts = application::ri_facts(design, nullptr, std::nullopt);
  rows.push_back(model.value_field("design.setDesignedRi", std::string(ids::inspector_design_ri_designed), "Designed RI",
                             facts.designed ? ri_text(*facts.designed, model.locale) : std::string(),
                             "The RI the design's angles are for (GemCad's I line); from the file, unless changed "
                             "in Korvand. Empty: the design states none."));
  rows.push_back(model.value_field("design.setRiRange", std::string(ids::inspector_design_ri_range), "RI range",
                             facts.range ? terms::ri_range_value(*facts.range, model.locale) : std::string(),
                             "The RIs the design is for, low–high, as entered for the design; either side may be "
                             "empty (1.54– is 1.54 and above). No file format holds it, so it stays in Korvand."));

  // The working RI as the design states it: a material (from the catalogue
  // or typed as a number) or the design's own RI; none without either.
  const std::optional<double> working_ri =
      facts.working.material ? std::optional<double>(facts.working.material->refractive_index) : std::nullopt;
  const bool material_kind = working_ri && facts.working.source == application::WorkingRi::named;
  const optics::MaterialConstants* found = nullptr;
  if (material_kind && !facts.working.material->catalog_id.empty()) {
    found = optics::find_material(facts.working.material->catalog_id);
  }
  std::string shown;
  if (found != nullptr) {
    shown = std::string(found->display_name);
  } else if (material_kind) {
    shown = ri_text(*working_ri, model.locale);
  }
  std::string names;
  for (const optics::MaterialConstants& material : optics::materials()) {
    if (!names.empty()) names += ", ";
    names += material.display_name;
  }
  rows.push_back(model.value_field("design.setWorkingRi", std::string(ids::inspector_design_ri_working), "Working RI", std::move(shown),
                             "The RI of the stone you work in: the preview draws with it, and a tangent ratio starts "
                             "from it. Type a number, or a material's name: " +
                                 names +
                                 ". Empty uses the design's RI, or 1.54 when it states none. Korvand's, not written "
                                 "to the file."));

  const std::string working = ri_text(working_ri.value_or(default_ri), model.locale);
  std::string source;
  if (found != nullptr) {
    source = "Working RI: " + std::string(found->display_name) + ", " + working + ".";
  } else if (material_kind) {
    source = "Working RI: " + working + ", as entered.";
  } else if (working_ri) {
    source = "Working RI: the design's, " + working + ".";
  } else {
    source = "The design states no RI; the preview uses " + working + ", a default.";
  }
  Node row = detail::status_node(std::string(ids::inspector_design_ri_source), "", std::move(source));
  row.description =
      "Where the working RI comes from: a material, a typed RI, the design's RI, or a default when the design "
      "states none.";
  rows.push_back(std::move(row));

  if (working_ri && facts.range) {
    const domain::RiRange& range = *facts.range;
    if ((range.low && *range.low > *working_ri) || (range.high && *range.high < *working_ri)) {
      rows.push_back(detail::status_node(std::string(ids::inspector_design_ri_outside), "",
                                         "The working RI " + working + " is outside the design's range, " +
                                             terms::ri_range_words(range, model.locale) + "."));
    }
  }
}

std::optional<Node> InspectorSection::blank_faces_node(const domain::Design& design) const {
  const std::set<std::string>& faces = model.faces_on_stone(design.id);
  if (faces.empty()) return std::nullopt;
  const auto blank = [](const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; };
  // Only a design with both kinds of tier can have blank faces left to name.
  if (std::all_of(design.tiers.begin(), design.tiers.end(), blank) ||
      std::none_of(design.tiers.begin(), design.tiers.end(), blank)) {
    return std::nullopt;
  }

  std::set<base::TierId> on_stone;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
  for (const domain::FacetInstance& facet : expansion->facets) {
    if (faces.contains(facet.semantic_id.to_string())) on_stone.insert(facet.semantic_id.tier_id);
  }
  std::string labels;
  for (const domain::Tier& tier : design.tiers) {
    if (!blank(tier) || !on_stone.contains(tier.id)) continue;
    labels += (labels.empty() ? "" : ", ") + domain::tier_label(tier);
  }
  if (labels.empty()) return std::nullopt;
  Node row = detail::status_node(std::string(ids::inspector_design_blank), "Blank faces still on the stone", std::move(labels));
  row.description =
      "Faces of the virtual blank still on the stone. They are temporary and not facets of the design; cut them "
      "away with its tiers.";
  return row;
}

Node InspectorSection::lineage_node(const domain::Design& design, const plan::CutPlan& plan) const {
  const char decimal = model.locale == NumericLocale::de_de ? ',' : '.';
  const std::string& format = design.provenance.format;
  std::string value = "not recorded";
  std::string description;
  if (const std::optional<domain::Lineage>& lineage = design.lineage) {
    std::string source = application::source_title(design);
    if (source.empty()) source = lineage->source_design_key;
    const std::vector<application::LineageChange> changes = model.application.lineage_changes(design.id);
    if (changes.empty()) {
      if (lineage->relation == domain::LineageRelation::original) {
        value = "Created in Korvand, not based on another design";
      } else {
        value = "changed from " + source +
                (lineage->relation == domain::LineageRelation::reangled ? "; same facets and indexes"
                                                                        : ", with facets added, removed, or moved");
      }
    } else {
      const application::LineageWords words = application::shown_lineage_words(decimal, plan);
      application::LineageWords detailed = words;
      detailed.list_names = true;
      std::string shown;
      std::string full;
      for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i < 3) shown += (i == 0 ? "" : "; ") + application::lineage_phrase(changes[i], words);
        full += (i == 0 ? "" : "; ") + application::lineage_phrase(changes[i], detailed);
      }
      if (changes.size() > 3) shown += "; and " + base::decimal(changes.size() - 3) + " more";
      const bool copy = application::is_copy(design);
      const bool only_copied = std::all_of(changes.begin(), changes.end(), [](const application::LineageChange& c) {
        return c.stage && c.stage->kind == domain::LineageStage::Kind::forked;
      });
      if (copy && !source.empty() && only_copied) {
        value = plan::provenance_opening(false, true, source, true);
        for (const application::LineageChange& change : changes) {
          const std::string phrase = application::lineage_phrase(change, words);
          if (phrase != "copied") value += "; " + phrase;
        }
        description = value + ".";
      } else {
        const std::string opening =
            plan::provenance_opening(lineage->relation == domain::LineageRelation::original, copy, source, false);
        value = opening + shown;
        description = opening + full + ".";
      }
    }
  } else if (!format.empty() && format != "Korvand native" && format != "Orvel native") {
    const std::string from = format.starts_with("GemCad")                                        ? "an ASC file"
                             : format.starts_with("Gem Cut Studio") || format.starts_with("GCS") ? "a Gem Cut Studio file"
                                                                                                 : format;
    value = "opened from " + from + ", unchanged";
  }
  const std::string& file = design.provenance.original_filename;
  if (!file.empty() && format != "Korvand native" && format != "Orvel native") {
    value += value.ends_with(')') ? "; file " + file : " (file " + file + ")";
  }
  if (const std::optional<terms::Code> mirror = terms::code_of("mirror_field_not_gemcad")) {
    for (const base::Diagnostic& loss : design.provenance.losses) {
      if (loss.code == "mirror_field_not_gemcad") value += "; " + terms::text(*mirror, loss);
    }
  }
  if (const std::optional<terms::Code> shared = terms::code_of("gcs_duplicate_tier_name")) {
    value += shared_name_notes(design, plan, *shared);
  }
  Node row = detail::status_node(std::string(ids::inspector_design_lineage), "Design lineage", std::move(value));
  row.description = std::move(description);
  return row;
}

void InspectorSection::size_rows(const plan::CutPlan& plan, std::vector<Node>& rows) const {
  const char decimal = model.locale == NumericLocale::de_de ? ',' : '.';
  const std::map<std::string, std::string> values = detail::size_field_values(plan, model.locale);
  const std::vector<plan::KeyedLine> lines = plan::size_lines(plan, decimal, plan::Medium::screen);
  const auto line_text = [&](std::string_view key) {
    for (const plan::KeyedLine& line : lines) {
      if (line.key == key) return line.text;
    }
    return std::string();
  };
  const CommandAvailability sizes = model.command_availability("design.setDimensions", "");
  const bool planned = plan.planned_size.has_value();

  if (planned) {
    rows.push_back(detail::status_node(std::string(ids::inspector_design_size_claim), "Size and weight", line_text("size.claim")));
  } else if (sizes.available) {
    rows.push_back(detail::status_node(std::string(ids::inspector_design_size_none), "Size and weight",
                                       "No planning size. Type one size in mm, or a weight in ct, to plan with; the "
                                       "design itself does not change."));
  } else {
    std::string reason = sizes.reason;
    if (!reason.empty()) reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    Node row = detail::status_node(std::string(ids::inspector_design_size_none), "Size and weight", "No planning size: " + reason);
    row.code = sizes.code;
    rows.push_back(std::move(row));
  }

  for (const detail::SizeFieldSpec& spec : detail::size_field_specs()) {
    std::string description(spec.help);
    if (spec.key == "width") {
      description = "W, " + plan::width_words(plan.header.gear, decimal) + ", " + description;
      if (planned) {
        description += quantities::exactly(
            quantities::show(quantities::Quantity::width, plan.planned_size->size.width_mm, model.locale));
      }
    }
    const auto value = values.find(std::string(spec.key));
    Node field = model.value_field("design.setDimensions", ids::inspector_design_size_field(spec.key),
                             std::string(spec.label), value != values.end() ? value->second : std::string(),
                             std::move(description));
    if (!sizes.available) {
      std::erase(field.states, State::enabled);
      field.states.insert(field.states.begin(), State::disabled);
      field.description = terms::with_reason(std::move(field.description), sizes.reason);
      field.code = sizes.code;
    }
    rows.push_back(std::move(field));
  }

  if (planned) {
    rows.push_back(detail::status_node(std::string(ids::inspector_design_size_weight_line), "", line_text("size.weight")));
  }
}

}  // namespace orvel::shell
