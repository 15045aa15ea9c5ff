// The transform commands: a starter opens a session, each setting restages
// it, and Apply or Apply to a copy commits the staged change as one step.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/transform/transform_steps.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/point_words.hpp"

namespace orvel::shell {
namespace {

// Wraps one diagnostic in the list that the error side of a result holds.
base::Expected<void> refused(base::Diagnostic diagnostic) {
  return std::unexpected(std::vector<base::Diagnostic>{std::move(diagnostic)});
}

// The field a kind's session starts in.
std::string first_field(TransformKind kind) {
  // Stretch, gear and rotate start in a field of their own; the other four start on one named
  // choice, such as "material" for a tangent ratio. open_transform sends the focus to this id.
  switch (kind) {
    case TransformKind::stretch: return std::string(ids::transform_ratio);
    case TransformKind::gear: return std::string(ids::transform_gear);
    case TransformKind::rotate: return std::string(ids::transform_notches);
    case TransformKind::center: return ids::transform_choice(ids::transform_center_x, "on");
    case TransformKind::reflect: return ids::transform_choice(ids::transform_mirror, "zero");
    case TransformKind::tangent_ratio: return ids::transform_choice(ids::transform_reason, "material");
    case TransformKind::round_angles: return ids::transform_choice(ids::transform_step, "0.5");
  }
  return std::string(ids::transform);
}

// The words of a selected object on the design before the change; empty
// for objects that are neither a tier nor a facet of it.
std::string selected_words(const domain::Design& design, const application::SelectionObject& object) {
  if (const auto* tier = std::get_if<base::TierId>(&object)) {
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == *tier) return domain::tier_label(candidate);
    }
    return {};
  }
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) {
    const std::string wanted = facet->to_string();
    // The shared pointer is held for the whole search because the reference below points into the
    // expansion it owns. Facets are compared by the text of their semantic id.
    const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
    const domain::Expansion& expansion = *shared_expansion;
    for (const domain::FacetInstance& candidate : expansion.facets) {
      if (candidate.semantic_id.to_string() == wanted) return terms::facet_label(design, candidate);
    }
  }
  return {};
}

// The change a copy is made with: the staged design change itself, still
// naming the source design.
std::optional<application::CopyChange> fork_change(const application::CommandRequest& request) {
  // The payload's type decides at compile time. A type not listed gives no change, and the fork
  // then carries none, so a new kind of staged request has to be added to this list.
  return std::visit(
      [](const auto& payload) -> std::optional<application::CopyChange> {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, application::StretchOutline> ||
                      std::is_same_v<Payload, application::TransformDesign> ||
                      std::is_same_v<Payload, application::TangentRatioRequest> ||
                      std::is_same_v<Payload, application::RoundAnglesRequest>) {
          return application::CopyChange(payload);
        } else {
          return std::nullopt;
        }
      },
      request.payload);
}

}  // namespace

// A starter opens a session and returns. Any other command is cut down to its verb, passed through
// transform_block and sent to its step, so the steps can rely on an open session and, where they
// apply it, on an appliable change.
base::Expected<void> WorkstationModel::dispatch_transform(std::string_view command, std::string argument) {
  // A session whose design changed under it is closed before anything else.
  refresh_live();
  if (const std::optional<TransformKind> kind = transform_of_starter(command)) {
    // A live facet and a transform exclude each other, and only one transform may be open at a
    // time.
    if (live_facet() != nullptr) return refused(transform_error("live_facet_blocked"));
    if (transform_session() != nullptr) return refused(transform_error("transform_open"));
    base::Expected<void> opened = TransformSteps{*this}.open_transform(*kind, std::nullopt);
    // The reference is taken only once the session is open, because setting it dispatches a second
    // transform command. A reference that cannot be set does not turn the opening into a failure.
    if (opened && *kind == TransformKind::tangent_ratio) TransformSteps{*this}.reference_from_argument(argument);
    return opened;
  }
  // The prefix is cut by length, so "transform.apply" gives "apply". The minimum keeps a command
  // shorter than the prefix from throwing and gives an empty verb instead.
  const std::string_view verb = command.substr(std::min(command.size(), std::string_view("transform.").size()));
  if (std::optional<base::Diagnostic> blocked = transform_block(verb, argument)) return refused(*blocked);
  if (verb == "setCopyName") return TransformSteps{*this}.set_pending_copy_name(argument);
  if (verb == "applyToCopy") return TransformSteps{*this}.apply_transform_to_copy(argument);
  if (verb == "cancel") {
    close_session();
    // The graph is rebuilt after the close so that it no longer leads into the cancelled panel.
    rebuild_focus_graph();
    return {};
  }
  if (verb == "apply") return TransformSteps{*this}.apply_transform();
  if (verb == "useGear") {
    // transform_block has already found this gear in the ranking, so the 0 is only a formality.
    const std::uint32_t gear = whole_number(argument).value_or(0);
    // The stretch is committed as a step of its own before the gear session begins, so the new
    // session starts from the stretched design. If applying fails, no gear session is opened.
    base::Expected<void> applied_stretch = TransformSteps{*this}.apply_transform();
    if (!applied_stretch) return applied_stretch;
    return TransformSteps{*this}.open_transform(TransformKind::gear, gear);
  }
  if (verb == "useCriticalMargin" || verb == "useIndexRatio") return TransformSteps{*this}.fill_transform(verb);
  return TransformSteps{*this}.change_transform_setting(verb, std::move(argument));
}

