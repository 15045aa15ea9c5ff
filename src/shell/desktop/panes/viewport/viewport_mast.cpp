// The tier on the mast drawn over the stone: while picking, the offered
// meets with a callout on the highlighted one; while placing, the tier's
// faces and those it moves, the meets its plane reaches, its locks and the
// picked edge.

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "authoring/kernel/kernel.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// Arcs of a dashed circle: `count` dashes, each `dash` degrees long.
void dashed_circle(ImDrawList& list, ImVec2 centre, float radius, int count, float dash, ImU32 colour,
                   float thickness) {
  // Dashes start at even angles from 0, so the gap is whatever the dash leaves of the step: 6
  // dashes of 15 degrees start 60 apart with gaps of 45, while 8 of 22.5 leave gaps as long as the
  // dashes.
  const float step = 360.0f / static_cast<float>(count);
  for (int k = 0; k < count; ++k) {
    const float from = static_cast<float>(k) * step * std::numbers::pi_v<float> / 180.0f;
    const float to = (static_cast<float>(k) * step + dash) * std::numbers::pi_v<float> / 180.0f;
    list.PathArcTo(centre, radius, from, to);
    // PathStroke draws the path gathered so far and clears it. Stroking inside the loop keeps the
    // dashes apart; one stroke after it would join them into a single line.
    list.PathStroke(colour, ImDrawFlags_None, thickness);
  }
}

// Gathers what callout_step needs while the marks are drawn. draw_candidates and edge_step fill
// it, and the words are placed only once all rings are known, so that they can keep clear of them.
struct Callout {
  std::vector<OverlayRing> rings;
  // Index into rings. It is set to the size of rings just before the highlighted ring is pushed,
  // so the push must follow in the same step.
  std::optional<std::size_t> highlighted;
  // Supplies the words and the ledger id. It is not owned, and it is null when there is no
  // snapshot, in which case the ring is drawn without a callout.
  const Node* node = nullptr;
};

const Node* snapshot_node(const TreeSnapshot* snapshot, const std::string& id) {
  return snapshot == nullptr ? nullptr : node_named(snapshot->root, id);
}

// Records a square of side 2r centred on the drawn mark, so the recorded area follows the ring's
// radius. Without a node the mark stays on screen but goes unrecorded.
void marker_over(const Node* node, ImVec2 p, float r) {
  if (node != nullptr) record_marker(*node, p - ImVec2(r, r), p + ImVec2(r, r));
}

// The highlighted point on an edge of the stone, and its callout's ring.
void edge_step(const WorkstationModel::EdgeRef& edge, const std::vector<authoring::StoneMeet>& meets,
               const TreeSnapshot* snapshot, const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas,
               Callout& callout) {
  // The ends are indices into meets; an edge with either one out of range draws nothing and leaves
  // the callout as it was.
  if (edge.a >= meets.size() || edge.b >= meets.size()) return;
  ImDrawList& list = *canvas.list;
  const geometry::Vec3& from = meets[edge.a].position;
  const geometry::Vec3& to = meets[edge.b].position;
  const auto a = screen_point(canvas, scene, from);
  const auto b = screen_point(canvas, scene, to);
  // The point is interpolated in space and then projected, because a perspective view does not
  // keep ratios along a line. A ratio of 0 gives the first end and 1 the second.
  const auto m = screen_point(canvas, scene,
                              geometry::add(from, geometry::scaled(geometry::subtract(to, from), edge.ratio)));
  // The line needs both ends on screen, but the point depends only on its own projection and can
  // still be drawn when an end has none.
  if (a && b) {
    // The 5 pixel halo goes down first, so the 2 pixel line over it keeps a border of 1.5 pixels
    // on each side.
    list.AddLine(*a, *b, theme::palette::mark_halo, 5.0f);
    list.AddLine(*a, *b, theme::palette::mast_highlight, 2.0f);
  }
  if (!m) return;
  list.AddCircleFilled(*m, 8.5f, theme::palette::mark_halo);
  list.AddCircleFilled(*m, 6.0f, theme::palette::mast_highlight);
  // While picking, rings already holds the candidates and this index follows them; while placing,
  // rings is empty and the index is 0.
  callout.highlighted = callout.rings.size();
  callout.rings.push_back({m->x, m->y, 6.0});
  callout.node = snapshot_node(snapshot, std::string(ids::live_facet_candidate_edge));
  marker_over(callout.node, *m, 6.0f);
}

