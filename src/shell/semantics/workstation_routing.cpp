// What a command id means once the gate let it through: one request to the
// application, an application member, the model's own state, or the owner
// of its prefix (the close question, the viewport, the sessions, the
// new-design dialog).

#include <algorithm>
#include <cctype>
#include <charconv>

#include "optics/materials.hpp"
#include "shell/semantics/detail/command_words.hpp"
#include "shell/semantics/detail/number_text.hpp"
#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/transform_words.hpp"
#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

namespace {

using detail::shell_error;

// Gives a refusal as a list holding one diagnostic. Returned from the command groups below it
// becomes a filled optional, so it reads as "handled and refused" and not as "not my command".
base::Expected<void> fail(base::Code code, std::string subject = {}) {
  return std::unexpected(std::vector<base::Diagnostic>{shell_error(code, std::move(subject))});
}

// The limits a project file is read and checked under.
archive::Limits archive_limits() { return archive::Limits{128, 16'777'216, 67'108'864, 100.0, 64}; }

// Folds only the ASCII letters A to Z. Other bytes, such as those of a multi-byte character, pass
// through unchanged whatever the locale.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Where a selection was made, from the prefixes of its argument; the last
// prefix stripped decides.
struct SelectionArgument {
  // A view into the caller's argument, so the argument must outlive this struct.
  std::string_view rest;
  application::SelectionSource source = application::SelectionSource::tree;
};

// Goes through the table once, in table order, so each prefix is stripped at most once and nesting
// counts only in that order. In the general table "tree:table:x" leaves "x" with source table,
// while "table:tree:x" leaves "tree:x", because "tree:" was already tested when "table:" came off.
SelectionArgument selection_argument(std::string_view argument, bool design) {
  struct Prefix {
    std::string_view text;
    application::SelectionSource source;
  };
  static constexpr Prefix general[] = {{"tree:", application::SelectionSource::tree},
                                       {"table:", application::SelectionSource::table},
                                       {"viewport:", application::SelectionSource::viewport},
                                       {"accessibility:", application::SelectionSource::accessibility}};
  // Here the order is reversed: "accessibility:tree:x" loses both prefixes and counts as a tree
  // selection, since the tree entry is tested last.
  static constexpr Prefix designs[] = {{"accessibility:", application::SelectionSource::accessibility},
                                       {"tree:", application::SelectionSource::tree}};
  SelectionArgument out{argument};
  for (const Prefix& prefix : design ? std::span<const Prefix>(designs) : std::span<const Prefix>(general)) {
    // The size must be strictly greater, so an argument that is nothing but a prefix, such as
    // "tree:", stays whole and is left for the id lookup to refuse.
    if (out.rest.size() > prefix.text.size() && out.rest.starts_with(prefix.text)) {
      out.rest.remove_prefix(prefix.text.size());
      out.source = prefix.source;
    }
  }
  return out;
}

// The result points into the given project, so it must not be kept across a command that changes
// the project. Null means no design holds the tier.
const domain::Design* design_of_tier(const project::Project& project, const base::TierId& tier) {
  for (const domain::Design& design : project.designs) {
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == tier) return &design;
    }
  }
  return nullptr;
}

// The names of a design's blank-face tiers with a facet on its stone.
std::set<std::string> uncovered_blank_faces_of(const domain::Design& design, const std::set<std::string>& faces) {
  std::set<std::string> names;
  // Holding the shared pointer keeps the expansion alive while the reference below is in use.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  for (const domain::FacetInstance& facet : expansion.facets) {
    // The faces are facet ids in text form, so the facet's id is turned into text before the
    // lookup.
    if (!faces.contains(facet.semantic_id.to_string())) continue;
    for (const domain::Tier& tier : design.tiers) {
      // Several facets of one blank-face tier collapse into one name, because the result is a set.
      if (tier.id == facet.semantic_id.tier_id && tier.kind == domain::TierKind::preform) names.insert(tier.name);
    }
  }
  return names;
}

}  // namespace

namespace detail {

// Matches the display name or the key, ignoring ASCII case, and the first matching row wins. An
// empty name gives null before any row is compared.
const optics::MaterialConstants* catalog_material(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string wanted = lowered(name);
  for (const optics::MaterialConstants& row : optics::materials()) {
    if (lowered(row.display_name) == wanted || lowered(row.key) == wanted) return &row;
  }
  return nullptr;
}

}  // namespace detail