// The session is prepared in a local value and stored only when complete, so a failed begin leaves
// the model without a half-open one. A gear is passed only when the session follows an applied
// stretch.
base::Expected<void> TransformSteps::open_transform(TransformKind kind, std::optional<std::uint32_t> gear) {
  base::Expected<TransformSession> begun = TransformSession::begin(model.application, kind, model.work_generation);
  if (!begun) return std::unexpected(std::move(begun.error()));
  // Meets are put in order from the current view once, at opening.
  begun->order_meets(model.drawn.view_eye, model.drawn.view_target, model.drawn.view_perspective);
  if (gear) {
    TransformSettings settings = begun->settings();
    settings.gear = *gear;
    begun->set(model.application, std::move(settings), "setGear", "");
    // The mark makes the panel say that the stretch is already applied and that Cancel discards
    // the gear change alone.
    begun->mark_after_stretch();
  }
  // The order matters: the panel's nodes exist only with a stored session, and the graph has to be
  // rebuilt from them before focus can go to one of its fields.
  model.open_session(std::move(*begun));
  model.rebuild_focus_graph();
  model.focus_graph.activate(FocusDomain::panels, first_field(kind));
  return {};
}

// A tangent ratio started on a tier of the crown or the pavilion takes that
// tier as its half's reference and starts in that half's angle field.
void TransformSteps::reference_from_argument(std::string_view argument) {
  // An argument that is not a tier id, or names no tier of the current design, leaves the session
  // as it was opened.
  const std::expected<base::TierId, std::string> tier = base::TierId::parse(argument);
  const domain::Design* design = model.application.current_design();
  if (!tier || design == nullptr) return;
  const auto found = std::find_if(design->tiers.begin(), design->tiers.end(),
                                  [&](const domain::Tier& candidate) { return candidate.id == *tier; });
  if (found == design->tiers.end()) return;
  const bool crown = found->side == domain::FacetSide::crown;
  // A tier on neither the crown nor the pavilion has no half to be the reference of.
  if (!crown && found->side != domain::FacetSide::pavilion) return;
  (void)model.dispatch_transform(crown ? "transform.setCrownReference" : "transform.setPavilionReference",
                           std::string(argument));
  // Replaces the focus that open_transform gave to the first field.
  model.focus_graph.activate(FocusDomain::panels, crown ? ids::transform_crown_angle : ids::transform_pavilion_angle);
}

base::Expected<void> TransformSteps::change_transform_setting(std::string_view verb, std::string argument) {
  // The dereference relies on transform_block having found an open session.
  TransformSession& open = *model.editable_transform_session();
  const bool drafting = !model.drawn.draft_field.empty();
  // Enter on a field left empty, that shows nothing either, changes nothing.
  if (argument.empty() && drafting) {
    // The panel is built only to see what the drafted field shows. If the field shows a value, an
    // empty entry goes on to be read as a setting.
    const Node panel = model.transform_node();
    for (const Node& child : panel.children) {
      if (child.id == model.drawn.draft_field && child.value.empty()) return {};
    }
  }
  const domain::Design* design = detail::design_in(model.application.project(), open.design_id());
  const SettingContext context{design, &open.meets(), open.kind()};
  // The new settings are worked out on the side, so a value that cannot be read is refused with
  // the session untouched.
  base::Expected<TransformSettings> read =
      applied(open.settings(), verb, argument, model.locale, open.design_gear(), context);
  if (!read) return std::unexpected(std::move(read.error()));

  const staged::Report* before = staged::report(open);
  // Only the yes or no is kept across the restaging, as the report pointed to belongs to the
  // staging that set replaces.
  const bool ranked_before = before != nullptr && !staged::gear_ranking(*before).empty();
  // While a field is being edited the session is given the text as typed; otherwise it is given
  // the argument.
  open.set(model.application, std::move(*read), verb, drafting ? model.drawn.draft_text : argument);
  model.rebuild_focus_graph();

  // The first ranking of gears is scrolled into view once; later stagings
  // leave the user's scrolling alone.
  const staged::Report* after = staged::report(open);
  // Runs only on the step from no ranking to a ranking, not on every staging that has one.
  if (!ranked_before && after != nullptr && !staged::gear_ranking(*after).empty()) {
    std::vector<std::string> shown;
    const std::vector<domain::GearFit>& ranking = staged::gear_ranking(*after);
    // The best two rows are asked for, each with its use button unless the gear is the design's
    // own. With a design gear of 96 and a ranking of 80, 96, 72 that makes three ids: row 80, use
    // 80 and row 96.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, ranking.size()); ++i) {
      shown.push_back(ids::transform_ranking_row(ranking[i].gear));
      if (ranking[i].gear != open.design_gear()) shown.push_back(ids::transform_ranking_use(ranking[i].gear));
    }
    model.request_scroll(std::string(ids::transform_ranking), std::move(shown), ScrollPlacement::as_needed);
  }
  return {};
}

