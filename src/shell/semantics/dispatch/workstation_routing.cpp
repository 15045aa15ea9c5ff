// What a command id means once the gate let it through: one request to the
// application, an application member, the model's own state, or the owner
// of its prefix (the close question, the viewport, the sessions, the
// new-design dialog).

#include <algorithm>
#include <cctype>
#include <charconv>

#include "optics/materials.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/commands/material_commands.hpp"
#include "shell/semantics/dispatch/command_routes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

using detail::shell_error;

// Packs one code and its subject into the single-entry diagnostic list that refusals here carry.
// The routes return an optional result, and a value from here fills it, so a refusal also tells
// dispatch_command that the command was claimed.
base::Expected<void> fail(base::Code code, std::string subject = {}) {
  return std::unexpected(std::vector<base::Diagnostic>{shell_error(code, std::move(subject))});
}

// The refusal of an angle typed or stepped on a tier whose points solve
// its angle; none for any other tier.
std::optional<base::Diagnostic> angle_locked(const domain::Tier* tier) {
  // A missing tier is not refused here; tier_command reports it further on with its own code.
  if (tier == nullptr) return std::nullopt;
  const std::optional<domain::Construction>& construction = tier->generator.construction;
  if (!construction || !domain::solves_angle(construction->kind)) return std::nullopt;
  base::Diagnostic locked = shell_error("live_facet_angle_locked", "");
  // Only a construction of exactly two points adds this parameter; with any other count the
  // refusal goes out without it.
  if (construction->points.size() == 2) locked.parameters.push_back({"point", "2"});
  return locked;
}

// The limits a project file is read and checked under.
archive::Limits archive_limits() { return archive::Limits{128, 16'777'216, 67'108'864, 100.0, 64}; }

// Folds only the ASCII letters A to Z, byte by byte, so the result does not depend on the locale
// and the bytes of other UTF-8 characters pass unchanged. "Quartz 2" becomes "quartz 2".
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
  // A view into the argument given to selection_argument, so that string must outlive this value.
  std::string_view rest;
  application::SelectionSource source = application::SelectionSource::tree;
};

// Goes through one table once, in its order, so several prefixes come off only when they stand in
// that order. With the general table "tree:table:x" gives "x" from the table, while "table:tree:x"
// loses just "table:" and leaves "tree:x", which then has to pass as an id. The design table has
// accessibility first, so "accessibility:tree:x" gives "x" from the tree.
SelectionArgument selection_argument(std::string_view argument, bool design) {
  struct Prefix {
    std::string_view text;
    application::SelectionSource source;
  };
  static constexpr Prefix general[] = {{"tree:", application::SelectionSource::tree},
                                       {"table:", application::SelectionSource::table},
                                       {"viewport:", application::SelectionSource::viewport},
                                       {"accessibility:", application::SelectionSource::accessibility}};
  static constexpr Prefix designs[] = {{"accessibility:", application::SelectionSource::accessibility},
                                       {"tree:", application::SelectionSource::tree}};
  SelectionArgument out{argument};
  for (const Prefix& prefix : design ? std::span<const Prefix>(designs) : std::span<const Prefix>(general)) {
    // The argument must be longer than the prefix: a bare "tree:" is left whole, so stripping
    // never produces an empty id.
    if (out.rest.size() > prefix.text.size() && out.rest.starts_with(prefix.text)) {
      out.rest.remove_prefix(prefix.text.size());
      out.source = prefix.source;
    }
  }
  return out;
}

// The pointer leads into the given project and holds only until its designs change; it is null
// when no design has the tier.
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
  // Being a set, this names a tier once however many of its facets are on the stone, and it lets
  // tier_command compare the state before a commit with the state after it.
  std::set<std::string> names;
  // The shared pointer is held in a local so that the expansion outlives the loop that reads it by
  // reference.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  for (const domain::FacetInstance& facet : expansion.facets) {
    if (!faces.contains(facet.semantic_id.to_string())) continue;
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == facet.semantic_id.tier_id && tier.kind == domain::TierKind::preform) names.insert(tier.name);
    }
  }
  return names;
}

}  // namespace

