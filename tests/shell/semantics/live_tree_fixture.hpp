#pragma once

// What the live facet panel's tests share: sessions on the starter
// project or the round stone, masts staged and points locked as the live
// commands would, and lookups in the panel.

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "live_facet_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/tree.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell::live_tree_support {

using testing::Workstation;
using testing::find_node;

inline void ltree_open_new(Workstation& w) {
  w.model.open_session(testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0)));
}

// The round stone's crown mains back on the mast.
inline void ltree_open_edit(Workstation& w) {
  w.model.open_session(
      testing::opened(LiveFacetSession::begin_edit(w.application, test_support::tier_id_for("crown-mains"), 0)));
}

inline LiveFacetSession& ltree_live(Workstation& w) { return *w.model.editable_live_facet(); }

inline void ltree_stage(Workstation& w, authoring::Mast mast) { ltree_live(w).set_mast(w.application, std::move(mast)); }

// Locks typed points on the facet's present plane near its foot, as
// "lockPoint" would, until `count` are held; false when one is refused.
inline bool ltree_lock(Workstation& w, std::size_t count) {
  const LiveFacetSession& live = ltree_live(w);
  if (!live.live()) return false;
  const geometry::Vec3 n = live.live()->assessment.normal;
  const double d = live.live()->assessment.depth;
  // Two directions in the plane.
  const geometry::Vec3 up{0.0, 0.0, 1.0};
  geometry::Vec3 a{n.y * up.z - n.z * up.y, n.z * up.x - n.x * up.z, n.x * up.y - n.y * up.x};
  const double length = std::hypot(a.x, a.y, a.z);
  a = {a.x / length, a.y / length, a.z / length};
  const geometry::Vec3 b{n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x};
  const std::array<std::array<double, 2>, 3> offsets{{{0.05, 0.0}, {-0.05, 0.02}, {0.0, -0.04}}};
  while (authoring::hand_locks(ltree_live(w).mast()) < count) {
    const std::array<double, 2> o = offsets[authoring::hand_locks(ltree_live(w).mast())];
    const domain::FixedPoint point{n.x * d + a.x * o[0] + b.x * o[1], n.y * d + a.y * o[0] + b.y * o[1],
                                   n.z * d + a.z * o[0] + b.z * o[1]};
    base::Expected<authoring::LockPlacement> placed =
        ltree_live(w).stone().place_point(ltree_live(w).mast(), domain::ConstructionPoint(point));
    if (!placed || !w.model.lock_point(std::move(*placed))) return false;
  }
  return true;
}

inline std::vector<std::string> ltree_ids(const Node& panel) {
  std::vector<std::string> ids;
  for (const Node& child : panel.children) ids.push_back(child.id);
  return ids;
}

inline std::size_t ltree_at(const std::vector<std::string>& ids, std::string_view id) {
  return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

inline bool ltree_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

inline bool ltree_offers(const Node& node, ActionKind kind) {
  return std::find(node.actions.begin(), node.actions.end(), kind) != node.actions.end();
}

inline std::string ltree_read(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The panel of a frame that froze, as the text form.
inline std::string ltree_text(Workstation& w) {
  const auto snapshot = testing::expect_sound_tree(w.model);
  if (snapshot == nullptr) return {};
  const Node* panel = find_node(snapshot->root, "live-facet");
  if (panel == nullptr) return {};
  std::string out;
  detail::normalize_node(out, *panel, 0);
  return out;
}

// A new crown tier on the starter at this angle and this share of the
// depth it opened with.
inline void ltree_place(Workstation& w, double degrees, double depth_factor) {
  ltree_open_new(w);
  authoring::Mast mast = ltree_live(w).mast();
  mast.angle = degrees * 0.017453292519943295;
  mast.depth *= depth_factor;
  ltree_stage(w, mast);
}

// The code of the panel's node with this id; "" when it is missing or
// carries none.
inline std::string ltree_code(const Node& panel, std::string_view id) {
  const Node* node = find_node(panel, id);
  return node != nullptr && node->code ? node->code->string() : std::string();
}

}  // namespace orvel::shell::live_tree_support
