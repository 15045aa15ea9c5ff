// The transform commands: a starter opens a session, each setting restages
// it, and Apply or Apply to a copy commits the staged change as one step.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/semantics/detail/point_words.hpp"
#include "shell/semantics/detail/transform_settings.hpp"
#include "shell/semantics/detail/transform_words.hpp"
#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {
namespace {

// Turns transform commands into changes of one open session and, at the end, into one request to
// the application. dispatch_transform is the entry: a starter goes to open_transform, while other
// commands lose their prefix and are routed by verb. Setting verbs read the session's settings,
// alter a copy and hand it back through the session's set, so the design itself stays as it was
// until an apply. The two applying paths send the staged request or a fork carrying it, and close
// the session only after the application has accepted it. The focus graph is rebuilt after a
// restaging so that the panel's nodes match the session.
base::Expected<void> refused(base::Diagnostic diagnostic) {
  return std::unexpected(std::vector<base::Diagnostic>{std::move(diagnostic)});
}

// The field a kind's session starts in.
std::string_view first_field(TransformKind kind) {
  switch (kind) {
    case TransformKind::stretch: return "transform.ratio";
    case TransformKind::gear: return "transform.gear";
    case TransformKind::rotate: return "transform.notches";
    case TransformKind::center: return "transform.center-x.on";
    case TransformKind::reflect: return "transform.mirror.zero";
    case TransformKind::tangent_ratio: return "transform.reason.material";
    case TransformKind::round_angles: return "transform.step.0.5";
  }
  // Reached only by a value that is none of the kinds above; it names the panel itself instead of
  // a field.
  return "transform";
}

// The words of a selected object on the design before the change; empty
// for objects that are neither a tier nor a facet of it.
std::string selected_words(const domain::Design& design, const application::SelectionObject& object) {
  if (const auto* tier = std::get_if<base::TierId>(&object)) {
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == *tier) return domain::tier_label(candidate);
    }
    // A tier that this design does not hold gives no words, and apply_transform leaves such an
    // object out of its note.
    return {};
  }
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) {
    const std::string wanted = facet->to_string();
    // The shared pointer is kept in a local so that the expansion outlives the reference and the
    // loop over its facets.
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
  return std::visit(
      [](const auto& payload) -> std::optional<application::CopyChange> {
        using Payload = std::decay_t<decltype(payload)>;
        // The four payloads listed here can travel with a fork. Any other payload gives nullopt,
        // and the copy is then made without a change.
        if constexpr (std::is_same_v<Payload, application::StretchOutline> ||
                      std::is_same_v<Payload, application::TransformDesign> ||
                      std::is_same_v<Payload, application::TangentRatioRequest> ||
                      std::is_same_v<Payload, application::RoundAnglesRequest>) {
          // The payload is copied, not moved, so the session's staged request is still whole if
          // the fork is refused.
          return application::CopyChange(payload);
        } else {
          return std::nullopt;
        }
      },
      request.payload);
}

}  // namespace

base::Expected<void> WorkstationModel::dispatch_transform(std::string_view command, std::string argument) {
  // A session whose design changed under it is closed before anything else.
  refresh_live();
  if (const std::optional<TransformKind> kind = transform_of_starter(command)) {
    // A starter is refused while a facet is being placed or another session is open, so one
    // session never replaces another unasked.
    if (live_facet() != nullptr) return refused(transform_error("live_facet_blocked"));
    if (transform_session() != nullptr) return refused(transform_error("transform_open"));
    base::Expected<void> opened = open_transform(*kind, std::nullopt);
    // The reference is a convenience on top of an opened session: whatever becomes of the
    // argument, the result returned is that of the opening.
    if (opened && *kind == TransformKind::tangent_ratio) reference_from_argument(argument);
    return opened;
  }
  // The prefix is dropped by its length of ten characters. The minimum keeps substr in range for a
  // shorter command: one of five characters gives an empty verb instead of an exception.
  const std::string_view verb = command.substr(std::min(command.size(), std::string_view("transform.").size()));
  if (std::optional<base::Diagnostic> blocked = transform_block(verb, argument)) return refused(*blocked);
  if (verb == "setCopyName") return set_pending_copy_name(argument);
  if (verb == "applyToCopy") return apply_transform_to_copy(argument);
  if (verb == "cancel") {
    close_session();
    rebuild_focus_graph();
    return {};
  }
  if (verb == "apply") return apply_transform();
  if (verb == "useGear") {
    const std::uint32_t gear = whole_number(argument).value_or(0);
    // The stretch is committed first because the gear session must begin on the stretched design,
    // and because applying closes the session that is open. If applying fails, its error is
    // returned and the stretch session stays open. If opening the gear session fails afterwards,
    // the stretch remains applied.
    base::Expected<void> applied_stretch = apply_transform();
    if (!applied_stretch) return applied_stretch;
    return open_transform(TransformKind::gear, gear);
  }
  if (verb == "useCriticalMargin" || verb == "useIndexRatio") return fill_transform(verb);
  // Verbs not handled above are taken as settings, and it is left to applied() to accept or refuse
  // them.
  return change_transform_setting(verb, std::move(argument));
}