namespace detail {

// Compares without regard to ASCII case against both the display name and the key, and the first
// matching row in catalog order wins. An empty name is turned away before the search, so it cannot
// match a row with an empty field.
const optics::MaterialConstants* catalog_material(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string wanted = lowered(name);
  for (const optics::MaterialConstants& row : optics::materials()) {
    if (lowered(row.display_name) == wanted || lowered(row.key) == wanted) return &row;
  }
  return nullptr;
}

}  // namespace detail

// Goes through the same command as a material change made later, then notes the change together
// with the history token that stands after it. A refused material leaves both notices as they
// were.
base::Expected<void> WorkstationModel::start_with_material(std::string_view material) {
  base::Expected<void> result = dispatch("viewport.material", std::string(material));
  if (result) {
    notices.material_start = terms::startup_material_change(material);
    notices.material_start_token = application.history_token();
  }
  return result;
}

base::Expected<void> WorkstationModel::dispatch_command(std::string_view command, std::string argument) {
  // The owners of whole families.
  if (command.starts_with("window.")) return window_command(command);
  // These ids are tested before the general "viewport." prefix below; in the other order the three
  // viewport ones would reach viewport_command instead of ri_command.
  if (command == "design.setRiRange" || command == "design.setWorkingRi" || command == "design.setDesignedRi" ||
      command == "viewport.material" || command == "viewport.dispersion" || command == "viewport.refractive_index") {
    return detail::ri_command(application, locale, command, std::move(argument));
  }
  // The argument is moved only in branches that return at once, so the routes further down still
  // receive it whole.
  if (command.starts_with("viewport.")) return viewport_command(command, std::move(argument));
  if (command.starts_with("liveFacet.")) return dispatch_live(command, std::move(argument));
  if (command.starts_with("transform.")) return dispatch_transform(command, std::move(argument));
  if (command.starts_with("dialog.newDesign.")) return CommandRoutes{*this}.new_design_dialog_command(command, std::move(argument));

  // The model's own groups, then the output, machine and bench commands.
  if (std::optional<base::Expected<void>> done = CommandRoutes{*this}.project_command(command, argument)) return std::move(*done);
  // An empty optional means that the route does not know the command, and the next one is asked. A
  // held result ends the search even when it is an error, so a refusal is never retried by a later
  // route.
  if (std::optional<base::Expected<void>> done = CommandRoutes{*this}.design_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = CommandRoutes{*this}.selection_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = CommandRoutes{*this}.tier_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = CommandRoutes{*this}.view_command(command, argument)) return std::move(*done);
  if (std::optional<base::Expected<void>> done = CommandRoutes{*this}.output_command(command, argument)) return std::move(*done);

  // A registered command without an argument goes to the application.
  const application::CommandDescriptor* descriptor = application.registry().find(command);
  // A registered command that does take an argument is not sent on from here: its request needs a
  // typed value that this fallback cannot build from text, so it ends as unknown.
  if (descriptor != nullptr && descriptor->argument == application::CommandArgument::none) {
    return application.dispatch({std::string(command), std::monostate{}});
  }
  return fail("unknown_shell_command", std::string(command));
}

