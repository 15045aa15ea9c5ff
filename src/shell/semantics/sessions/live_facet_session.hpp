#pragma once

// The tier on the mast: one new or re-opened tier that the user places on
// the stone. After every change of the mast the session folds it, previews
// the design with the tier added or re-cut on a copy of the Work, and
// assesses what the tier does to the stone. Nothing here changes the Work;
// cutting the tier is a separate command that sends the previewed draft.
//
// The same file holds the run's staging counter, which the transform
// session draws from too, and the words of the facet sides.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "authoring/live_facet/live_facet.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::shell {

// The next number of the run's staging counter: 1 first, never the same
// number twice, from any thread. Each staged state of a session takes one,
// so a consumer notices a change by comparing numbers.
std::uint64_t next_staging();

// "Crown", "Pavilion", "Girdle", "Table", "Culet", "Temporary"; "Crown" for
// a value outside the enumeration.
std::string_view side_label(domain::FacetSide side) noexcept;

// The side a typed word names, in any letter case; nothing is trimmed, and
// the temporary side cannot be typed. Only ASCII letters change case, so a
// byte of a multi-byte character never matches.
std::optional<domain::FacetSide> parse_side(std::string_view text) noexcept;

// A mast evaluated without refusal: the design as it would be with the tier
// on the mast, and what the tier does to the stone.
struct LiveState {
  // What was previewed, with the angle, indexes, turn and offset the
  // preview solved.
  application::TierDraft draft;
  domain::Design design;
  application::AuthoringReport report;
  base::TierId tier_id;  // of the previewed tier, held by `design`
  std::shared_ptr<const geometry::Solid> solid;
  authoring::LiveAssessment assessment;

  // The previewed tier. The preview always places it in `design`; a state
  // without it is a programming error and throws std::logic_error.
  const domain::Tier& tier() const;
};

// A picked edge of the stone as (near vertex, far vertex).
using LiveEdge = std::pair<std::uint64_t, std::uint64_t>;

class LiveFacetSession {
 public:
  // A session that has staged nothing yet.
  LiveFacetSession(authoring::LiveStone stone, base::DesignId design_id, std::uint64_t revision,
                   std::uint64_t work_generation);

  // Holds a stone, designs and a solid: moved, never copied.
  LiveFacetSession(LiveFacetSession&&) noexcept = default;
  LiveFacetSession& operator=(LiveFacetSession&&) noexcept = default;
  LiveFacetSession(const LiveFacetSession&) = delete;
  LiveFacetSession& operator=(const LiveFacetSession&) = delete;

  // A new tier on `side` of the current design, already evaluated once
  // (the evaluation may have failed). Refused with "live_facet_needs_design"
  // without a current design, or with the stone's own refusal.
  static base::Expected<LiveFacetSession> begin_new(const application::Application& application,
                                                    domain::FacetSide side,
                                                    std::uint64_t work_generation);
  // The tier with this id, in whichever design of the Work holds it,
  // re-opened on the mast. Refused with "live_facet_needs_design" when no
  // design holds it, or with the stone's own refusal.
  static base::Expected<LiveFacetSession> begin_edit(const application::Application& application,
                                                     const base::TierId& tier,
                                                     std::uint64_t work_generation);

  // Stages the mast and evaluates it; the outcome is in `live()`. Always
  // takes a staging number.
  void set_mast(const application::Application& application, authoring::Mast mast);
  // Takes a staging number; a staged draft takes the name at once.
  void set_name(std::string name);
  // The tier draft the mast describes under the session's name.
  application::TierDraft draft_for(const authoring::Mast& mast) const;
  // A construction event of the typed kind, replayed on a held
  // construction when the re-placed tier is drafted.
  void note(domain::ConstructionEvent event);

  // --- Meet targets: the meets the staged plane reaches ------------------

  // None while the evaluation failed or reaches no meet.
  std::optional<authoring::MeetTarget> target() const;
  void next_target();
  void select_target(std::size_t index);

  // --- The picked edge of the stone's solid --------------------------------

  const std::optional<LiveEdge>& edge() const noexcept { return edge_; }
  double edge_ratio() const noexcept { return edge_ratio_; }
  void set_edge_ratio(double ratio) noexcept { edge_ratio_ = ratio; }
  void clear_edge() noexcept { edge_.reset(); }
  // False, the edge kept, for a pair that is no edge of the stone.
  bool pick_edge(std::size_t a, std::size_t b);
  // The next edge at the current target's vertex, by ascending far vertex;
  // false without a target or an edge there.
  bool next_edge();

  // The mast and name are those the session opened with.
  bool untouched() const;
  // The evaluation stands, cuts the stone, and the tier has a name.
  bool cuttable() const;

  const authoring::LiveStone& stone() const noexcept { return stone_; }
  const authoring::Mast& mast() const noexcept { return mast_; }
  const base::Expected<LiveState>& live() const noexcept { return live_; }
  const std::string& name() const noexcept { return name_; }
  const base::DesignId& design_id() const noexcept { return design_id_; }
  std::uint64_t revision() const noexcept { return revision_; }
  std::uint64_t work_generation() const noexcept { return work_generation_; }
  std::uint64_t evaluation() const noexcept { return evaluation_; }
  // An existing tier is being re-placed.
  bool editing() const noexcept { return stone_.edited().has_value(); }

 private:
  void open_with(const application::Application& application, authoring::Mast mast);
  std::size_t target_count() const;

  authoring::LiveStone stone_;
  authoring::Mast mast_;
  std::optional<authoring::Mast> opening_mast_;
  std::string opening_name_;
  base::Expected<LiveState> live_;
  base::DesignId design_id_;
  std::uint64_t revision_ = 0;
  std::uint64_t work_generation_ = 0;
  std::uint64_t evaluation_ = 0;
  std::uint64_t target_index_ = 0;
  std::string name_;
  std::optional<LiveEdge> edge_;
  double edge_ratio_ = 0.5;
  std::vector<domain::ConstructionEvent> noted_events_;
};

}  // namespace orvel::shell
