// Whether a command can run now and, when not, why: the workstation's own
// state first (a modal, the editing session, a pending file dialog, the
// selection), then the application's registry and host ports. The same
// words show on a disabled item, in a refusal and in the journal.

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "authoring/kernel/kernel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Decides whether a command can run and words the reason when it cannot. command_availability goes
// through its tests in a fixed order and the first refusal wins, so the order settles which reason
// the user reads. What depends on the selection and the design comes from selection_needs, which
// reads the answers keep_answers stored for the current stamp or works them out on the spot. The
// small helpers turn a code or diagnostic into a capitalised sentence with a full stop.
std::string sentence(const base::Diagnostic& diagnostic) {
  std::string text = terms::refusal(diagnostic);
  if (text.empty()) return text;
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (!text.ends_with('.')) text += '.';
  return text;
}

base::Diagnostic error_of(base::Code code) {
  base::Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  return diagnostic;
}

std::string sentence(base::Code code) { return sentence(error_of(code)); }

CommandAvailability available() { return {}; }

CommandAvailability unavailable(base::Code code, std::string reason) {
  return {false, std::move(reason), code};
}

CommandAvailability unavailable(base::Code code) { return unavailable(code, sentence(code)); }

CommandAvailability unavailable(const base::Diagnostic& diagnostic) {
  return unavailable(diagnostic.code, sentence(diagnostic));
}

}  // namespace

CommandAvailability WorkstationModel::command_availability(std::string_view command,
                                                           std::string_view argument) const {
  // A command without a known effect counts as an edit, so an open session refuses it unless the
  // session owns it.
  const CommandEffect effect = command_effect(command).value_or(CommandEffect::edit);

  // The modal, the gem preview, cut and close.
  if (modal_open() && !modal_owns(command)) return unavailable("modal_open");
  if (command == "viewport.mode" && argument == "gem" && !viewport.gem_available) {
    return unavailable("gem_preview_unavailable");
  }
  // Cutting and closing is possible exactly when the cut is, so it takes that answer, reason
  // included. This has to come before the session tests, which would not recognise the command's
  // name as a live facet one.
  if (live_facet() != nullptr && command == "window.cutAndClose") {
    return command_availability("liveFacet.commit", "");
  }

  // With a session open.
  if (in_session()) {
    // Starting or editing a live facet is left out here, as those two are not steps of the session
    // already open. live_block gets the name without its prefix: "commit" for "liveFacet.commit".
    if (live_facet() != nullptr && effect == CommandEffect::session && command.starts_with("liveFacet.") &&
        command != "liveFacet.new" && command != "liveFacet.edit") {
      const std::optional<base::Diagnostic> block =
          live_block(command.substr(std::string_view("liveFacet.").size()), argument);
      if (!block) return available();
      if (command == "liveFacet.commit") {
        // While a meet is being added, the reason names the keys that stop the picking and the one
        // that cuts afterwards, as key_for gives them.
        if (block->code == "live_facet_adding_meet") {
          return unavailable(block->code, "Adding a meet: " + key_for("liveFacet.pick", "") + " or " +
                                              key_for("liveFacet.escape", "") + " stops; then " +
                                              key_for("liveFacet.commit", "") + " cuts.");
        }
        // Other refusals of the cut take their words from the commit outcome, not from the
        // blocking diagnostic; the code is still the block's.
        return unavailable(block->code, commit_outcome().reason());
      }
      return unavailable(block->code, terms::refusal(*block));
    }
    if (transform_session() != nullptr && session_owns(command)) {
      const std::optional<base::Diagnostic> block =
          transform_block(command.substr(std::string_view("transform.").size()), argument);
      return block ? unavailable(*block) : available();
    }
    // Interface commands and those the session owns pass before the general refusals below, which
    // would otherwise catch them.
    if (effect == CommandEffect::interface) return available();
    if (session_owns(command)) return available();
    // Removing a design gets its own reason, with a parameter telling whether a transform or a
    // tier is open.
    if (command == "design.remove") {
      base::Diagnostic busy = error_of("design_busy");
      busy.parameters.push_back({"open", transform_session() != nullptr ? "transform" : "tier"});
      return unavailable(busy);
    }
    if (transform_session() != nullptr) {
      return unavailable("transform_open", std::string(terms::finish_transform_first));
    }
    return unavailable("live_facet_blocked", std::string(terms::finish_first));
  }

  // Without a session.
  bool gated = false;  // goes through the pending dialog test
  // A starter is judged by the transform command it leads to, asked with an empty argument. The
  // stone is looked at last, and only when that command could run and there is a current design; a
  // stone without an outline cannot be transformed.
  if (const std::optional<TransformKind> kind = transform_of_starter(command)) {
    CommandAvailability applying = command_availability(transform_command(*kind), "");
    const domain::Design* design = application.current_design();
    if (applying.available && design != nullptr && !stone_seen(design->id).outline) {
      return unavailable("invalid_transform");
    }
    return applying;
  }
  // Without a session, a session command has nothing to act on unless it starts a live facet, and
  // a starter still has to pass the dialog test.
  if (effect == CommandEffect::session) {
    if (command.starts_with("transform.")) return unavailable("no_transform");
    if (!starts_live_command(command)) return unavailable("no_live_facet");
    gated = true;
  } else {
    gated = starts_live_command(command) || opens_modal(command, argument);
  }

  // A native file dialog is open.
  if (gated && dialogs.dialog_pending) return unavailable("dialog_pending");

  // What the command needs of the selection and the design.
  if (const std::optional<CommandAvailability> needs = selection_needs(command, argument)) return *needs;

  // The registry.
  if (const application::CommandDescriptor* descriptor = application.registry().find(command)) {
    // A command the registry does not know skips this test and goes on to the ports.
    if (!application.command_enabled(command)) {
      return unavailable("command_unavailable", detail::enablement_reason(descriptor->enablement));
    }
  }

  // The host's ports.
  for (const application::Application::DeclaredPort& port : application::Application::declared_ports()) {
    // A port that declares no failure code has nothing to refuse with, so it is passed over.
    if (!port.failure) continue;
    if (std::find(port.commands.begin(), port.commands.end(), command) == port.commands.end()) continue;
    // This port is asked about a sample target, a .pdf document, and answers with its own
    // diagnostic. The other ports refuse with their declared failure when they are among the unset
    // ones.
    if (port.name == "open_external") {
      const std::optional<base::Diagnostic> missing =
          application.open_external_unavailable({report::OpenTarget::Kind::document, ".pdf"});
      if (missing) return unavailable(*missing);
    } else if (const std::vector<std::string> unset = application.unset_ports();
               std::find(unset.begin(), unset.end(), port.name) != unset.end()) {
      return unavailable(*port.failure);
    }
  }
  return available();
}