// Covers the commands that replace, save or extend the project. Replacing it raises
// work_generation: at once for a new project, but for opening and recovery only after they
// succeed, so a failed attempt does not count as a change of Work.
std::optional<base::Expected<void>> CommandRoutes::project_command(std::string_view command,
                                                                      const std::string& argument) {
  if (command == "project.new") {
    model.work_generation += 1;
    // Recovery tells projects apart by their identifier: every new one gets
    // a fresh one, and the time it was made.
    project::Project project = project::new_project(
        model.application.id_generator()->generate<base::ProjectIdTag>(), "Untitled", base::utc_timestamp());
    // The new application takes over the instrumentation, design source, machine store and
    // identifier generator of the old one. They are read here, before the assignment below
    // replaces the application they come from.
    application::Application fresh(std::move(project), model.instrumentation, model.application.design_source(), {},
                                   model.application.machine_store(), model.application.id_generator());
    model.application = std::move(fresh);
    // The empty path means the new project has no file yet, so a save without an argument is
    // refused until a path is given.
    replace_work_done({});
    return base::Expected<void>{};
  }
  if (command == "project.open" || command == "project.save" || command == "recovery.accept") {
    // Without an argument the three commands use the path of the current project, so a plain save
    // goes back to the same file.
    const std::filesystem::path path = argument.empty() ? model.project_path : std::filesystem::path(argument);
    if (path.empty()) return fail("project_path_required");
    if (command == "project.save") {
      project::SaveOptions options;
      options.limits = archive_limits();
      options.keep_last_good = true;
      base::Expected<void> saved = model.application.save(path, options);
      // The path is adopted and the history token marked as saved only after the write succeeded.
      // A failed save to another file therefore leaves the project tied to its former path and
      // still counted as unsaved where it was.
      if (saved) {
        model.project_path = path;
        model.saved_token = model.application.history_token();
        model.settle_recovery();
      }
      return saved;
    }
    if (command == "project.open") {
      // Opens into a separate application, so a file that cannot be read or fails its checks
      // leaves the current Work in place with its path and history.
      base::Expected<application::Application> opened =
          application::Application::open(path, archive_limits(), model.instrumentation, model.application.design_source(),
                                         model.application.machine_store(), model.application.id_generator());
      if (!opened) return std::unexpected(std::move(opened.error()));
      model.work_generation += 1;
      model.application = std::move(*opened);
      // Has to follow the assignment above, because the diagnostics are taken from the application
      // that was just opened.
      detail::append_application_diagnostics(model.application, model.shell_diagnostics);
      replace_work_done(path);
      return base::Expected<void>{};
    }
    // Recovery is accepted by the application the model already holds, so no other one is moved
    // in. The path, saved token and focus graph follow only when it succeeds.
    base::Expected<void> accepted = model.application.accept_recovery({path});
    if (accepted) {
      model.work_generation += 1;
      detail::append_application_diagnostics(model.application, model.shell_diagnostics);
      model.project_path = path;
      model.saved_token = model.application.history_token();
      model.settle_recovery();
      model.rebuild_focus_graph();
    }
    return accepted;
  }
  if (command == "project.importDesign") {
    // Read before the import, which adds a design: afterwards the first import could not be told
    // from a later one, and only a later one gets a notice.
    const bool had_design = !model.application.project().designs.empty();
    // Cleared before the attempt, so a failed import does not leave the words of an earlier
    // command standing.
    model.notices.command_notice.clear();
    const std::filesystem::path path(argument);
    // The file name without folder and extension fills both name fields of the request:
    // "cuts/oval.txt" gives "oval".
    const std::string stem = path.stem().string();
    base::Expected<void> imported =
        model.application.dispatch({std::string(command), application::ImportDesignFile{path, stem, stem, "user-provided"}});
    if (imported) {
      if (had_design && model.application.current_design() != nullptr) {
        model.notices.command_notice = terms::imported_notice(domain::design_title(*model.application.current_design()));
      }
      model.rebuild_focus_graph();
    }
    return imported;
  }
  return std::nullopt;
}

// A new, opened or recovered Work replaces the old one in place: everything
// that pointed into it goes.
void CommandRoutes::replace_work_done(std::filesystem::path path) {
  // Runs after the caller has put the new application into the model, since the saved token below
  // is read from it.
  model.install_ports();
  model.settle_recovery();
  model.project_path = std::move(path);
  model.saved_token = model.application.history_token();
  // While there is no angle control, tier.setAngle and tier.stepAngle are refused, so text typed
  // for a tier of the old Work cannot be committed to the new one.
  model.angle_control.reset();
  model.rebuild_focus_graph();
}