base::Expected<void> TransformSteps::fill_transform(std::string_view verb) {
  TransformSession& open = *model.editable_transform_session();
  TransformSettings settings = open.settings();
  const domain::Design* design = detail::design_in(model.application.project(), open.design_id());
  // Both values come from the current settings. transform_block refused the verb if its value was
  // missing, so the one written is set; the other half keeps its angle.
  const auto [pavilion, crown] = fills_of(design, settings);
  if (verb == "useCriticalMargin") {
    settings.pavilion.angle = pavilion;
  } else {
    settings.crown.angle = crown;
  }
  open.set(model.application, std::move(settings), verb, "");
  model.rebuild_focus_graph();
  return {};
}

base::Expected<void> TransformSteps::apply_transform() {
  // A copy, since closing the session below ends the life of the original. The dereference needs
  // an appliable session, which transform_block checks for both "apply" and "useGear".
  const TransformState state = *model.transform_session()->staged();
  std::vector<std::string> dropped;
  std::vector<std::string> replaced;
  const domain::Design* design = model.application.current_design();
  // The words are collected before the dispatch because a dropped tier or facet can be named only
  // on the design that still has it.
  if (design != nullptr && state.preview.report.transform) {
    const application::SelectionPassage passage =
        application::selection_after(*state.preview.report.transform, model.application.selection());
    for (const auto& [object, is_replaced] : passage.dropped) {
      std::string words = selected_words(*design, object);
      // Objects that are neither a tier nor a facet of the design have no words and stay out of
      // the note.
      if (words.empty()) continue;
      (is_replaced ? replaced : dropped).push_back(std::move(words));
    }
  }
  // On failure the session stays open with its settings and no note is added.
  if (base::Expected<void> done = model.application.dispatch(state.request); !done) return done;
  model.close_session();
  // The selection kept for returning from a replay was made on the old design, so it is carried
  // through the same change; otherwise it could name tiers that are gone.
  if (model.following.replay_return) {
    if (const std::optional<application::TransformReport> report =
            model.application.last_authoring_report().transform) {
      model.following.replay_return->selection = application::selection_after(*report, model.following.replay_return->selection).model();
    }
  }
  if (!dropped.empty() || !replaced.empty()) {
    model.add_diagnostic({"transform.selection_dropped", "note", selection_note(dropped, replaced), ""});
  }
  model.follow_selection();
  return {};
}

base::Expected<void> TransformSteps::apply_transform_to_copy(const std::string& argument) {
  const TransformSession& open = *model.transform_session();
  // The copy is made of the session's own design, looked up by id, which must still be in the
  // project.
  if (detail::design_in(model.application.project(), open.design_id()) == nullptr) {
    return refused(transform_error("no_transform"));
  }
  // Everything taken from the session is gathered into the fork here, as the reference to the
  // session may not be used once it is closed.
  application::ForkDesign fork{open.design_id(), argument.empty() ? model.session_copy_name() : argument,
                               fork_change(open.staged()->request)};
  // A refused fork leaves the session open, so another name can be tried.
  if (base::Expected<void> done = model.application.dispatch({"design.fork", std::move(fork)}); !done) return done;
  model.close_session();
  model.rebuild_focus_graph();
  model.follow_selection();
  return {};
}

base::Expected<void> TransformSteps::set_pending_copy_name(const std::string& argument) {
  // The typed name is set aside for a moment because session_copy_name would return it; without
  // it, the call gives the name the settings offer. It is put back right after.
  std::optional<std::string> kept = std::exchange(model.dialogs.copy_name_for_session, std::nullopt);
  const std::string offered = model.session_copy_name();
  model.dialogs.copy_name_for_session = std::move(kept);
  // The offered name keeps following the settings until another is typed.
  if (argument == offered) {
    // Typing the offered name counts as not having typed one, so later changes of the settings
    // still show in it.
    model.dialogs.copy_name_for_session.reset();
    return {};
  }
  // Stored before it is checked, so a refused name stays in the field to be corrected. A name that
  // passes is replaced by the form the check returns.
  model.dialogs.copy_name_for_session = argument;
  base::Expected<std::string> checked = application::copy_name(model.application.project(), argument, std::nullopt);
  if (!checked) return std::unexpected(std::move(checked.error()));
  model.dialogs.copy_name_for_session = std::move(*checked);
  return {};
}

}  // namespace orvel::shell