// The highlighted candidate's words, placed clear of the rings.
void callout_step(const Callout& callout, const OverlayCanvas& canvas) {
  // Both are needed: the ring to place the words by, and the node that holds them.
  if (!callout.highlighted || callout.node == nullptr) return;
  const float image_width = canvas.image_max.x - canvas.image_min.x;
  // Wrap width, kept between 80 and 260 pixels: an image 200 wide gives 188, one 400 wide is
  // capped at 260, and one 60 wide is raised from 48 to 80.
  const float w = std::min(std::max(image_width - 12.0f, 80.0f), 260.0f);
  const std::string& text = callout.node->value;
  // Measured with the same wrap width that AddText gets below; a different width would break the
  // lines elsewhere and the backing would no longer fit the text.
  const ImVec2 s = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false, w);
  // The image inset by 4 pixels on every side, hence 8 off the width and the height.
  const LogicalRect area{canvas.image_min.x + 4.0, canvas.image_min.y + 4.0,
                         static_cast<double>(image_width) - 8.0,
                         static_cast<double>(canvas.image_max.y - canvas.image_min.y) - 8.0};
  // The box asked for is 4 wider and 2 taller than the text. That is the padding of 2 and 1 on
  // each side used for the backing and for the ledger entry, so these sizes must change together.
  const OverlayPlacement placed =
      layout_overlays(area, callout.rings, *callout.highlighted, s.x + 4.0, s.y + 2.0);
  const ImVec2 q(static_cast<float>(placed.x), static_cast<float>(placed.y));
  const ImVec2 t = q + ImVec2(2.0f, 1.0f);
  canvas.list->AddRectFilled(q, t + s + ImVec2(2.0f, 1.0f), theme::palette::mark_halo, 3.0f);
  canvas.list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), t, theme::palette::mast_highlight, text.c_str(),
                       text.c_str() + text.size(), w);
  LedgerEntry entry;
  entry.id = callout.node->id;
  entry.text = text;
  entry.mark = "ring-label";
  entry.marker = true;
  entry.x = q.x;
  entry.y = q.y;
  entry.w = s.x + 4.0f;
  entry.h = s.y + 2.0f;
  entry.draw_list = canvas.list;
  frame_ledger().push_back(std::move(entry));
}

void draw_candidates(const WorkstationModel::Picking& picking, const HighlightedPoint& highlighted,
                     const TreeSnapshot* snapshot, const renderer::SceneSnapshot& scene,
                     const OverlayCanvas& canvas, Callout& callout) {
  ImDrawList& list = *canvas.list;
  // Null when nothing is highlighted or when the highlight is an edge; every candidate then takes
  // one of the ordinary styles and edge_step marks the edge instead.
  const auto* meet = highlighted ? std::get_if<WorkstationModel::MeetRef>(&*highlighted) : nullptr;
  const auto& candidates = picking.candidates.candidates;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const authoring::PickCandidate& candidate = candidates[i];
    const std::optional<ImVec2> p = screen_point(canvas, scene, candidate.position);
    // A candidate with no projection adds no ring either, so it neither blocks the callout nor
    // shifts the highlighted index.
    if (!p) continue;
    // Node ids count from 1 while the list counts from 0. The id uses the place in the full list,
    // so skipped candidates do not renumber the later ones.
    const Node* node = snapshot_node(snapshot, ids::live_facet_candidate(i + 1));
    float r = 5.0f;
    // Tested before the other styles, so the highlighted candidate gets its full ring even when it
    // lies behind or its outcome does not cut.
    if (meet != nullptr && candidate.meet == meet->meet) {
      list.AddCircle(*p, 9.0f, theme::palette::mark_halo, 0, 5.0f);
      list.AddCircle(*p, 9.0f, theme::palette::mast_highlight, 0, 2.5f);
      list.AddCircleFilled(*p, 2.5f, theme::palette::mast_highlight);
      callout.highlighted = callout.rings.size();
      callout.node = node;
      r = 9.0f;
    } else if (candidate.behind) {
      // Lying behind takes precedence over the outcome: such a candidate is dashed whether or not
      // it cuts.
      dashed_circle(list, *p, 5.0f, 6, 15.0f, theme::palette::mast_meet_faint, 1.2f);
    } else if (candidate.outcome.cuts) {
      list.AddCircle(*p, 5.0f, theme::palette::mast_meet, 0, 1.5f);
      list.AddCircleFilled(*p, 1.8f, theme::palette::mast_meet);
    } else {
      list.AddCircle(*p, 5.0f, theme::palette::mast_meet_faint, 0, 1.2f);
    }
    // Pushed after the branches, so a highlighted index taken above names this very ring, with its
    // radius of 9 rather than 5.
    callout.rings.push_back({p->x, p->y, r});
    marker_over(node, *p, r);
  }
}