// Commands on whole designs, and the dialogs for a new design and for a copy's name. With a
// dialog, the same command id first opens it and then, sent again, carries out what it holds.
std::optional<base::Expected<void>> CommandRoutes::design_command(std::string_view command,
                                                                     const std::string& argument) {
  const domain::Design* design = model.application.current_design();
  if (command == "design.new") {
    if (!argument.empty() && !model.dialogs.new_design_dialog) return new_design(argument);
    if (model.dialogs.new_design_dialog) {
      // A copy, because the dialog is closed before the design is made; a refusal needs the typed
      // texts again to bring it back.
      const NewDesignDialog typed = *model.dialogs.new_design_dialog;
      // An argument wins over the fields. Otherwise the three sizes and the gear are joined by
      // semicolons, so "3", "4", "2" and "96" become "3;4;2;96".
      const std::string sizes_and_gear =
          !argument.empty() ? argument : typed.sizes[0] + ";" + typed.sizes[1] + ";" + typed.sizes[2] + ";" + typed.gear;
      model.close_modal();
      base::Expected<void> made = new_design(sizes_and_gear);
      if (!made) {
        // A refused creation puts the dialog back with its texts unchanged and names the create
        // button for the focus, where the command was given, instead of the length field used at
        // the first opening.
        model.dialogs.new_design_dialog = typed;
        model.focus_graph.push_modal(new_design_focus(), std::string(ids::modal_new_design_create));
      }
      return made;
    }
    // No argument and no open dialog: the dialog starts with 2.0 in all three sizes, written in
    // the model's locale, and a gear of 96.
    const std::string size = quantities::text(quantities::Quantity::depth, 2.0, model.locale);
    model.dialogs.new_design_dialog = NewDesignDialog{{size, size, size}, "96"};
    model.focus_graph.push_modal(new_design_focus(), std::string(ids::modal_new_design_length));
    return base::Expected<void>{};
  }
  if (command == "dialog.setCopyName") {
    if (!model.dialogs.copy_name_open) return fail("unknown_shell_command", std::string(command));
    // The raw text is stored before it is checked, so a refused name stays in the field to be
    // corrected; an accepted one is replaced by the form that the check returns.
    model.dialogs.copy_name = argument;
    base::Expected<std::string> checked = application::copy_name(model.application.project(), argument, std::nullopt);
    if (!checked) return std::unexpected(std::move(checked.error()));
    model.dialogs.copy_name = std::move(*checked);
    return base::Expected<void>{};
  }
  if (command == "dialog.dismiss") {
    model.close_modal();
    return base::Expected<void>{};
  }
  // The branches for these commands dereference the current design without a test of their own, so
  // a new command that does the same must be added to this list. design.setDimensions is absent
  // because its branch does not use the pointer.
  const bool needs_design = command == "design.fork" || command == "design.rename" || command == "design.remove" ||
                            command == "design.flipModel" || command == "tools.sizeAndWeight";
  if (needs_design && design == nullptr) return fail("live_facet_needs_design");
  if (command == "design.fork") {
    // The first call without a name only opens the dialog with a suggested name. A second one
    // finds it open and falls through to fork under the name it holds; a call with an argument
    // forks directly.
    if (argument.empty() && !model.dialogs.copy_name_open) {
      model.dialogs.copy_name_open = true;
      model.dialogs.copy_name = default_copy_name(model.application.project(), *design, std::nullopt);
      model.focus_graph.push_modal({std::string(ids::modal_copy_name_name), std::string(ids::modal_copy_name_make),
                                    std::string(ids::modal_copy_name_cancel)},
                                   std::string(ids::modal_copy_name_name));
      return base::Expected<void>{};
    }
    application::ForkDesign fork{design->id, argument.empty() ? model.dialogs.copy_name : argument, std::nullopt};
    base::Expected<void> forked = model.application.dispatch({std::string(command), std::move(fork)});
    // On a refusal the dialog, if open, stays open with its name, so another can be tried.
    if (forked) {
      if (model.dialogs.copy_name_open) model.close_modal();
      model.rebuild_focus_graph();
    }
    return forked;
  }
  if (command == "design.rename") {
    return model.application.dispatch({std::string(command), application::RenameDesign{design->id, argument}});
  }
  if (command == "design.remove") {
    // The title is taken before the removal, because the design pointer leads into the project
    // that the removal changes.
    const std::string title = domain::design_title(*design);
    base::Expected<void> removed = model.application.dispatch({std::string(command), application::RemoveDesign{design->id}});
    if (removed) {
      model.notices.command_notice = terms::deleted_notice(title, model.key_for("edit.undo", ""));
      model.rebuild_focus_graph();
    }
    return removed;
  }
  if (command == "design.flipModel") {
    return model.application.dispatch(
        {std::string(command), application::TransformDesign{design->id, authoring::Flip{}, {}}});
  }
  if (command == "design.setDimensions") {
    base::Expected<void> sized = detail::size_command(model.application, model.locale, model.acting_node, argument);
    // Runs whether or not the size was accepted, so a refused entry in the size group is brought
    // into view too.
    if (ids::within(model.acting_node, ids::inspector_design_size)) model.reveal_focused(model.acting_node);
    return sized;
  }
  if (command == "tools.sizeAndWeight") {
    // The graph is rebuilt before the width field is activated, so the field is looked up among
    // the nodes of the present state.
    model.rebuild_focus_graph();
    const std::string width = ids::inspector_design_size_field("width");
    model.focus_graph.activate(FocusDomain::panels, width);
    model.reveal_focused(width);
    return base::Expected<void>{};
  }
  return std::nullopt;
}