namespace {

// The commands whose answer reads the selection and the design.
constexpr std::array<std::string_view, 8> asking{
    "tier.move",         "tier.remove",          "liveFacet.edit",  "liveFacet.new", "bench.start",
    "instruction.build", "design.setDimensions", "tier.followAgain"};

// Both keep_answers and selection_needs rely on this list, so a new branch in selection_answer
// takes effect only once its command is listed too.
bool asks(std::string_view command) { return std::find(asking.begin(), asking.end(), command) != asking.end(); }

}  // namespace

// With no design or tier selected the default ids stand in, so that state has a stamp of its own
// and gaining or losing a selection changes it.
WorkAnswers::Stamp WorkstationModel::answers_stamp() const {
  const domain::Design* design = application.current_design();
  const domain::Tier* tier = selected_tier();
  return {work_generation, application.history_token(), application.revision(),
          design != nullptr ? design->id : base::DesignId{}, tier != nullptr ? tier->id : base::TierId{}};
}

void WorkstationModel::keep_answers() {
  // The answers read only the Work and the selection: kept while neither
  // changes, as the menus ask every frame and a move assesses the plan.
  const WorkAnswers::Stamp stamp = answers_stamp();
  // With an unchanged stamp this returns at once, which makes it cheap to call often.
  if (work_answers.stamped(stamp)) return;
  work_answers.restamp(stamp);
  const domain::Design* design = application.current_design();
  const domain::Tier* tier = selected_tier();
  const auto keep = [&](std::string_view command, std::string_view argument) {
    // The menus may name a pair that is already kept; skipping it avoids assessing the same move
    // twice.
    if (work_answers.kept(stamp, command, argument) != nullptr) return;
    work_answers.keep(command, argument, selection_answer(command, argument, design, tier));
  };
  // Each listed command is first answered without an argument, then once more for each argument
  // the workspace's menus give it.
  for (const std::string_view command : asking) keep(command, "");
  for (const MenuSpec& menu : workspace_spec(workstation_layout.workspace).menus) {
    for (const MenuItemSpec& item : menu.items) {
      if (asks(item.command)) keep(item.command, item.argument);
    }
  }
}

// An empty result means no objection, and the caller goes on with its tests. A pair that was not
// kept for the current stamp is worked out here without being stored, so the answer does not
// depend on keep_answers having run.
std::optional<CommandAvailability> WorkstationModel::selection_needs(std::string_view command,
                                                                     std::string_view argument) const {
  if (!asks(command)) return std::nullopt;
  if (const WorkAnswers::Answer* kept = work_answers.kept(answers_stamp(), command, argument)) return *kept;
  return selection_answer(command, argument, application.current_design(), selected_tier());
}

std::optional<CommandAvailability> WorkstationModel::selection_answer(std::string_view command,
                                                                      std::string_view argument,
                                                                      const domain::Design* design,
                                                                      const domain::Tier* tier) const {
  if (command == "tier.move" || command == "tier.remove" || command == "liveFacet.edit") {
    if (tier == nullptr) return unavailable("tier_selection_required");
    // Preform tiers can be neither moved, removed nor edited as live facets.
    if (tier->kind == domain::TierKind::preform) return unavailable("tier_blank_face");
    if (command == "tier.move" && design != nullptr) {
      const base::Expected<application::MovePlace> place = application.assess_move(move_request(tier->id, argument));
      // Only the first diagnostic supplies the words; a failure that carries none refuses nothing
      // here.
      if (!place && !place.error().empty()) return unavailable(place.error().front());
    }
  } else if (command == "liveFacet.new") {
    if (application.project().designs.empty()) return unavailable("live_facet_needs_design");
  } else if (command == "bench.start" || command == "instruction.build") {
    // Without a current design this raises no objection and leaves the decision to the later
    // tests.
    if (design != nullptr && design->cutting_sequence.entries.empty()) return unavailable("no_cutting_sequence");
  } else if (command == "design.setDimensions") {
    if (design != nullptr && !application.design_header(design->id).dimensions) {
      return unavailable("planning_size_open_stone");
    }
  } else if (command == "tier.followAgain") {
    if (tier == nullptr) return unavailable("tier_selection_required");
    if (design == nullptr) return unavailable("tier_not_held");
    const authoring::TierConstraint held = authoring::constraint(*design, tier->id);
    // The held state is tested before the meets, so a tier that is not held gets that reason even
    // when its meets are off the stone.
    if (held.state != authoring::ConstraintState::held) return unavailable("tier_not_held");
    // Unlike an empty result, this value ends command_availability, so the registry and the ports
    // are not asked for this command.
    if (held.meets_on_stone) return available();
    return unavailable("tier_meet_off_stone");
  }
  return std::nullopt;
}

}  // namespace orvel::shell