// Hatches a convex polygon with lines of constant x + y, 9 pixels apart.
void hatch(ImDrawList& list, const std::vector<ImVec2>& polygon) {
  // front() needs at least one point; draw_tier_faces calls this only with three or more.
  float lo = polygon.front().x + polygon.front().y;
  float hi = lo;
  for (const ImVec2& p : polygon) {
    lo = std::min(lo, p.x + p.y);
    hi = std::max(hi, p.x + p.y);
  }
  // The first line lies 6 past the lowest x + y, so a range of 100 to 130 gets lines at 106, 115
  // and 124. The step of 9 is measured along an axis; across the lines it is about 6.4 pixels.
  for (float c = lo + 6.0f; c < hi; c += 9.0f) {
    std::vector<ImVec2> cut;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const ImVec2& a = polygon[i];
      const ImVec2& b = polygon[(i + 1) % polygon.size()];
      const float da = a.x + a.y - c;
      const float db = b.x + b.y - c;
      // A corner exactly on the line counts as the non-negative side, so a line through a corner
      // is not cut twice there. An edge lying along the line is skipped too, which keeps da - db
      // below from being zero.
      if ((da < 0.0f) == (db < 0.0f)) continue;
      // Share of the way from a to b at which the line is met: da = -3 and db = 6 give -3 / -9, a
      // third of the edge.
      const float t = da / (da - db);
      cut.push_back(a + (b - a) * t);
    }
    // A line through a convex polygon crosses its outline twice; any other number of cuts has no
    // single segment to draw.
    if (cut.size() == 2) list.AddLine(cut[0], cut[1], theme::palette::mast_tier_hatch, 1.0f);
  }
}

std::vector<ImVec2> projected_face(const geometry::Solid& solid, const geometry::Face& face,
                                   const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas) {
  std::vector<ImVec2> points;
  for (const std::uint64_t i : face.loop) {
    // Corners out of range or without a projection are left out, so the result can be shorter than
    // the loop. Callers must check again that three points remain.
    if (i >= solid.vertices.size()) continue;
    if (const auto p = screen_point(canvas, scene, solid.vertices[i].position)) points.push_back(*p);
  }
  return points;
}

void draw_tier_faces(const geometry::Solid& solid, const WorkstationModel::Consequences& consequences,
                     const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas) {
  ImDrawList& list = *canvas.list;
  // Holds one entry per face in the order of solid.faces, so both loops can share the index f.
  const std::vector<bool> facing = facing_faces(solid, scene.camera);
  for (std::size_t f = 0; f < solid.faces.size(); ++f) {
    const geometry::Face& face = solid.faces[f];
    // Followers are drawn in a first loop of their own so that the tier's fill and outline lie
    // over them. Only those facing the viewer are outlined.
    if (!facing[f] || face.loop.size() < 3 || !consequences.follower_facets.contains(face.id)) continue;
    const std::vector<ImVec2> points = projected_face(solid, face, scene, canvas);
    if (points.size() >= 3)
      list.AddPolyline(points.data(), static_cast<int>(points.size()),
                       theme::palette::mast_follower_outline, ImDrawFlags_Closed, 2.0f);
  }
  for (std::size_t f = 0; f < solid.faces.size(); ++f) {
    const geometry::Face& face = solid.faces[f];
    if (face.loop.size() < 3 || !consequences.tier_facets.contains(face.id)) continue;
    const std::vector<ImVec2> points = projected_face(solid, face, scene, canvas);
    if (points.size() < 3) continue;
    const int n = static_cast<int>(points.size());
    // Fill and hatching go on facing faces only. A tier face turned away keeps a thinner outline,
    // so the whole tier can still be followed round the stone.
    if (facing[f]) {
      list.AddConvexPolyFilled(points.data(), n, theme::palette::mast_tier_fill);
      hatch(list, points);
    }
    list.AddPolyline(
        points.data(), n,
        facing[f] ? theme::palette::mast_tier_outline : theme::palette::mast_tier_outline_away,
        ImDrawFlags_Closed, facing[f] ? 2.5f : 1.5f);
  }
}

// Meets of the stone on at least one face turned towards the viewer.
std::vector<bool> visible_meets(const geometry::Solid& stone, const renderer::Camera& camera) {
  // Indexed by the solid's vertex, not by the meet; draw_targets gets from one to the other
  // through the meet's own vertex field.
  std::vector<bool> visible(stone.vertices.size(), false);
  const std::vector<bool> facing = facing_faces(stone, camera);
  for (std::size_t f = 0; f < stone.faces.size(); ++f) {
    if (!facing[f]) continue;
    for (const std::uint64_t i : stone.faces[f].loop) {
      if (i < visible.size()) visible[i] = true;
    }
  }
  return visible;
}