// Sends the material through the same command a user would and keeps a record of it only on
// success. The token is read after the dispatch, so it stands for the history with the material
// change already in it.
base::Expected<void> WorkstationModel::start_with_material(std::string_view material) {
  base::Expected<void> result = dispatch("viewport.material", std::string(material));
  if (result) {
    material_start = terms::startup_material_change(material);
    material_start_token = application.history_token();
  }
  return result;
}

// Tries the owners in a fixed order and stops at the first that takes the command. The argument is
// moved only on paths that return at once; the groups of step 4 get it by reference, because the
// next group may still need it.
base::Expected<void> WorkstationModel::dispatch_command(std::string_view command, std::string argument) {
  // 1-3: the owners of whole families.
  if (command.starts_with("window.")) return window_command(command);
  // Three of these names also start with "viewport.", so this test has to come before the general
  // prefix test below, or viewport_command would receive them.
  if (command == "design.setRiRange" || command == "design.setWorkingRi" || command == "design.setDesignedRi" ||
      command == "viewport.material" || command == "viewport.dispersion" || command == "viewport.refractive_index") {
    return detail::ri_command(application, locale, command, std::move(argument));
  }
  if (command.starts_with("viewport.")) return viewport_command(command, std::move(argument));
  if (command.starts_with("liveFacet.")) return dispatch_live(command, std::move(argument));
  if (command.starts_with("transform.")) return dispatch_transform(command, std::move(argument));
  if (command.starts_with("dialog.newDesign.")) return new_design_dialog_command(command, std::move(argument));

  // 4: the model's own groups, then the output, machine and bench commands.
  if (std::optional<base::Expected<void>> done = project_command(command, argument)) return std::move(*done);
  // A filled optional means the group owned the command, even when it holds an error, so a refusal
  // ends the search. Only nullopt passes the command on.
  if (std::optional<base::Expected<void>> done = design_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = selection_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = tier_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = view_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = output_command(command, argument)) return std::move(*done);

  // 5: a registered command without an argument goes to the application.
  const application::CommandDescriptor* descriptor = application.registry().find(command);
  // Any argument text is dropped here, as the request carries an empty payload. A registered
  // command that does take an argument is not forwarded: if no group above handled it, it ends as
  // unknown.
  if (descriptor != nullptr && descriptor->argument == application::CommandArgument::none) {
    return application.dispatch({std::string(command), std::monostate{}});
  }
  return fail("unknown_shell_command", std::string(command));
}

