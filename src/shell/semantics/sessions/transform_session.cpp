// The transform session: opening it on the current design with settings
// read from its stone, building the one request its settings describe,
// staging that request through the application's preview, and keeping track
// of which setting a refusal belongs to.
#include "shell/semantics/sessions/transform_session.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <variant>

#include "application/design_facts.hpp"
#include "domain/display.hpp"
#include "shell/semantics/sessions/live_facet_session.hpp"
#include "shell/semantics/words/shell_error.hpp"
#include "viewport/viewport.hpp"

namespace orvel::shell {
namespace {

// Turns a record of settings into one preview request, runs it, and keeps the outcome as the
// session's staged state. begin() reads the starting settings from the current design and its
// solid. Later changes go through set(), which calls stage() to store the settings, take a staging
// number, build the request and file the result as a success, a refusal or "unchanged". set() then
// compares the refusals before and after staging to decide which setting carries the current one.
// state() is derived from what stage() left behind, and stale() checks that the Work is still the
// one the session was opened on.
struct KindRow {
  TransformKind kind;
  std::string_view starter;
  std::string_view command;
};

// Rows stand in the order of the enumeration's values, because row_of() uses the value as an
// index: rotate is 2 and must stay the third row. A new kind needs its row at the matching
// position and a larger array size.
constexpr std::array<KindRow, 7> kinds{{
    {TransformKind::stretch, "transform.stretch", "design.scaleOutline"},
    {TransformKind::gear, "transform.gear", "design.setGear"},
    {TransformKind::rotate, "transform.rotate", "design.rotate"},
    {TransformKind::center, "transform.center", "design.center"},
    {TransformKind::reflect, "transform.reflect", "design.reflect"},
    {TransformKind::tangent_ratio, "transform.tangentRatio", "design.tangentRatio"},
    {TransformKind::round_angles, "transform.roundAngles", "design.roundAngles"},
}};

// The cast to an unsigned number leaves one bound to check; a value of 7 or more falls back to the
// stretch row instead of reading past the table.
const KindRow& row_of(TransformKind kind) noexcept {
  const auto index = static_cast<std::uint32_t>(kind);
  return index < kinds.size() ? kinds[index] : kinds[0];
}

// Shared marker for "the settings change nothing": stage() files it, while refusal() and state()
// compare against it so that it is never reported as a refusal.
constexpr base::Code unchanged_code = "transform_unchanged";

base::Expected<TransformState> nothing_staged() {
  return base::failure<TransformState>(transform_error(unchanged_code));
}

// The settings that make a staging count as the user's own choice of the
// transform; before the first of them the session says nothing about the
// staged result.
bool primary(TransformKind kind, std::string_view setting, const TransformSettings& settings) {
  // Selects by kind first, so a setting name that belongs to another kind does not count.
  switch (kind) {
    case TransformKind::stretch: return setting == "setRatio";
    case TransformKind::gear: return setting == "setGear";
    case TransformKind::rotate: return setting == "setNotches";
    case TransformKind::center:
      // An axis counts only when it was switched on: "centerX" with center_x now false is no
      // choice. Switching it off later does not undo an earlier choice, since stage() keeps the
      // flag once it is set.
      return (setting == "centerX" && settings.center_x) ||
             (setting == "centerY" && settings.center_y) ||
             (setting == "centerZ" && settings.center_z);
    case TransformKind::reflect: return setting == "setMirror";
    case TransformKind::tangent_ratio:
      return setting == "setCrownAngle" || setting == "setPavilionAngle" ||
             setting == "useCriticalMargin" || setting == "useIndexRatio";
    case TransformKind::round_angles: return setting == "setStep";
  }
  // Reached only by a kind outside the enumeration, as every named case returns.
  return false;
}

// A half is asked for only when both its reference tier and its angle are present; begin() may
// fill in the reference alone, which by itself requests nothing.
std::optional<application::HalfAsk> asked(const HalfSetting& half) {
  if (!half.reference || !half.angle) return std::nullopt;
  return application::HalfAsk{*half.reference, *half.angle};
}

std::uint32_t line_number(IndexLine line) noexcept { return line == IndexLine::zero ? 0U : 1U; }

// The result points into the design's own tier list, so it holds only as long as that list is
// unchanged; null when no tier has the id.
const domain::Tier* tier_in(const domain::Design& design, const base::TierId& id) {
  const auto found = std::find_if(design.tiers.begin(), design.tiers.end(),
                                  [&](const domain::Tier& tier) { return tier.id == id; });
  return found == design.tiers.end() ? nullptr : &*found;
}

// The setting that owns a refusal naming one of the tangent ratio's
// reference tiers: the angle typed for that tier, whichever setting was
// changed last.
std::optional<std::string_view> owner_of(const base::Diagnostic& refusal,
                                         const domain::Design* design,
                                         const TransformSettings& settings) {
  if (design == nullptr) return std::nullopt;
  // A refusal names its tier by stable key while the settings hold tier ids, so the id is first
  // looked up in the design and the keys are compared. A half without a reference, or whose tier
  // is gone, owns nothing.
  const auto names = [&](const HalfSetting& half) {
    if (!half.reference) return false;
    const domain::Tier* tier = tier_in(*design, *half.reference);
    return tier != nullptr && tier->stable_key == refusal.subject;
  };
  // The crown is asked first, so it takes the refusal if both halves refer to the same tier.
  if (names(settings.crown)) return "setCrownAngle";
  if (names(settings.pavilion)) return "setPavilionAngle";
  return std::nullopt;
}

}  // namespace

base::Diagnostic transform_error(base::Code code, std::string text) {
  return detail::shell_error(code, std::move(text));
}

bool adaptation(TransformKind kind) noexcept {
  return kind == TransformKind::tangent_ratio || kind == TransformKind::round_angles;
}

std::string_view transform_starter(TransformKind kind) noexcept { return row_of(kind).starter; }

std::string_view transform_command(TransformKind kind) noexcept { return row_of(kind).command; }

std::optional<TransformKind> transform_of_starter(std::string_view starter) noexcept {
  for (const KindRow& row : kinds) {
    if (row.starter == starter) return row.kind;
  }
  return std::nullopt;
}

// The staged result starts as the "unchanged" failure rather than empty, so staged() can be read
// before the first staging.
TransformSession::TransformSession(TransformKind kind, base::DesignId design,
                                   std::uint64_t revision, std::uint64_t work_generation)
    : kind_(kind),
      staged_(nothing_staged()),
      design_id_(design),
      revision_(revision),
      work_generation_(work_generation) {}

base::Expected<TransformSession> TransformSession::begin(
    const application::Application& application, TransformKind kind,
    std::uint64_t work_generation) {
  const domain::Design* design = application.current_design();
  if (design == nullptr) {
    return base::failure<TransformSession>(transform_error("live_facet_needs_design"));
  }
  const application::StoneFacts facts = application.stone_facts(design->id);
  if (!facts.solid) return base::failure<TransformSession>(transform_error("invalid_transform"));
  const geometry::Solid& solid = *facts.solid;

  TransformSession session(kind, design->id, application.revision(), work_generation);
  session.outline_ = geometry::outline(solid);
  session.design_gear_ = design->gear.count;

  TransformSettings& settings = session.settings_;
  const geometry::Outline& outline = session.outline_;
  settings.ratio = outline.lw();
  // Round means that length and width differ by no more than a billionth of the length: for a
  // length of 10 the allowance is 0.00000001. The relative bound keeps the test independent of the
  // stone's size.
  const bool round = outline.length() - outline.width() <= outline.length() * 1e-9;
  // The condition groups as (round || long on the zero line), so a round outline, which has no
  // longer direction, takes the zero line.
  settings.line = round || outline.long_on_zero_line() ? IndexLine::zero : IndexLine::quarter;
  settings.gear = design->gear.count;

  if (kind == TransformKind::center) {
    for (authoring::StoneMeet& meet : authoring::stone_meets(*design, solid, {}, 0.0)) {
      // Only meets with a defining value are kept, because request() hands that value on as the
      // construction point. Moving out is fine here, as the list is a temporary of this loop.
      if (meet.defining) session.meets_.push_back(std::move(meet));
    }
  }
  if (kind == TransformKind::tangent_ratio) {
    settings.crown.reference =
        authoring::default_reference(*design, solid, authoring::DesignHalf::crown);
    settings.pavilion.reference =
        authoring::default_reference(*design, solid, authoring::DesignHalf::pavilion);
    const application::WorkingRi working = application::working_material(*design);
    if (working.material) {
      const double working_ri = working.material->refractive_index;
      // Filled in whenever the working material is known, even if the reason stays `proportions`;
      // request() passes it on only for the reason `material`.
      settings.target_ri = working_ri;
      // The application calls the designed RI of its facts `designed`.
      const std::optional<double> designed =
          application::ri_facts(*design, nullptr, std::nullopt).designed;
      // The two indices are compared as they would be displayed, so a difference too small to show
      // does not switch the reason to `material`.
      if (designed && !domain::display::same_shown(domain::display::Quantity::refractive_index,
                                                   working_ri, *designed)) {
        settings.reason = TangentReason::material;
      }
    }
  }
  // Takes a number although nothing is staged yet, so a consumer that remembers the number of an
  // earlier session sees a change.
  session.evaluation_ = next_staging();
  return session;
}

// The one request the settings describe, or none while they describe no
// change at all. The application's requests name the settings their own
// way (`target_lw`, `index_policy`, `through_axis`, ...); they are all
// filled here.
std::optional<application::PreviewRequest> TransformSession::request() const {
  const TransformSettings& s = settings_;
  // Wraps a transform of the whole design with the design id and index policy; kinds with a
  // request type of their own are built directly instead.
  const auto whole = [&](authoring::TransformRequest transform) {
    return application::PreviewRequest(
        application::TransformDesign{design_id_, std::move(transform), s.policy});
  };
  switch (kind_) {
    case TransformKind::stretch:
      return application::StretchOutline{design_id_, s.ratio,
                                         static_cast<int>(line_number(s.line)), s.policy};
    case TransformKind::gear: return whole(authoring::Regear{s.gear});
    case TransformKind::rotate:
      return whole(authoring::Rotate{s.notches, s.half, s.keep_outline});
    case TransformKind::center: {
      // Without an axis there is nothing to center, and stage() files the missing request as
      // "unchanged" without calling the preview.
      if (!s.center_x && !s.center_y && !s.center_z) return std::nullopt;
      authoring::Center center{{s.center_x, s.center_y, s.center_z}, s.center_on, s.point, {}};
      // The picked meet overrides both center_on and the typed point. If the index is outside the
      // list, the values already set from the settings remain in force.
      if (s.on_meet && s.meet < meets_.size() && meets_[s.meet].defining) {
        const authoring::StoneMeet& meet = meets_[s.meet];
        center.on = authoring::CenterOn::point;
        center.point = meet.position;
        center.meet = domain::ConstructionPoint(*meet.defining);
      }
      return whole(center);
    }
    case TransformKind::reflect:
      if (!s.mirror) return std::nullopt;
      return whole(authoring::Reflect{line_number(*s.mirror), s.keep_half,
                                      s.image == ReflectImage::axis});
    case TransformKind::tangent_ratio: {
      application::TangentRatioRequest ratio;
      ratio.design = design_id_;
      ratio.crown = asked(s.crown);
      ratio.pavilion = asked(s.pavilion);
      // One complete half is enough. With a crown angle typed and no pavilion angle, the request
      // carries the crown and leaves the pavilion empty.
      if (!ratio.crown && !ratio.pavilion) return std::nullopt;
      ratio.reason = static_cast<int>(s.reason);
      if (s.reason == TangentReason::material) ratio.target_ri = s.target_ri;
      return ratio;
    }
    case TransformKind::round_angles:
      if (!s.step) return std::nullopt;
      return application::RoundAnglesRequest{design_id_, *s.step, static_cast<int>(s.half),
                                             s.round_tiers};
  }
  return std::nullopt;
}

void TransformSession::stage(const application::Application& application,
                             TransformSettings settings, std::string_view setting) {
  // The lambda holds the application by reference, which suffices because the preview is called
  // before this function returns and is not stored.
  stage(TransformPreview([&application](application::PreviewRequest request) {
          return application.preview(std::move(request));
        }),
        std::move(settings), setting);
}

void TransformSession::stage(const TransformPreview& preview, TransformSettings settings,
                             std::string_view setting) {
  // The settings must be stored first: both primary() and request() below read settings_.
  settings_ = std::move(settings);
  // Once true, the flag stays true for the life of the session, so a later change to a secondary
  // setting still reports its result.
  primary_set_ = primary_set_ || primary(kind_, setting, settings_);
  last_setting_ = std::string(setting);
  // The number is taken before the outcome is known, so an unchanged or refused staging is noticed
  // as well.
  evaluation_ = next_staging();

  std::optional<application::PreviewRequest> request = this->request();
  if (!request) {
    staged_ = nothing_staged();
    return;
  }
  // The command is filled with a copy of the payload before the request is moved into the preview;
  // reversing the two would copy from a moved-from request. The command kept for applying thus
  // carries the same values that were previewed.
  application::CommandRequest command{std::string(transform_command(kind_)), {}};
  std::visit([&](const auto& payload) { command.payload = payload; }, *request);
  base::Expected<application::AuthoringPreview> previewed = preview(std::move(*request));
  if (previewed) {
    staged_ = TransformState{std::move(command), std::move(*previewed)};
  } else if (!previewed.error().empty() &&
             previewed.error().front().code == "authoring_no_change") {
    // The preview's own "no change" answer is folded into the session's code, so callers see one
    // result whether the request was missing or had no effect.
    staged_ = nothing_staged();
  } else {
    staged_ = std::unexpected(std::move(previewed.error()));
  }
}

// Yields the first diagnostic of a failed staging, and nothing before a primary setting has been
// made or when the failure only means "unchanged".
std::optional<base::Diagnostic> TransformSession::refusal() const {
  if (!primary_set_ || staged_ || staged_.error().empty()) return std::nullopt;
  const base::Diagnostic& first = staged_.error().front();
  if (first.code == unchanged_code) return std::nullopt;
  return first;
}

void TransformSession::set(const application::Application& application,
                           TransformSettings settings, std::string_view setting,
                           std::string typed) {
  set(application,
      TransformPreview([&application](application::PreviewRequest request) {
        return application.preview(std::move(request));
      }),
      std::move(settings), setting, std::move(typed));
}

void TransformSession::set(const application::Application& application,
                           const TransformPreview& preview, TransformSettings settings,
                           std::string_view setting, std::string typed) {
  // Must be read before stage(), which overwrites the staged result it is taken from.
  const std::optional<base::Diagnostic> before = refusal();
  stage(preview, std::move(settings), setting);
  const std::optional<base::Diagnostic> after = refusal();
  if (!after) {
    refused_setting_.clear();
    refused_text_.clear();
    return;
  }
  std::optional<std::string_view> owner;
  if (kind_ == TransformKind::tangent_ratio) {
    owner = owner_of(*after, detail::design_in(application.project(), design_id_), settings_);
  }
  if (owner) {
    // The owner already carries the refusal, so its text changes only when the owner itself was
    // typed again. If "setCrownAngle" is refused and another setting is then changed, the typed
    // crown angle stays.
    if (refused_setting_ == *owner) {
      if (setting == *owner) refused_text_ = std::move(typed);
    } else {
      refused_setting_ = std::string(*owner);
      // When the refusal moves to an angle other than the setting just changed, the typed text
      // belongs to a different setting, so the owner gets an empty text.
      refused_text_ = setting == *owner ? std::move(typed) : std::string();
    }
    return;
  }
  // An identical refusal after changing a different setting was not caused by that change, so it
  // stays with the setting that first met it. A different refusal, or the same setting typed
  // again, falls through and is recorded below.
  if (before == after && !refused_setting_.empty() && refused_setting_ != setting) return;
  refused_setting_ = std::string(setting);
  refused_text_ = std::move(typed);
}

// Rebuilds the list in a new order. TransformSettings::meet is a position in this list, so an
// index is meaningful only for the order in force when it was read; an already staged request
// holds the meet's position itself and is unaffected.
void TransformSession::order_meets(const geometry::Vec3& eye, const geometry::Vec3& target,
                                   bool perspective) {
  if (meets_.empty()) return;
  std::vector<geometry::Vec3> positions;
  positions.reserve(meets_.size());
  for (const authoring::StoneMeet& meet : meets_) positions.push_back(meet.position);
  // Meets at one place in the view come in the order of their facets'
  // labels, so the order never hangs on how the solid listed its vertices.
  const std::vector<std::uint64_t> order = viewport::order_by_view(
      std::span<const geometry::Vec3>(positions), eye, target, perspective,
      [this](std::uint64_t a, std::uint64_t b) { return meets_[a].facets < meets_[b].facets; });
  std::vector<authoring::StoneMeet> ordered;
  ordered.reserve(meets_.size());
  // Each meet is moved out once, which relies on the order naming every index a single time.
  for (const std::uint64_t index : order) ordered.push_back(std::move(meets_[index]));
  meets_ = std::move(ordered);
}

// The primary flag is tested first, so a session can report `nothing_set` while appliable() is
// already true, for example after a stretch staged by a setting other than "setRatio".
TransformSessionState TransformSession::state() const noexcept {
  if (!primary_set_) return TransformSessionState::nothing_set;
  if (staged_) return TransformSessionState::appliable;
  if (staged_.error().empty() || staged_.error().front().code == unchanged_code) {
    return TransformSessionState::unchanged;
  }
  return TransformSessionState::refused;
}

namespace detail {

// The pointer leads into the project's design list and should be looked up again after the project
// changes, not kept.
const domain::Design* design_in(const project::Project& project, const base::DesignId& id) {
  const auto found = std::find_if(project.designs.begin(), project.designs.end(),
                                  [&](const domain::Design& design) { return design.id == id; });
  return found == project.designs.end() ? nullptr : &*found;
}

}  // namespace detail

// Numbers are compared for inequality, not order, so a revision that went back also makes the
// session stale. The design is looked up by id in the whole project, so making another design
// current does not by itself count here.
bool stale(const TransformSession& session, const application::Application& application,
           std::uint64_t work_generation) {
  return work_generation != session.work_generation() ||
         detail::design_in(application.project(), session.design_id()) == nullptr ||
         application.revision() != session.revision();
}

}  // namespace orvel::shell