void draw_targets(const LiveFacetSession& session, const LiveState& live,
                  const std::vector<std::optional<geometry::Vec3>>& locks, const renderer::SceneSnapshot& scene,
                  const OverlayCanvas& canvas) {
  ImDrawList& list = *canvas.list;
  const std::vector<authoring::StoneMeet>& meets = session.stone().vertices();
  // Judged on the session's stone, to which the meets belong, and not on the live solid that
  // draw_tier_faces draws.
  const std::vector<bool> visible = visible_meets(session.stone().solid(), scene.camera);
  const std::optional<authoring::MeetTarget> current = session.target();
  for (const authoring::MeetTarget& target : live.assessment.touched) {
    if (target.meet >= meets.size()) continue;
    const geometry::Vec3& at = meets[target.meet].position;
    // Locks are compared by position, within 1e-7, as they carry no meet index here. A lock that
    // could not be evaluated matches nothing.
    const bool locked = std::any_of(locks.begin(), locks.end(), [&](const std::optional<geometry::Vec3>& lock) {
      return lock && geometry::length(geometry::subtract(*lock, at)) < 1e-7;
    });
    if (locked) continue;  // the lock mark stands for it
    const std::optional<ImVec2> p = screen_point(canvas, scene, at);
    if (!p) continue;
    const bool is_current = current && *current == target;
    const std::uint64_t vertex = meets[target.meet].vertex;
    // A meet on no facing face, or whose vertex is out of range, falls through to the dashed
    // style.
    if (vertex < visible.size() && visible[vertex]) {
      if (is_current) {
        list.AddCircle(*p, 9.0f, theme::palette::mast_highlight, 0, 2.5f);
        list.AddCircleFilled(*p, 2.5f, theme::palette::mast_highlight);
      } else {
        list.AddCircle(*p, 5.5f, theme::palette::mast_meet, 0, 1.5f);
      }
    } else {
      // The current target stays recognisable behind the stone: it keeps the highlight colour and
      // the larger radius, 8 against 6, and only the dashes tell that it is hidden.
      dashed_circle(list, *p, is_current ? 8.0f : 6.0f, 8, 22.5f,
                    is_current ? theme::palette::mast_highlight : theme::palette::mast_meet_faint,
                    1.5f);
    }
  }
}

}  // namespace

std::vector<std::optional<geometry::Vec3>> lock_points(const domain::Design& design, const authoring::Mast& mast) {
  // Runs parallel to mast.locks: a lock whose point fails to evaluate leaves an empty entry rather
  // than being dropped, because lock_marks pairs the two lists by index.
  std::vector<std::optional<geometry::Vec3>> points;
  // Without locks the facet planes are not needed, so they are not built.
  if (mast.locks.empty()) return points;
  const authoring::FacetPlanes planes(design);
  points.reserve(mast.locks.size());
  for (const authoring::MastLock& lock : mast.locks) {
    const base::Expected<geometry::Vec3> at = authoring::evaluate_point(planes, lock.point);
    points.push_back(at ? std::optional<geometry::Vec3>(*at) : std::nullopt);
  }
  return points;
}

std::vector<LockMark> lock_marks(const authoring::Mast& mast,
                                 const std::vector<std::optional<geometry::Vec3>>& points) {
  std::vector<LockMark> marks;
  for (std::size_t k = 0; k < points.size() && k < mast.locks.size(); ++k) {
    if (!points[k]) continue;  // the others keep their own numbers
    // The number is the lock's place in the mast counted from 1. If the second of three locks has
    // no point, the others are still marked 1 and 3. A landing lock gets 0, which draw_lock_marks
    // takes as the sign for a diamond.
    marks.push_back({*points[k], mast.locks[k].state == authoring::LockState::landing ? 0 : k + 1});
  }
  return marks;
}