// Handles the commands that replace, save or recover the Work, and the design import. Replacements
// are built beside the current application and moved in only when complete.
std::optional<base::Expected<void>> WorkstationModel::project_command(std::string_view command,
                                                                      const std::string& argument) {
  if (command == "project.new") {
    // stone_seen compares this counter along with the revision. Without the step, a new Work that
    // reached the same revision number as the old one could be shown the old one's stones.
    work_generation += 1;
    // Recovery tells projects apart by their identifier: every new one gets
    // a fresh one, and the time it was made.
    project::Project project = project::new_project(
        application.id_generator()->generate<base::ProjectIdTag>(), "Untitled", base::utc_timestamp());
    // The new application takes over the design source, machine store and id generator from the
    // current one, so it must be built before the assignment below overwrites that one.
    application::Application fresh(std::move(project), instrumentation, application.design_source(), {},
                                   application.machine_store(), application.id_generator());
    application = std::move(fresh);
    // The empty path means that a later save without an argument is refused until a path has been
    // given.
    replace_work_done({});
    return base::Expected<void>{};
  }
  if (command == "project.open" || command == "project.save" || command == "recovery.accept") {
    // Without an argument all three commands fall back to the current project path, so a bare
    // project.open reads the current file again.
    const std::filesystem::path path = argument.empty() ? project_path : std::filesystem::path(argument);
    if (path.empty()) return fail("project_path_required");
    if (command == "project.save") {
      project::SaveOptions options;
      options.limits = archive_limits();
      options.keep_last_good = true;
      base::Expected<void> saved = application.save(path, options);
      // Path and token move only after a successful save. A failed save under another name leaves
      // the old path and the old saved mark in place.
      if (saved) {
        project_path = path;
        saved_token = application.history_token();
      }
      return saved;
    }
    if (command == "project.open") {
      base::Expected<application::Application> opened =
          application::Application::open(path, archive_limits(), instrumentation, application.design_source(),
                                         application.machine_store(), application.id_generator());
      // Nothing has been touched yet, so a file that fails to open leaves the current Work as it
      // was.
      if (!opened) return std::unexpected(std::move(opened.error()));
      work_generation += 1;
      application = std::move(*opened);
      detail::append_application_diagnostics(application, shell_diagnostics);
      replace_work_done(path);
      return base::Expected<void>{};
    }
    // Recovery acts on the existing application instead of swapping in another, yet the generation
    // still goes up on success so that cached stones are taken afresh.
    base::Expected<void> accepted = application.accept_recovery({path});
    if (accepted) {
      work_generation += 1;
      detail::append_application_diagnostics(application, shell_diagnostics);
      project_path = path;
      saved_token = application.history_token();
      rebuild_focus_graph();
    }
    return accepted;
  }
  if (command == "project.importDesign") {
    // Read before the import, since afterwards there may be a design either way. The notice is
    // given only when the import joined designs already there.
    const bool had_design = !application.project().designs.empty();
    // Cleared before the attempt, so an earlier notice does not linger even when the import fails.
    command_notice.clear();
    const std::filesystem::path path(argument);
    // For "stones/oval.txt" the stem is "oval", and it is passed for both text fields of the
    // request.
    const std::string stem = path.stem().string();
    base::Expected<void> imported =
        application.dispatch({std::string(command), application::ImportDesignFile{path, stem, stem, "user-provided"}});
    if (imported) {
      if (had_design && application.current_design() != nullptr) {
        command_notice = terms::imported_notice(domain::design_title(*application.current_design()));
      }
      rebuild_focus_graph();
    }
    return imported;
  }
  return std::nullopt;
}

// A new, opened or recovered Work replaces the old one in place: everything
// that pointed into it goes.
void WorkstationModel::replace_work_done(std::filesystem::path path) {
  install_ports();
  project_path = std::move(path);
  // The history as it stands now counts as saved, just as it does after a successful save.
  saved_token = application.history_token();
  // Until a new angle field exists, tier.setAngle is refused.
  angle_control.reset();
  rebuild_focus_graph();
}