// Shared by the first opening of the dialog and its return after a refusal, so both offer the same
// stops in the same order.
std::vector<std::string> CommandRoutes::new_design_focus() {
  return {std::string(ids::modal_new_design_length), std::string(ids::modal_new_design_width),
          std::string(ids::modal_new_design_height), std::string(ids::modal_new_design_gear),
          std::string(ids::modal_new_design_create), std::string(ids::modal_new_design_cancel)};
}

// While a transform session is open, only its own design and that design's tiers and facets can be
// selected. Each branch first works out which design the id belongs to and refuses before the
// selection changes.
std::optional<base::Expected<void>> CommandRoutes::selection_command(std::string_view command,
                                                                        const std::string& argument) {
  const TransformSession* transform = model.transform_session();
  const auto outside_session = [&](const base::DesignId& design) {
    return transform != nullptr && transform->design_id() != design;
  };
  if (command == "selection.design") {
    const SelectionArgument chosen = selection_argument(argument, true);
    const auto id = base::DesignId::parse(chosen.rest);
    // The search runs only when the id parsed, which makes the dereference in the lambda valid.
    // Malformed and unknown ids get the same refusal.
    const bool known = id && std::any_of(model.application.project().designs.begin(), model.application.project().designs.end(),
                                         [&](const domain::Design& design) { return design.id == *id; });
    if (!known) return fail("invalid_semantic_design", argument);
    if (outside_session(*id)) return fail("transform_open");
    const domain::Design* current = model.application.current_design();
    // An open live facet belongs to the current design. Selecting that design again is allowed;
    // moving to another, or having no current one, is refused.
    if (model.live_facet() != nullptr && (current == nullptr || current->id != *id)) return fail("live_facet_blocked");
    model.select_design(*id, chosen.source);
    return base::Expected<void>{};
  }
  if (command == "selection.tier") {
    const SelectionArgument chosen = selection_argument(argument, false);
    const auto id = base::TierId::parse(chosen.rest);
    if (!id) return fail("invalid_semantic_tier", argument);
    if (transform != nullptr) {
      const domain::Design* holder = design_of_tier(model.application.project(), *id);
      // A tier that no design holds counts as outside the session.
      if (holder == nullptr || holder->id != transform->design_id()) return fail("transform_open");
    }
    model.select_tier(*id, chosen.source);
    return base::Expected<void>{};
  }
  if (command == "selection.facet") {
    const SelectionArgument chosen = selection_argument(argument, false);
    for (const domain::Design& design : model.application.project().designs) {
      const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
      for (const domain::FacetInstance& facet : expansion->facets) {
        // Facets are matched by the text of their semantic id across the expansions of all
        // designs, so the argument is never parsed.
        if (facet.semantic_id.to_string() != chosen.rest) continue;
        // Tested after the match, so a facet that does not exist is reported as not found and not
        // as blocked by the session.
        if (outside_session(design.id)) return fail("transform_open");
        model.select_facet(facet.semantic_id, chosen.source);
        return base::Expected<void>{};
      }
    }
    return fail("semantic_facet_not_found", argument);
  }
  return std::nullopt;
}