void draw_lock_marks(const std::vector<LockMark>& marks, const renderer::SceneSnapshot& scene,
                     const OverlayCanvas& canvas) {
  if (canvas.list == nullptr) return;
  ImDrawList& list = *canvas.list;
  for (const LockMark& mark : marks) {
    const std::optional<ImVec2> p = screen_point(canvas, scene, mark.point);
    if (!p) continue;
    if (mark.number == 0) {
      const ImVec2 diamond[4] = {*p + ImVec2(0.0f, -7.0f), *p + ImVec2(7.0f, 0.0f), *p + ImVec2(0.0f, 7.0f),
                                 *p + ImVec2(-7.0f, 0.0f)};
      list.AddPolyline(diamond, 4, theme::palette::mast_lock, ImDrawFlags_Closed, 2.0f);
      continue;
    }
    // A square 10 pixels wide centred on the point; its number stands above and to the right, so
    // it does not cover the mark.
    list.AddRectFilled(*p - ImVec2(5.0f, 5.0f), *p + ImVec2(5.0f, 5.0f), theme::palette::mast_lock);
    const std::string number = base::decimal(mark.number);
    const ImVec2 t = *p + ImVec2(8.0f, -20.0f);
    const ImVec2 s = ImGui::CalcTextSize(number.c_str(), number.c_str() + number.size());
    list.AddRectFilled(t - ImVec2(2.0f, 1.0f), t + s + ImVec2(2.0f, 1.0f), theme::palette::mast_lock_number_backing);
    list.AddText(t, theme::palette::white, number.c_str(), number.c_str() + number.size());
  }
}

void draw_live_facet(const LiveFacetSession& session, const WorkstationModel::Consequences& consequences,
                     const std::optional<WorkstationModel::Picking>& picking,
                     const HighlightedPoint& highlighted, const TreeSnapshot* snapshot,
                     const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas) {
  if (canvas.list == nullptr) return;
  ImDrawList& list = *canvas.list;
  // Confines the marks to the image, within any clip already in force. Each way out of the
  // function below has to pop it, or the list's later drawing stays clipped.
  list.PushClipRect(canvas.image_min, canvas.image_max, true);
  // Points into the session and is null while it has no live state; locks is then empty, and the
  // tier's faces and targets are not drawn.
  const LiveState* live = session.live() ? &*session.live() : nullptr;
  const std::vector<std::optional<geometry::Vec3>> locks =
      live != nullptr ? lock_points(live->design, session.mast()) : std::vector<std::optional<geometry::Vec3>>{};
  const std::vector<authoring::StoneMeet>& meets = session.stone().vertices();
  const auto* edge = highlighted ? std::get_if<WorkstationModel::EdgeRef>(&*highlighted) : nullptr;

  Callout callout;
  if (picking) {
    // The candidates come first so that their rings are all in callout before the edge adds its
    // own and callout_step places the words.
    draw_candidates(*picking, highlighted, snapshot, scene, canvas, callout);
    if (edge != nullptr) edge_step(*edge, meets, snapshot, scene, canvas, callout);
    callout_step(callout, canvas);
    for (const auto& lock : locks) {
      if (!lock) continue;
      if (const auto p = screen_point(canvas, scene, *lock)) {
        // While picking, locks are plain squares: neither the numbers nor the diamond for a
        // landing lock are shown.
        list.AddRectFilled(*p - ImVec2(5.0f, 5.0f), *p + ImVec2(5.0f, 5.0f), theme::palette::mast_lock);
      }
    }
    list.PopClipRect();
    return;
  }

  // The live state can be there without a solid, so the two are checked separately; targets and
  // locks below do not need the solid.
  if (live != nullptr && live->solid != nullptr) draw_tier_faces(*live->solid, consequences, scene, canvas);
  // Only an edge gets a highlight and a callout here. A highlighted meet is left to draw_targets,
  // which marks the session's own target.
  if (edge != nullptr) {
    edge_step(*edge, meets, snapshot, scene, canvas, callout);
    callout_step(callout, canvas);
  }
  if (live != nullptr) {
    draw_targets(session, *live, locks, scene, canvas);
    // Drawn after the targets, which leave out the meets that a lock stands on; both use the same
    // locks list, so the two agree.
    draw_lock_marks(lock_marks(session.mast(), locks), scene, canvas);
  }
  // Comes last and so lies over the faces and the marks. The ends are indices into meets and are
  // checked before use.
  if (const std::optional<LiveEdge>& picked = session.edge();
      picked && picked->first < meets.size() && picked->second < meets.size()) {
    const geometry::Vec3& from = meets[picked->first].position;
    const geometry::Vec3& to = meets[picked->second].position;
    const auto a = screen_point(canvas, scene, from);
    const auto b = screen_point(canvas, scene, to);
    if (a && b) {
      list.AddLine(*a, *b, theme::palette::mast_highlight, 3.0f);
      list.AddCircleFilled(*a + (*b - *a) * static_cast<float>(session.edge_ratio()), 4.0f,
                           theme::palette::mast_highlight);
    }
  }
  list.PopClipRect();
}

}  // namespace orvel::shell::desktop::detail
