#pragma once

// The slot of the one editing session the workstation may have open, a
// live facet session or a transform session, and what the live facet
// session says beside its tree: what Cut would do, the confirmations and
// notices of its last changes, and its meet picking.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "authoring/live_facet/live_facet.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "shell/semantics/sessions/live_facet_session.hpp"
#include "shell/semantics/sessions/transform_session.hpp"

namespace orvel::shell {

// Locked points a typed value discarded.
struct PointDropped {
  std::uint64_t count = 0;
  std::string typed;     // "angle" or "index"
  authoring::Mast mast;  // the mast right after the change
};

struct LandingReplaced {
  std::variant<domain::MeetPoint, domain::BetweenPoint, domain::FixedPoint> landing;
  authoring::Mast mast;
};

struct Picking {
  authoring::PickCandidates candidates;
  std::uint64_t cursor = 0;
  bool on_edge = false;
  std::string return_focus;
};

// What the viewport and the live facet panel highlight: a meet of the
// live stone, or a point on an edge; the kernel's references, by the names
// the workstation's callers know.
using MeetRef = authoring::MeetRef;
using EdgeRef = authoring::EdgeRef;
using PointRef = std::variant<MeetRef, EdgeRef>;

// What Cut would do with the tier on the mast.
enum class CommitKind : std::int32_t {
  refused = 0,
  unchanged = 1,
  cuts_nothing = 2,
  cuts = 3,
  cuts_away = 4,
  armed = 5,
};
struct CommitOutcome {
  CommitKind kind = CommitKind::refused;
  std::optional<base::Code> code;
  std::string words;
  bool touches = false;

  // The refusal sentence of Cut: the words without a leading
  // "Cannot cut: " and one final full stop.
  std::string reason() const;
};

// What the tier on the mast occupies, for the viewport's drawing.
struct Consequences {
  std::set<std::string> tier_facets;
  std::set<std::string> follower_facets;
};

using Session = std::variant<std::monostate, LiveFacetSession, TransformSession>;

struct SessionSlot {
  Session session;
  std::uint64_t live_sessions = 0;  // live facet sessions opened
  std::int32_t pending_confirm = 0;
  std::optional<LandingReplaced> landing_replaced;
  std::optional<PointDropped> point_dropped;
  std::optional<Picking> picking;
  bool live_more = false;  // every meet listed, not only those on the facet
};

namespace detail {

// What the live facet panel's Cancel button says it does.
std::string live_cancel_description(const LiveFacetSession& live);

}  // namespace detail

}  // namespace orvel::shell