// Handles the commands on whole designs and the two naming and sizing dialogs. The design pointer
// is taken once at the top and may be null; it must not be used after a dispatch that changes the
// project.
std::optional<base::Expected<void>> WorkstationModel::design_command(std::string_view command,
                                                                     const std::string& argument) {
  const domain::Design* design = application.current_design();
  if (command == "design.new") {
    // design.new has three paths: an argument without a dialog creates at once, an open dialog is
    // confirmed, and otherwise the dialog is opened.
    if (!argument.empty() && !new_design_dialog) return new_design(argument);
    if (new_design_dialog) {
      // Copied before close_modal, because a refused design puts the dialog back from this copy.
      const NewDesignDialog typed = *new_design_dialog;
      // The order is length, width, height, gear: typed sizes 5, 4 and 3 with gear 96 become
      // "5;4;3;96". An argument takes precedence over what was typed.
      const std::string sizes_and_gear =
          !argument.empty() ? argument : typed.sizes[0] + ";" + typed.sizes[1] + ";" + typed.sizes[2] + ";" + typed.gear;
      close_modal();
      base::Expected<void> made = new_design(sizes_and_gear);
      // A refusal reopens the dialog with the typed text intact and focus on the create button.
      if (!made) {
        new_design_dialog = typed;
        focus_graph.push_modal(new_design_focus(), "modal.new-design.create");
      }
      return made;
    }
    const std::string size = quantities::text(quantities::Quantity::depth, 2.0, locale);
    new_design_dialog = NewDesignDialog{{size, size, size}, "96"};
    focus_graph.push_modal(new_design_focus(), "modal.new-design.length");
    return base::Expected<void>{};
  }
  if (command == "dialog.setCopyName") {
    if (!copy_name_open) return fail("unknown_shell_command", std::string(command));
    // The raw text is stored before the check, so a refused name stays as typed. An accepted one
    // is then replaced by its checked form.
    copy_name = argument;
    base::Expected<std::string> checked = application::copy_name(application.project(), argument, std::nullopt);
    if (!checked) return std::unexpected(std::move(checked.error()));
    copy_name = std::move(*checked);
    return base::Expected<void>{};
  }
  if (command == "dialog.dismiss") {
    close_modal();
    return base::Expected<void>{};
  }
  // This one test covers every branch below that dereferences the design. design.setDimensions is
  // left out because it does not use the pointer here.
  const bool needs_design = command == "design.fork" || command == "design.rename" || command == "design.remove" ||
                            command == "design.flipModel" || command == "tools.sizeAndWeight";
  if (needs_design && design == nullptr) return fail("live_facet_needs_design");
  if (command == "design.fork") {
    // The first call without an argument only opens the dialog with a proposed name. A second call
    // while it is open falls through and makes the copy under copy_name.
    if (argument.empty() && !copy_name_open) {
      copy_name_open = true;
      copy_name = default_copy_name(application.project(), *design, std::nullopt);
      focus_graph.push_modal({"modal.copy-name.name", "modal.copy-name.make", "modal.copy-name.cancel"},
                             "modal.copy-name.name");
      return base::Expected<void>{};
    }
    application::ForkDesign fork{design->id, argument.empty() ? copy_name : argument, std::nullopt};
    base::Expected<void> forked = application.dispatch({std::string(command), std::move(fork)});
    // The dialog closes only on success, so a refused name can be corrected in place.
    if (forked) {
      if (copy_name_open) close_modal();
      rebuild_focus_graph();
    }
    return forked;
  }
  if (command == "design.rename") {
    return application.dispatch({std::string(command), application::RenameDesign{design->id, argument}});
  }
  if (command == "design.remove") {
    // The title is copied out first, because the design pointer cannot be relied on once the
    // removal has gone through.
    const std::string title = domain::design_title(*design);
    base::Expected<void> removed = application.dispatch({std::string(command), application::RemoveDesign{design->id}});
    if (removed) {
      command_notice = terms::deleted_notice(title, key_for("edit.undo", ""));
      rebuild_focus_graph();
    }
    return removed;
  }
  if (command == "design.flipModel") {
    return application.dispatch(
        {std::string(command), application::TransformDesign{design->id, authoring::Flip{}, {}}});
  }
  if (command == "design.setDimensions") {
    base::Expected<void> sized = detail::size_command(application, locale, acting_node, argument);
    // Runs whether or not the size was accepted, so the field the user acted on is revealed after
    // a refusal too.
    if (acting_node.starts_with("inspector.design.size.")) reveal_focused(acting_node);
    return sized;
  }
  if (command == "tools.sizeAndWeight") {
    rebuild_focus_graph();
    focus_graph.activate(FocusDomain::panels, "inspector.design.size.width");
    reveal_focused("inspector.design.size.width");
    return base::Expected<void>{};
  }
  return std::nullopt;
}

// Gives the dialog's focus order. It is used both when the dialog first opens and when it returns
// after a refusal, so both times the same ids are on offer.
std::vector<std::string> WorkstationModel::new_design_focus() {
  return {"modal.new-design.length", "modal.new-design.width", "modal.new-design.height",
          "modal.new-design.gear",   "modal.new-design.create", "modal.new-design.cancel"};
}

