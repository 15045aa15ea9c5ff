// The viewport panel's constant tables, the model's requests carried out on
// the controller, and the small geometry of the image: its tiles, the pick
// ray's text and what a click on the tier on the mast's stone locks.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The name is also the argument a "view" request must match exactly, so renaming an entry changes
// which requests are understood.
constexpr std::array<NamedView, 5> views{{
    {"3/4", viewport::StandardView::three_quarter},
    {"Crown", viewport::StandardView::crown},
    {"Pavilion", viewport::StandardView::pavilion},
    {"Profile", viewport::StandardView::profile},
    {"Side", viewport::StandardView::side},
}};

// As with the views, the label doubles as the exact argument of a "lighting" request.
constexpr std::array<LightingRig, 8> rigs{{
    {renderer::LightingModel::studio, "Studio"},
    {renderer::LightingModel::jeweler_spot, "Jeweler's Spot"},
    {renderer::LightingModel::angular_return_preview, "Angular Dome (3D)"},
    {renderer::LightingModel::contrast_scope_preview, "Contrast Scope (3D)"},
    {renderer::LightingModel::iso_preview, "ISO-like (preview)"},
    {renderer::LightingModel::cos_preview, "COS-like (preview)"},
    {renderer::LightingModel::sc2_preview, "SC2-like (preview)"},
    {renderer::LightingModel::rnd_preview, "RND-like (preview)"},
}};

// The angles must run from smallest to largest: a "head_shadow" request takes the first and last
// as its bounds and drops a value outside them instead of clamping it.
constexpr std::array<double, 4> shadows = head_shadow_angles;

// A number of a request's argument; infinities and NaN read as nothing, so
// a setting never becomes one that compares unequal to itself.
std::optional<double> number(std::string_view text, NumericLocale locale) {
  const std::optional<double> value = quantities::parse(text, locale);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// "r;g;b": each component from 0.01 to 1 when it reads (a body passes at
// most all the light, and a float holds no larger number safely), 0 when it
// does not or is missing; the text is cut into at most three parts.
renderer::Color body_colour(std::string_view text, NumericLocale locale) {
  // "0.5;2" gives 0.5, then 2 clamped to 1, and the missing third component stays 0. The third
  // part is all the remaining text, including any further semicolon.
  std::array<float, 3> rgb{0.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t cut = i < 2 ? text.find(';') : std::string_view::npos;
    const std::string_view part = text.substr(0, cut);
    if (const std::optional<double> value = number(part, locale)) {
      rgb[i] = static_cast<float>(std::clamp(*value, 0.01, 1.0));
    }
    // The break must come before remove_prefix: npos + 1 wraps to 0, so nothing would be removed
    // and the same part would fill the next component too.
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return renderer::Color{rgb[0], rgb[1], rgb[2], 1.0f};
}

double squared(double x) { return x * x; }

double distance_to_segment(ImVec2 p, ImVec2 a, ImVec2 b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // This is the squared length, which lets the dot product divided by it give the position along
  // the segment as a fraction without a root. It is 0 when both ends coincide, and t then stays 0,
  // which measures to a.
  const double length = dx * dx + dy * dy;
  double t = length > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
  // Clamping keeps the nearest point on the segment rather than on its endless line. For p (5,4),
  // a (0,0) and b (2,0), t is 10 / 4 = 2.5, cut to 1, and the distance to b is 5.
  t = std::clamp(t, 0.0, 1.0);
  return std::sqrt(squared(p.x - (a.x + t * dx)) + squared(p.y - (a.y + t * dy)));
}

std::string decimal(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars always has room here and its error code
  // needs no test.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

}  // namespace

std::span<const NamedView> standard_views() { return views; }
std::span<const LightingRig> lighting_rigs() { return rigs; }
std::span<const double> head_shadows() { return shadows; }

// Returns a reference into the frame context, so the request that sets the flag and the toolbar
// that clears it share one variable.
bool& more_requested() { return frame_context().panes.more_requested; }

// Verbs that act on the camera, mode, labels or "More" return early. The rest edit a copy of the
// preview settings, which goes back to the controller in one call at the end; a value that does
// not read leaves its setting as it was.
void apply_viewport_request(viewport::Controller& controller, const ViewportRequest& request,
                            NumericLocale locale) {
  const std::string_view verb = request.verb;
  const std::string& argument = request.argument;
  if (verb == "more") {
    more_requested() = true;
    return;
  }
  if (verb == "view") {
    const auto named = std::find_if(views.begin(), views.end(),
                                    [&](const NamedView& view) { return view.name == argument; });
    if (named == views.end()) return;
    viewport::OrbitCamera camera = viewport::standard_view(named->view);
    // A standard view brings its own projection; the one in use is copied over it so that changing
    // the view does not also switch between perspective and orthographic.
    camera.projection = controller.camera().projection;
    controller.set_camera(camera, "view");
    return;
  }
  if (verb == "projection") {
    viewport::OrbitCamera camera = controller.camera();
    // Any argument other than "orthographic" selects perspective.
    camera.projection = argument == "orthographic" ? viewport::Projection::orthographic
                                                   : viewport::Projection::perspective;
    controller.set_camera(camera, "projection");
    return;
  }
  if (verb == "mode") {
    // Gem mode is ignored while its preview is unavailable, and an argument that is neither mode
    // changes nothing.
    if (argument == "gem" && controller.gem_preview_available()) controller.set_mode(renderer::ViewMode::gem);
    if (argument == "engineering") controller.set_mode(renderer::ViewMode::engineering);
    return;
  }
  if (verb == "labels") {
    controller.set_labels_visible(argument == "on");
    return;
  }
  viewport::PreviewSettings preview = controller.preview();
  const std::optional<double> value = number(argument, locale);
  if (verb == "lighting") {
    const auto rig = std::find_if(rigs.begin(), rigs.end(),
                                  [&](const LightingRig& candidate) { return candidate.label == argument; });
    if (rig != rigs.end()) preview.lighting = rig->model;
  } else if (verb == "exposure") {
    // Out of range values are clamped, not refused: an exposure of 9 becomes 4. The size below
    // works the same way.
    if (value) preview.exposure = std::clamp(*value, 0.25, 4.0);
  } else if (verb == "size") {
    if (value) preview.size_mm = std::clamp(*value, 1.0, 40.0);
  } else if (verb == "head_shadow") {
    // Only an angle the preview draws: the model refuses any other.
    if (value && *value >= shadows.front() && *value <= shadows.back()) preview.head_shadow = *value;
  } else if (verb == "rock") {
    preview.rock = argument == "on";
  } else if (verb == "turntable") {
    preview.turntable = argument == "on";
  } else if (verb == "body_color") {
    // The key and the catalog id change along with the tint; left alone, they would still name the
    // earlier material beside a colour that is no longer its own.
    preview.material.tint = body_colour(argument, locale);
    preview.material.key = "Custom";
    preview.catalog_id.clear();
  }
  controller.set_preview(std::move(preview));
}

// Writes origin, then direction, as six numbers joined by semicolons. Seventeen significant digits
// let a finite double be read back exactly, and to_chars uses a point whatever the locale, so the
// text does not vary with the user's settings.
std::string pick_ray_value(const viewport::Ray& ray) {
  const std::array<double, 6> numbers{ray.origin.x,    ray.origin.y,    ray.origin.z,
                                      ray.direction.x, ray.direction.y, ray.direction.z};
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += ';';
    std::array<char, 40> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), numbers[i],
                                   std::chars_format::general, 17)
                         .ptr;
    text.append(digits.data(), end);
  }
  return text;
}

