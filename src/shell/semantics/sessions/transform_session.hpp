#pragma once

// One whole-design transform being set up before it is applied: the user
// picks a transform (stretch, gear, rotate, center, reflect, tangent ratio,
// round angles), changes its settings one at a time, and after every change
// the session stages the request on a copy of the Work through the
// application's preview. Nothing here changes the Work: applying sends the
// staged request through the application's dispatch, elsewhere.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "authoring/meets/meets.hpp"
#include "authoring/transform/transform.hpp"
#include "base/base.hpp"
#include "geometry/geometry.hpp"

namespace orvel::shell {

enum class TransformKind : std::uint32_t {
  stretch = 0,
  gear = 1,
  rotate = 2,
  center = 3,
  reflect = 4,
  tangent_ratio = 5,
  round_angles = 6,
};

// The line of the gear a length or a mirror lies on.
enum class IndexLine : std::uint32_t { zero = 0, quarter = 1 };

// How the replaced half of a reflection is formed: the kept half's mirror
// image, or the kept half turned 180° about the axis.
enum class ReflectImage : std::uint8_t { mirror = 0, axis = 1 };

// Why a tangent ratio changes: the angles for a stone of another RI, or a
// higher or lower crown or pavilion in the same material.
enum class TangentReason : std::uint32_t { material = 0, proportions = 1 };

// A refusal of the transform session: the shell's own finding, subject
// `text`.
base::Diagnostic transform_error(base::Code code, std::string text = {});

// An adaptation (tangent ratio, round angles) changes the design's angles to
// a purpose rather than moving it, so it is never applied by the apply key.
bool adaptation(TransformKind kind) noexcept;
// The starter command of the kind; a value outside the table reads row 0.
std::string_view transform_starter(TransformKind kind) noexcept;
// The design command of the kind; a value outside the table reads row 0.
std::string_view transform_command(TransformKind kind) noexcept;
// The kind whose starter command is exactly this text (letter case counts).
std::optional<TransformKind> transform_of_starter(std::string_view starter) noexcept;

// The tangent-ratio setting of one half: the tier whose angle is typed and
// the angle (radians) that tier is to reach.
struct HalfSetting {
  std::optional<base::TierId> reference;
  std::optional<double> angle;

  friend bool operator==(const HalfSetting&, const HalfSetting&) = default;
};

// Every setting of every kind, one plain record; each change of a setting
// replaces the whole record.
struct TransformSettings {
  double ratio = 1.0;
  IndexLine line = IndexLine::zero;
  authoring::IndexPolicy policy = authoring::IndexPolicy::between;
  std::uint32_t gear = 0;
  double notches = 0.0;
  authoring::DesignHalf half = authoring::DesignHalf::whole;  // also the scope of rounding
  bool keep_outline = true;
  bool center_x = false;
  bool center_y = false;
  bool center_z = false;
  authoring::CenterOn center_on = authoring::CenterOn::volume;
  geometry::Vec3 point{};
  std::optional<IndexLine> mirror;
  ReflectImage image = ReflectImage::mirror;
  bool keep_half = true;  // the positive half
  bool on_meet = false;   // the centre is the candidate meet `meet`
  std::uint64_t meet = 0;
  TangentReason reason = TangentReason::proportions;
  HalfSetting crown;
  HalfSetting pavilion;
  std::optional<double> target_ri;
  std::optional<double> step;  // radians
  std::vector<base::TierId> round_tiers;

  friend bool operator==(const TransformSettings&, const TransformSettings&) = default;
};

// One successful staging: what applying sends, and what the preview of it
// gave.
struct TransformState {
  application::CommandRequest request;
  application::AuthoringPreview preview;
};

enum class TransformSessionState : std::uint32_t {
  nothing_set = 0,
  unchanged = 1,
  appliable = 2,
  refused = 3,
};

// How a session reaches the application's preview. The session normally
// calls `Application::preview`; a test or benchmark may stand between them.
using TransformPreview = std::function<base::Expected<application::AuthoringPreview>(
    application::PreviewRequest)>;

class TransformSession {
 public:
  // Default settings, nothing staged ("transform_unchanged"), evaluation 0.
  TransformSession(TransformKind kind, base::DesignId design, std::uint64_t revision,
                   std::uint64_t work_generation);

  // A session on the current design with settings read from its stone;
  // nothing staged yet. Refused with "live_facet_needs_design" without a
  // current design and "invalid_transform" when it has no stone.
  static base::Expected<TransformSession> begin(const application::Application& application,
                                                TransformKind kind,
                                                std::uint64_t work_generation);

  // Stages the settings and records which setting a refusal belongs to,
  // with the text the user typed for it.
  void set(const application::Application& application, TransformSettings settings,
           std::string_view setting, std::string typed);
  void set(const application::Application& application, const TransformPreview& preview,
           TransformSettings settings, std::string_view setting, std::string typed);

  // Takes the settings and stages them through the application's preview.
  void stage(const application::Application& application, TransformSettings settings,
             std::string_view setting);
  void stage(const TransformPreview& preview, TransformSettings settings,
             std::string_view setting);

  // Puts the candidate meets in view order, nearest first.
  void order_meets(const geometry::Vec3& eye, const geometry::Vec3& target, bool perspective);

  TransformSessionState state() const noexcept;

  // The gear was chosen from a stretch's gear ranking.
  void mark_after_stretch() noexcept { after_stretch_ = true; }
  bool after_stretch() const noexcept { return after_stretch_; }

  TransformKind kind() const noexcept { return kind_; }
  const TransformSettings& settings() const noexcept { return settings_; }
  const geometry::Outline& outline() const noexcept { return outline_; }
  std::uint32_t design_gear() const noexcept { return design_gear_; }
  const std::vector<authoring::StoneMeet>& meets() const noexcept { return meets_; }
  const base::Expected<TransformState>& staged() const noexcept { return staged_; }
  bool appliable() const noexcept { return staged_.has_value(); }
  const base::DesignId& design_id() const noexcept { return design_id_; }
  std::uint64_t revision() const noexcept { return revision_; }
  std::uint64_t work_generation() const noexcept { return work_generation_; }
  std::uint64_t evaluation() const noexcept { return evaluation_; }
  std::string_view last_setting() const noexcept { return last_setting_; }
  std::string_view refused_setting() const noexcept { return refused_setting_; }
  std::string_view refused_text() const noexcept { return refused_text_; }

 private:
  std::optional<base::Diagnostic> refusal() const;
  std::optional<application::PreviewRequest> request() const;

  TransformKind kind_;
  TransformSettings settings_;
  bool primary_set_ = false;
  bool after_stretch_ = false;
  std::string last_setting_;
  std::string refused_setting_;
  std::string refused_text_;
  geometry::Outline outline_;
  std::uint32_t design_gear_ = 0;
  std::vector<authoring::StoneMeet> meets_;
  base::Expected<TransformState> staged_;
  base::DesignId design_id_;
  std::uint64_t revision_ = 0;
  std::uint64_t work_generation_ = 0;
  std::uint64_t evaluation_ = 0;
};

// The session no longer fits the Work: the workstation's work generation
// moved on, the design is gone, or the Work's revision changed. A stale
// session must be closed, never applied.
namespace detail {

// The design of the project with this id, or null when it is gone.
const domain::Design* design_in(const project::Project& project, const base::DesignId& id);

}  // namespace detail

bool stale(const TransformSession& session, const application::Application& application,
           std::uint64_t work_generation);

}  // namespace orvel::shell
