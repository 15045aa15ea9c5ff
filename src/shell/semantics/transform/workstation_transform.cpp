// The transform session's side of the model: what blocks a transform
// command, the panel's nodes and the name of a copy made by applying.

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "plan/plan.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {
namespace {

// A copy's name must stay under the 78 bytes of a GemCad heading line.
constexpr std::size_t name_limit = 78;
constexpr std::size_t cut_width = 74;  // leaves room for "..." within the limit

// Only the title is shortened, not the suffix, since the suffix is what tells copies apart. With
// ", copy" (6 bytes) a title of 71 bytes is kept whole at 77 bytes, while one of 72 would reach 78
// and is split at width 68, so that 68 + 3 + 6 is 77 again.
std::string fit(const std::string& title, const std::string& suffix) {
  if (title.size() + suffix.size() < name_limit) return title + suffix;
  // The inner minimum keeps the unsigned subtraction from wrapping when the suffix is long and
  // leaves a width of at least 1.
  const unsigned width = static_cast<unsigned>(cut_width - std::min(cut_width - 1, suffix.size()));
  const std::vector<std::string> lines = plan::split_line(title, width);
  return (lines.empty() ? std::string() : lines.front()) + "..." + suffix;
}

// Both the name and the title count, since either may be what a design is shown under. The source
// design is among those compared.
bool taken(const project::Project& project, const std::string& name) {
  return std::any_of(project.designs.begin(), project.designs.end(),
                     [&](const domain::Design& design) {
                       return design.name == name || domain::design_title(design) == name;
                     });
}

// A verb some kind offers; any other verb is no transform command at all.
bool offered_anywhere(std::string_view verb) {
  // Asks the kinds by number, 0 to 6. The bound is written by hand, so a kind numbered 7 would not
  // be asked until it is raised.
  for (std::uint32_t kind = 0; kind < 7; ++kind) {
    if (offers(static_cast<TransformKind>(kind), verb)) return true;
  }
  return false;
}

// Whether the staged transform may be applied, and why not.
std::optional<base::Diagnostic> apply_check(const TransformSession& session) {
  // When the session is not appliable its staged result must hold an error, or reading it below is
  // undefined. An empty error list means the transform moves nothing; otherwise only the first
  // diagnostic is reported.
  if (session.appliable()) return std::nullopt;
  const base::Diagnostics& failure = session.staged().error();
  if (failure.empty()) return transform_error("transform_unchanged");
  return failure.front();
}

}  // namespace

std::span<const std::string_view, 3> transform_header_controls() noexcept {
  // Static storage keeps the array alive after the return, as the span only points into it.
  static constexpr std::array<std::string_view, 3> controls{ids::transform_apply, ids::transform_apply_copy,
                                                            ids::transform_cancel};
  return controls;
}

std::string default_copy_name(const project::Project& project, const domain::Design& design,
                              std::optional<double> ri) {
  const std::string title = domain::design_title(design);
  // The number is written in a fixed locale, so the same RI gives the same name whatever locale
  // the user reads in. Without an RI this stays empty and the first candidate is the title with ",
  // copy".
  const std::string base =
      ri ? " for RI " +
               quantities::text(quantities::Quantity::refractive_index, *ri, NumericLocale::en_us)
         : std::string();
  std::string name = fit(title, ri ? base : std::string(", copy"));
  // Counting starts at 2 because the unnumbered name is the first try: "T, copy" is followed by
  // "T, copy 2", and "T for RI x" by "T for RI x, copy 2". Each try is fitted again, as a longer
  // number leaves less room for the title.
  for (std::uint64_t n = 2; taken(project, name); ++n) {
    name = fit(title, base + ", copy " + detail::count_text(n));
  }
  return name;
}