// Commands on the selected tier, with undo and redo. The selection may be empty, so each tier
// command tests the pointer before using it. An angle change passes through the angle control: the
// text is put in or stepped first, then committed to the application.
std::optional<base::Expected<void>> CommandRoutes::tier_command(std::string_view command,
                                                                   const std::string& argument) {
  const domain::Tier* tier = model.selected_tier();
  if (command == "tier.setAngle" || command == "tier.stepAngle") {
    if (!model.angle_control) return fail("no_active_numeric_field");
    // Text typed into the field is the field's new text, the empty text
    // too; the command from a menu or key comes with no text and commits
    // what the field holds.
    const bool typed =
        command == "tier.setAngle" && (!argument.empty() || model.acting_field == ids::inspector_tier_angle);
    // A tier whose points solve its angle has no angle to type or step:
    // the refusal stays at the field with what was typed there.
    if (typed || command == "tier.stepAngle") {
      if (std::optional<base::Diagnostic> locked = angle_locked(tier)) {
        return model.refuse_on(std::move(*locked), std::string(ids::inspector_tier_angle), typed ? argument : "");
      }
    }
    if (command == "tier.stepAngle") {
      double degrees = 0.0;
      // The step is parsed before the control is touched, so a malformed one leaves the field as
      // it was.
      if (!detail::parse_ascii_double(argument, degrees)) return fail("invalid_numeric_input", argument);
      model.angle_control->step(degrees, false);
    } else if (typed) {
      model.angle_control->replace(argument);
    }
    if (tier == nullptr) return fail("tier_selection_required");
    if (tier->kind == domain::TierKind::preform) return fail("tier_blank_face");
    // Copied, because the commit can change the project that the tier pointer leads into; the
    // steps after it use this id alone.
    const base::TierId id = tier->id;
    // Only a design with a blank face can uncover one: the others' stones
    // are not reconstructed for it.
    const auto uncovered = [&] {
      const domain::Design* holder = design_of_tier(model.application.project(), id);
      if (holder == nullptr || std::none_of(holder->tiers.begin(), holder->tiers.end(), [](const domain::Tier& each) {
            return each.kind == domain::TierKind::preform;
          })) {
        return std::set<std::string>{};
      }
      return uncovered_blank_faces_of(*holder, model.faces_on_stone(holder->id));
    };
    // The commit must fall between the two calls of this lambda, which finds the tier's design
    // anew each time. If blank face A showed before and A and B show after, only B is recorded as
    // uncovered.
    const std::set<std::string> before = uncovered();
    base::Expected<double> committed = model.angle_control->commit(model.application, id);
    if (!committed && command == "tier.stepAngle" && !committed.error().empty()) {
      // A step past either end: nothing was typed, so the field goes back to
      // the angle that stands and the words ask for no typing.
      model.angle_control->cancel();
      base::Diagnostic stepped = std::move(committed.error().front());
      stepped.parameters.push_back({"words", "the angle is from 0 to 90 degrees, so the step goes no further"});
      return model.refuse_on(std::move(stepped), std::string(ids::inspector_tier_angle), "");
    }
    if (!committed) return std::unexpected(std::move(committed.error()));
    for (const std::string& name : uncovered()) {
      if (before.contains(name)) continue;
      model.angle_edit.uncovered_blank_faces.push_back(name);
      model.angle_edit.consequence_tier = id;
    }
    for (const application::AuthoringReport::MeetsLost& lost : model.application.last_authoring_report().meets_lost) {
      // The report can name other tiers as well; only the meets lost by the tier just edited are
      // noted with this edit.
      if (lost.tier != id) continue;
      model.angle_edit.consequence_tier = id;
      model.angle_edit.lost_meets = lost.meets;
    }
    return base::Expected<void>{};
  }
  if (command == "tier.setOffset") {
    // A missing tier and a missing offset share one refusal, so the parse below always has some
    // text to read.
    if (tier == nullptr || argument.empty()) return fail("tier_offset_required");
    double offset = 0.0;
    if (!detail::parse_ascii_double(argument, offset)) return fail("invalid_tier_offset");
    return model.application.set_tier_offset(tier->id, offset, std::nullopt, true);
  }
  if (command == "tier.followAgain" || command == "tier.remove" || command == "tier.move") {
    if (tier == nullptr) return fail("tier_selection_required");
    if (command == "tier.followAgain") {
      base::Expected<application::AuthoringReport> followed = model.application.follow_again({tier->id});
      if (!followed) return std::unexpected(std::move(followed.error()));
      return base::Expected<void>{};
    }
    if (command == "tier.remove") return model.application.dispatch({std::string(command), application::RemoveTier{tier->id}});
    return model.application.dispatch({std::string(command), move_request(tier->id, argument)});
  }
  if (command == "edit.undo" || command == "edit.redo") {
    base::Expected<void> done = command == "edit.undo" ? model.application.undo() : model.application.redo();
    // An undo or redo can change what the selection refers to, so the selection follows only when
    // the step succeeded.
    if (done) model.follow_selection();
    return done;
  }
  return std::nullopt;
}