// Resolves the argument to a design, tier or facet and selects it. While a transform session is
// open, only its own design and what belongs to that design can be selected.
std::optional<base::Expected<void>> WorkstationModel::selection_command(std::string_view command,
                                                                        const std::string& argument) {
  const TransformSession* transform = transform_session();
  // Without a session nothing counts as outside.
  const auto outside_session = [&](const base::DesignId& design) {
    return transform != nullptr && transform->design_id() != design;
  };
  if (command == "selection.design") {
    const SelectionArgument chosen = selection_argument(argument, true);
    const auto id = base::DesignId::parse(chosen.rest);
    // The id is tested first, so it is dereferenced only when parsing worked. A well-formed id
    // that no design has is refused in the same way as unreadable text.
    const bool known = id && std::any_of(application.project().designs.begin(), application.project().designs.end(),
                                         [&](const domain::Design& design) { return design.id == *id; });
    if (!known) return fail("invalid_semantic_design", argument);
    if (outside_session(*id)) return fail("transform_open");
    const domain::Design* current = application.current_design();
    // A live facet ties the selection to the current design: choosing that design again is
    // allowed, choosing another is not.
    if (live_facet() != nullptr && (current == nullptr || current->id != *id)) return fail("live_facet_blocked");
    select_design(*id, chosen.source);
    return base::Expected<void>{};
  }
  if (command == "selection.tier") {
    const SelectionArgument chosen = selection_argument(argument, false);
    const auto id = base::TierId::parse(chosen.rest);
    if (!id) return fail("invalid_semantic_tier", argument);
    // Only a session needs the tier's owner. A tier found in no design is then refused like one
    // from another design; without a session, just the form of the id is checked here.
    if (transform != nullptr) {
      const domain::Design* holder = design_of_tier(application.project(), *id);
      if (holder == nullptr || holder->id != transform->design_id()) return fail("transform_open");
    }
    select_tier(*id, chosen.source);
    return base::Expected<void>{};
  }
  if (command == "selection.facet") {
    const SelectionArgument chosen = selection_argument(argument, false);
    for (const domain::Design& design : application.project().designs) {
      const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
      for (const domain::FacetInstance& facet : expansion->facets) {
        // Ids are compared as text, so the argument must match the facet's written form exactly.
        // The search ends at the first match, even if the session then refuses it.
        if (facet.semantic_id.to_string() != chosen.rest) continue;
        if (outside_session(design.id)) return fail("transform_open");
        select_facet(facet.semantic_id, chosen.source);
        return base::Expected<void>{};
      }
    }
    return fail("semantic_facet_not_found", argument);
  }
  return std::nullopt;
}

// Handles commands on the selected tier, and undo and redo. The selected tier may be null, and
// each branch that needs it checks first.
std::optional<base::Expected<void>> WorkstationModel::tier_command(std::string_view command,
                                                                   const std::string& argument) {
  const domain::Tier* tier = selected_tier();
  if (command == "tier.setAngle") {
    if (!angle_control) return fail("no_active_numeric_field");
    // The text goes into the field before the tier is checked, so it remains there when the
    // command is refused for want of a suitable tier.
    if (!argument.empty()) angle_control->replace(argument);
    if (tier == nullptr) return fail("tier_selection_required");
    if (tier->kind == domain::TierKind::preform) return fail("tier_blank_face");
    // Copied because the commit changes the project, after which the tier pointer may no longer be
    // valid.
    const base::TierId id = tier->id;
    // Only a design with a blank face can uncover one: the others' stones
    // are not reconstructed for it.
    const auto uncovered = [&] {
      // The holder is looked up on every call for the same reason: the lambda runs once before the
      // commit and once after it.
      const domain::Design* holder = design_of_tier(application.project(), id);
      if (holder == nullptr || std::none_of(holder->tiers.begin(), holder->tiers.end(), [](const domain::Tier& each) {
            return each.kind == domain::TierKind::preform;
          })) {
        return std::set<std::string>{};
      }
      return uncovered_blank_faces_of(*holder, faces_on_stone(holder->id));
    };
    // Must be taken before the commit. If "A" showed before and "A" and "B" show afterwards, only
    // "B" is reported as uncovered.
    const std::set<std::string> before = uncovered();
    base::Expected<double> committed = angle_control->commit(application, id);
    if (!committed) return std::unexpected(std::move(committed.error()));
    for (const std::string& name : uncovered()) {
      if (before.contains(name)) continue;
      uncovered_blank_faces.push_back(name);
      consequence_tier = id;
    }
    for (const application::AuthoringReport::MeetsLost& lost : application.last_authoring_report().meets_lost) {
      // The report can name several tiers; only the meets lost by the tier just edited are kept.
      if (lost.tier != id) continue;
      consequence_tier = id;
      lost_meets = lost.meets;
    }
    return base::Expected<void>{};
  }
  if (command == "tier.setOffset") {
    if (tier == nullptr || argument.empty()) return fail("tier_offset_required");
    double offset = 0.0;
    // Text that does not parse is refused, so it never slips through as the initial offset 0.
    if (!detail::parse_ascii_double(argument, offset)) return fail("invalid_tier_offset");
    return application.set_tier_offset(tier->id, offset, std::nullopt, true);
  }
  if (command == "tier.followAgain" || command == "tier.remove" || command == "tier.move") {
    if (tier == nullptr) return fail("tier_selection_required");
    if (command == "tier.followAgain") {
      // The report is dropped on success, because a command answers only with success or
      // diagnostics.
      base::Expected<application::AuthoringReport> followed = application.follow_again({tier->id});
      if (!followed) return std::unexpected(std::move(followed.error()));
      return base::Expected<void>{};
    }
    if (command == "tier.remove") return application.dispatch({std::string(command), application::RemoveTier{tier->id}});
    return application.dispatch({std::string(command), move_request(tier->id, argument)});
  }
  if (command == "edit.undo" || command == "edit.redo") {
    base::Expected<void> done = command == "edit.undo" ? application.undo() : application.redo();
    // Undo and redo can change which designs and tiers exist, so the selection is brought into
    // line, but only when the step was really taken.
    if (done) follow_selection();
    return done;
  }
  return std::nullopt;
}