// The session is prepared in a local and handed to open_session last, so a failed beginning leaves
// the model without a half-made session. A gear is passed only when a stretch has just been
// applied; starters pass none.
base::Expected<void> WorkstationModel::open_transform(TransformKind kind, std::optional<std::uint32_t> gear) {
  base::Expected<TransformSession> begun = TransformSession::begin(application, kind, work_generation);
  if (!begun) return std::unexpected(std::move(begun.error()));
  begun->order_meets(view_eye, view_target, view_perspective);
  if (gear) {
    TransformSettings settings = begun->settings();
    settings.gear = *gear;
    begun->set(application, std::move(settings), "setGear", "");
    begun->mark_after_stretch();
  }
  open_session(std::move(*begun));
  // The graph is rebuilt with the session open, so that the field activated next is among its
  // nodes.
  rebuild_focus_graph();
  focus_graph.activate(FocusDomain::panels, first_field(kind));
  return {};
}

// A tangent ratio started on a tier of the crown or the pavilion takes that
// tier as its half's reference and starts in that half's angle field.
void WorkstationModel::reference_from_argument(std::string_view argument) {
  const std::expected<base::TierId, std::string> tier = base::TierId::parse(argument);
  const domain::Design* design = application.current_design();
  // An argument that is no tier id, or no design to look in, leaves the session as it was opened,
  // with the focus where open_transform put it.
  if (!tier || design == nullptr) return;
  const auto found = std::find_if(design->tiers.begin(), design->tiers.end(),
                                  [&](const domain::Tier& candidate) { return candidate.id == *tier; });
  if (found == design->tiers.end()) return;
  const bool crown = found->side == domain::FacetSide::crown;
  // A tier on neither of the two sides has no half to be the reference of, so it is ignored.
  if (!crown && found->side != domain::FacetSide::pavilion) return;
  (void)dispatch_transform(crown ? "transform.setCrownReference" : "transform.setPavilionReference",
                           std::string(argument));
  // This comes after the setting command because it replaces the focus on the kind's first field.
  // The outcome of that command is discarded, so the focus moves even if the reference was
  // refused.
  focus_graph.activate(FocusDomain::panels, crown ? "transform.crown.angle" : "transform.pavilion.angle");
}

base::Expected<void> WorkstationModel::change_transform_setting(std::string_view verb, std::string argument) {
  TransformSession& open = *editable_transform_session();
  const bool drafting = !draft_field.empty();
  // Enter on a field left empty, that shows nothing either, changes nothing.
  if (argument.empty() && drafting) {
    // The node is built afresh to learn what the field shows now. An empty argument for a field
    // that does show a value is not stopped here and goes on to be read.
    const Node panel = transform_node();
    for (const Node& child : panel.children) {
      if (child.id == draft_field && child.value.empty()) return {};
    }
  }
  // The design is looked up by the session's own id, not taken as the current one.
  const domain::Design* design = detail::design_in(application.project(), open.design_id());
  const SettingContext context{design, &open.meets(), open.kind()};
  base::Expected<TransformSettings> read =
      applied(open.settings(), verb, argument, locale, open.design_gear(), context);
  // A value that cannot be read returns before the session is touched, so the last staging stands.
  if (!read) return std::unexpected(std::move(read.error()));

  const staged::Report* before = staged::report(open);
  // This is worked out before the set below, because the report belongs to the staging that the
  // set replaces.
  const bool ranked_before = before != nullptr && !staged::gear_ranking(*before).empty();
  open.set(application, std::move(*read), verb, drafting ? draft_text : argument);
  rebuild_focus_graph();

  // The first ranking of gears is scrolled into view once; later stagings
  // leave the user's scrolling alone.
  const staged::Report* after = staged::report(open);
  if (!ranked_before && after != nullptr && !staged::gear_ranking(*after).empty()) {
    std::vector<std::string> shown;
    const std::vector<domain::GearFit>& ranking = staged::gear_ranking(*after);
    // At most two rows are asked for. The design's own gear has no use node to show: with a design
    // gear of 96 and a ranking of 96 then 80, the list holds the row of 96, the row of 80 and the
    // use node of 80.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, ranking.size()); ++i) {
      const std::string row = "transform.ranking." + detail::count_text(ranking[i].gear);
      shown.push_back(row);
      if (ranking[i].gear != open.design_gear()) shown.push_back(row + ".use");
    }
    request_scroll("transform.ranking", std::move(shown), Placement::as_needed);
  }
  return {};
}