std::optional<base::Expected<void>> CommandRoutes::view_command(std::string_view command,
                                                                   const std::string& argument) {
  if (command == "view.presentation") {
    // Without an argument the mode flips. With one, "on" turns it on and any other text turns it
    // off.
    const bool on = argument.empty() ? !model.window_mode.presentation : argument == "on";
    // A repeated "on" must stop here: going further would overwrite the remembered panel with the
    // viewport that took the focus the first time.
    if (on == model.window_mode.presentation) return base::Expected<void>{};
    if (on) {
      // The focused panel is remembered before the viewport is activated, which would otherwise
      // replace it.
      model.window_mode.panel_to_restore = std::string(model.focus_graph.focused());
      model.window_mode.presentation = true;
      model.focus_graph.activate(FocusDomain::panels, ids::viewport);
    } else {
      model.window_mode.presentation = false;
      // Rebuilt after the flag is cleared, so the graph matches the ordinary view before the
      // remembered panel is sought. If that panel is empty or cannot be activated, the viewport
      // takes the focus.
      model.rebuild_focus_graph();
      if (model.window_mode.panel_to_restore.empty() || !model.focus_graph.activate(FocusDomain::panels, model.window_mode.panel_to_restore)) {
        model.focus_graph.activate(FocusDomain::panels, ids::viewport);
      }
      model.window_mode.panel_to_restore.clear();
    }
    return base::Expected<void>{};
  }
  if (command == "view.caption") {
    model.window_mode.presentation_caption_hidden = !model.window_mode.presentation_caption_hidden;
    return base::Expected<void>{};
  }
  if (command == "view.explainTerms") {
    WorkstationLayout layout = model.workstation_layout;
    layout.explain_terms = argument.empty() ? !layout.explain_terms : argument == "on";
    model.set_layout(std::move(layout));
    return base::Expected<void>{};
  }
  if (command == "view.planLayout" || command == "view.rearrangedLayout") {
    WorkstationLayout layout = command == "view.planLayout" ? plan_layout() : rearranged_layout();
    // Whether terms are explained is carried over, so choosing an arrangement does not reset it.
    layout.explain_terms = model.workstation_layout.explain_terms;
    model.set_layout(std::move(layout));
    return base::Expected<void>{};
  }
  if (command == "view.goToHeader") {
    if (model.application.current_design() == nullptr) return fail("live_facet_needs_design");
    const Node root = model.build_tree();
    // Gathers the ids of the header's lines among the direct children of the inspector, two levels
    // below the root's windows, and passes them with the scroll request. With none found no scroll
    // is requested, yet the command succeeds.
    std::vector<std::string> lines;
    for (const Node& window : root.children) {
      for (const Node& section : window.children) {
        if (section.id != ids::inspector) continue;
        for (const Node& child : section.children) {
          if (ids::within(child.id, ids::inspector_design_header)) lines.push_back(child.id);
        }
      }
    }
    if (!lines.empty()) {
      model.request_scroll(std::string(ids::inspector_design_header), std::move(lines), ScrollPlacement::top);
    }
    return base::Expected<void>{};
  }
  if (command == "panel.toggleDiagnostics" || command == "diagnostics.showRendererEvidence") {
    model.focus_graph.activate(FocusDomain::panels, ids::diagnostics);
    return base::Expected<void>{};
  }
  if (command == "diagnostics.details") {
    model.diagnostics_details = argument.empty() ? !model.diagnostics_details : argument == "on";
    return base::Expected<void>{};
  }
  return std::nullopt;
}

}  // namespace orvel::shell