// No value means the command may run. dispatch_transform asks this first, and the steps behind it
// dereference the session and its staged state on the strength of the answer.
std::optional<base::Diagnostic> WorkstationModel::transform_block(std::string_view verb,
                                                                  std::string_view argument) const {
  const TransformSession* open = transform_session();
  if (open == nullptr) return transform_error("no_transform");
  // These two need no more than an open session; set_pending_copy_name checks the name itself.
  if (verb == "cancel" || verb == "setCopyName") return std::nullopt;
  if (verb == "applyToCopy") {
    if (std::optional<base::Diagnostic> refused = apply_check(*open)) return refused;
    // The same choice is made in apply_transform_to_copy, so the name checked here is the one the
    // copy is given.
    const std::string name = argument.empty() ? session_copy_name() : std::string(argument);
    const base::Expected<std::string> checked =
        application::copy_name(application.project(), name, std::nullopt);
    if (!checked) return checked.error().front();
    return std::nullopt;
  }
  if (verb == "apply") {
    // Applying a change of angles by its key is refused; the diagnostic carries the key pressed
    // and the key for applying to a copy, so the message can name both.
    if (argument == "key" && adaptation(open->kind())) {
      base::Diagnostic refused = transform_error("adaptation_apply_no_key");
      refused.parameters.push_back({"key", key_for("transform.apply", "key")});
      refused.parameters.push_back({"copy_key", key_for("transform.applyToCopy", "")});
      return refused;
    }
    if (!argument.empty()) return transform_error("invalid_transform_value", std::string(argument));
    return apply_check(*open);
  }
  // Two refusals are kept apart: a verb that no kind offers is an unknown command, while one that
  // another kind offers is only out of place here.
  if (!offered_anywhere(verb)) return transform_error("unknown_shell_command", std::string(verb));
  if (!offers(open->kind(), verb))
    return transform_error("transform_setting_not_offered", std::string(verb));
  // Using a gear applies the staged change first, so that change must be appliable. The gear must
  // also be in the staged ranking and differ from the design's own; text that is not a whole
  // number is refused like an unranked gear.
  if (verb == "useGear") {
    if (std::optional<base::Diagnostic> refused = apply_check(*open)) return refused;
    const std::optional<std::uint32_t> gear = whole_number(argument);
    const staged::Report* report = staged::report(*open);
    const bool ranked =
        gear && report != nullptr &&
        std::any_of(staged::gear_ranking(*report).begin(), staged::gear_ranking(*report).end(),
                    [&](const domain::GearFit& fit) { return fit.gear == *gear; });
    if (!ranked) return transform_error("invalid_transform_value", std::string(argument));
    if (*gear == open->design_gear())
      return transform_error("transform_unchanged", std::string(argument));
    return std::nullopt;
  }
  if (verb == "useCriticalMargin" || verb == "useIndexRatio") {
    // fill_transform computes the same pair again and writes it into the settings, so an empty
    // value has to be stopped here.
    const auto [pavilion, crown] =
        fills_of(detail::design_in(application.project(), open->design_id()), open->settings());
    if (!(verb == "useCriticalMargin" ? pavilion : crown))
      return transform_error("tangent_fill_needs_ri");
    return std::nullopt;
  }
  if ((verb == "nextMeet" || verb == "previousMeet") && open->meets().empty()) {
    return transform_error("invalid_transform_value", std::string(verb));
  }
  return std::nullopt;
}

std::string WorkstationModel::session_copy_name() const {
  // A name the user typed wins. Otherwise the name is worked out anew on each call, which is how
  // it follows the settings.
  if (dialogs.copy_name_for_session) return *dialogs.copy_name_for_session;
  const TransformSession* open = transform_session();
  if (open == nullptr) return {};
  const domain::Design* design = detail::design_in(application.project(), open->design_id());
  if (design == nullptr) return {};
  const TransformSettings& settings = open->settings();
  // The RI goes into the name only for a tangent ratio made for another material; with no target
  // RI set yet, the name falls back to ", copy".
  const bool material =
      open->kind() == TransformKind::tangent_ratio && settings.reason == TangentReason::material;
  return default_copy_name(application.project(), *design,
                           material ? settings.target_ri : std::nullopt);
}

void WorkstationModel::open_session(TransformSession opened) {
  slot.session = std::move(opened);
  // A typed name belongs to the session it was typed in; kept, it would be offered for the next
  // one.
  dialogs.copy_name_for_session.reset();
}

}  // namespace orvel::shell