std::optional<base::Expected<void>> WorkstationModel::view_command(std::string_view command,
                                                                   const std::string& argument) {
  if (command == "view.presentation") {
    // No argument toggles, "on" switches on, and any other text switches off.
    const bool on = argument.empty() ? !presentation : argument == "on";
    // Leaving early also protects the remembered panel: a second "on" would otherwise overwrite it
    // with the viewport, which took the focus the first time.
    if (on == presentation) return base::Expected<void>{};
    if (on) {
      // Read before the focus moves to the viewport below.
      panel_to_restore = std::string(focus_graph.focused());
      presentation = true;
      focus_graph.activate(FocusDomain::panels, "viewport");
    } else {
      // Cleared before the rebuild, so the focus graph is made with the presentation already off.
      presentation = false;
      rebuild_focus_graph();
      // The remembered panel may be gone by now, in which case activation fails and the viewport
      // takes the focus.
      if (panel_to_restore.empty() || !focus_graph.activate(FocusDomain::panels, panel_to_restore)) {
        focus_graph.activate(FocusDomain::panels, "viewport");
      }
      panel_to_restore.clear();
    }
    return base::Expected<void>{};
  }
  if (command == "view.caption") {
    presentation_caption_hidden = !presentation_caption_hidden;
    return base::Expected<void>{};
  }
  if (command == "view.explainTerms") {
    WorkstationLayout layout = workstation_layout;
    layout.explain_terms = argument.empty() ? !layout.explain_terms : argument == "on";
    set_layout(std::move(layout));
    return base::Expected<void>{};
  }
  if (command == "view.planLayout" || command == "view.rearrangedLayout") {
    WorkstationLayout layout = command == "view.planLayout" ? plan_layout() : rearranged_layout();
    // Switching to a preset arrangement replaces the whole layout, so the user's choice on
    // explained terms is carried over.
    layout.explain_terms = workstation_layout.explain_terms;
    set_layout(std::move(layout));
    return base::Expected<void>{};
  }
  if (command == "view.goToHeader") {
    if (application.current_design() == nullptr) return fail("live_facet_needs_design");
    // The header's ids are read from a freshly built tree, going from the windows to their
    // sections to the direct children of the inspector, so the scroll names only nodes that are
    // there now.
    const Node root = build_tree();
    std::vector<std::string> ids;
    for (const Node& window : root.children) {
      for (const Node& section : window.children) {
        if (section.id != "inspector") continue;
        for (const Node& child : section.children) {
          if (child.id.starts_with("inspector.design.header.")) ids.push_back(child.id);
        }
      }
    }
    // With no header nodes in the tree there is nothing to scroll to, and the command still
    // succeeds.
    if (!ids.empty()) request_scroll("inspector.design.header", std::move(ids), Placement::top);
    return base::Expected<void>{};
  }
  // Both commands just move the focus to the diagnostics panel; neither keeps a shown or hidden
  // state here.
  if (command == "panel.toggleDiagnostics" || command == "diagnostics.showRendererEvidence") {
    focus_graph.activate(FocusDomain::panels, "diagnostics");
    return base::Expected<void>{};
  }
  if (command == "diagnostics.details") {
    // Follows the same rule as the presentation: empty toggles, "on" opens, other text closes.
    diagnostics_details = argument.empty() ? !diagnostics_details : argument == "on";
    return base::Expected<void>{};
  }
  return std::nullopt;
}

}  // namespace orvel::shell