base::Expected<void> WorkstationModel::fill_transform(std::string_view verb) {
  TransformSession& open = *editable_transform_session();
  TransformSettings settings = open.settings();
  const domain::Design* design = detail::design_in(application.project(), open.design_id());
  // Both fills are worked out from the settings as they stand, and the verb picks the one that is
  // written.
  const auto [pavilion, crown] = fills_of(design, settings);
  if (verb == "useCriticalMargin") {
    settings.pavilion.angle = pavilion;
  } else {
    settings.crown.angle = crown;
  }
  open.set(application, std::move(settings), verb, "");
  rebuild_focus_graph();
  return {};
}

base::Expected<void> WorkstationModel::apply_transform() {
  // The state is copied because the request and its report are needed together here, whatever
  // happens to the session.
  const TransformState state = *transform_session()->staged();
  std::vector<std::string> dropped;
  std::vector<std::string> replaced;
  const domain::Design* design = application.current_design();
  if (design != nullptr && state.preview.report.transform) {
    const application::SelectionPassage passage =
        application::selection_after(*state.preview.report.transform, application.selection());
    // The words are gathered before the dispatch, while the current design still holds the objects
    // that the change will drop.
    for (const auto& [object, is_replaced] : passage.dropped) {
      std::string words = selected_words(*design, object);
      if (words.empty()) continue;
      (is_replaced ? replaced : dropped).push_back(std::move(words));
    }
  }
  // On failure the session stays open with its staging, and no note about the selection is added.
  if (base::Expected<void> done = application.dispatch(state.request); !done) return done;
  close_session();
  if (replay_return) {
    if (const std::optional<application::TransformReport> report =
            application.last_authoring_report().transform) {
      // The selection kept for the return from replay names objects of the old design, so it is
      // carried over by the report of the change actually made.
      replay_return->selection = application::selection_after(*report, replay_return->selection).model();
    }
  }
  if (!dropped.empty() || !replaced.empty()) {
    add_diagnostic({"transform.selection_dropped", "note", selection_note(dropped, replaced), ""});
  }
  follow_selection();
  return {};
}

base::Expected<void> WorkstationModel::apply_transform_to_copy(const std::string& argument) {
  const TransformSession& open = *transform_session();
  if (detail::design_in(application.project(), open.design_id()) == nullptr) {
    return refused(transform_error("no_transform"));
  }
  // A name given with the command wins over the session's own.
  application::ForkDesign fork{open.design_id(), argument.empty() ? session_copy_name() : argument,
                               fork_change(open.staged()->request)};
  if (base::Expected<void> done = application.dispatch({"design.fork", std::move(fork)}); !done) return done;
  close_session();
  rebuild_focus_graph();
  follow_selection();
  return {};
}

base::Expected<void> WorkstationModel::set_pending_copy_name(const std::string& argument) {
  // The typed name is set aside for a moment so that session_copy_name answers with what it offers
  // without one, and is then put back.
  std::optional<std::string> kept = std::exchange(copy_name_for_session, std::nullopt);
  const std::string offered = session_copy_name();
  copy_name_for_session = std::move(kept);
  // The offered name keeps following the settings until another is typed.
  if (argument == offered) {
    copy_name_for_session.reset();
    return {};
  }
  // The name is stored before it is checked, so a refused one is kept as typed beside its error.
  // An accepted one is replaced by the checked form.
  copy_name_for_session = argument;
  base::Expected<std::string> checked = application::copy_name(application.project(), argument, std::nullopt);
  if (!checked) return std::unexpected(std::move(checked.error()));
  copy_name_for_session = std::move(*checked);
  return {};
}

}  // namespace orvel::shell