// Cuts the image into a grid of equal tiles, none over 512 pixels a side apart from float
// rounding. An image of 1100 by 500 gives 3 columns and 1 row, each tile about 367 wide. The lower
// bound of 1 keeps one tile even for an empty image and avoids dividing by zero.
std::vector<ImageTile> image_tiles(ImVec2 image_min, ImVec2 image_max) {
  const float width = image_max.x - image_min.x;
  const float height = image_max.y - image_min.y;
  const int columns = std::max(static_cast<int>(std::ceil(width / 512.0f)), 1);
  const int rows = std::max(static_cast<int>(std::ceil(height / 512.0f)), 1);
  std::vector<ImageTile> tiles;
  tiles.reserve(static_cast<std::size_t>(columns * rows));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const float u0 = static_cast<float>(i) / static_cast<float>(columns);
      // The right edge of tile i is computed from the same fraction as the left edge of tile i +
      // 1, so neighbours meet without a gap or an overlap.
      const float u1 = static_cast<float>(i + 1) / static_cast<float>(columns);
      const float v0 = static_cast<float>(j) / static_cast<float>(rows);
      const float v1 = static_cast<float>(j + 1) / static_cast<float>(rows);
      tiles.push_back(ImageTile{ImVec2(image_min.x + u0 * width, image_min.y + v0 * height),
                                ImVec2(image_min.x + u1 * width, image_min.y + v1 * height), ImVec2(u0, v0),
                                ImVec2(u1, v1)});
    }
  }
  return tiles;
}

// Meets are tried first, and one within reach wins even over a closer edge: a meet 9 pixels away
// beats an edge 1 pixel away. Nothing in reach gives no click.
std::optional<LiveClick> live_click(std::span<const ScreenMeet> meets, std::span<const ScreenEdge> edges,
                                    ImVec2 mouse) {
  std::optional<std::uint64_t> meet;
  // Starting at the reach makes one comparison do both jobs. A meet at exactly 10 pixels does not
  // count, and of two equally near the earlier one stays.
  double nearest = 10.0;
  for (const ScreenMeet& candidate : meets) {
    if (!candidate.at) continue;
    const double d = std::hypot(candidate.at->x - mouse.x, candidate.at->y - mouse.y);
    if (d < nearest) {
      nearest = d;
      meet = candidate.vertex;
    }
  }
  if (meet) return LiveClick{"liveFacet.lockMeet", decimal(*meet)};
  const ScreenEdge* edge = nullptr;
  // Edges have a shorter reach, so the limit must be set anew rather than carried over from the
  // meets.
  nearest = 6.0;
  for (const ScreenEdge& candidate : edges) {
    // An edge with either end lacking a screen position cannot be measured and is passed over.
    if (!candidate.from_at || !candidate.to_at) continue;
    const double d = distance_to_segment(mouse, *candidate.from_at, *candidate.to_at);
    if (d < nearest) {
      nearest = d;
      edge = &candidate;
    }
  }
  if (edge == nullptr) return std::nullopt;
  // An edge from vertex 12 to vertex 40 is sent as "12;40".
  return LiveClick{"liveFacet.pickEdge", decimal(edge->from) + ";" + decimal(edge->to)};
}

}  // namespace orvel::shell::desktop::detail
