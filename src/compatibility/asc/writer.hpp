#pragma once

// The GemCad ASCII writer: a cutting plan as the text of a GemCad file,
// beside an account of everything the format or GemCad itself will not
// carry faithfully, and what the plan's assembly needs to fit a stone into
// GemCad's starting block. Pure; never fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compatibility/asc/gemcad_dialect.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/solid.hpp"
#include "plan/gemcad_view.hpp"
#include "plan/plan.hpp"

namespace orvel::compatibility::asc {

struct WriteOutcome {
  std::string text;
  std::vector<std::string> changed_names;    // facet names written in another form
  std::vector<std::string> unwritten_names;  // names that cannot be written at all
  std::vector<std::string> left_out;         // what the file leaves out
  std::vector<std::string> not_ascii;        // written texts with bytes of 0x80 or more
  // Free texts (headings, instructions, footnotes) written with their control
  // characters replaced by blanks, as given; a line break in them would
  // otherwise start a record of its own.
  std::vector<std::string> changed_texts;
  // Free texts longer than a GemCad reader takes (1024 characters), as given;
  // each is written cut to its first 1024 characters.
  std::vector<std::string> cut_texts;
  // Tiers that read back otherwise than the plan holds them, one text each:
  // the step's label, a colon and what changes (a side that the signs of the
  // angle and distance cannot state, or a negative depth GemCad writes as its
  // magnitude).
  std::vector<std::string> changed_tiers;
  plan::GemcadView view;
};

// Writes only what the GemCad reader accepts: records wrap onto
// continuation lines (16 indexes a line, and within GemCad's line width where
// a text allows), texts are cut to the reader's limit, and tiers or indexes
// beyond the reader's counts are left out; each such change is in the
// account.
WriteOutcome write(const plan::CutPlan& plan);

// The name without spaces, tabs and other control characters; empty when
// nothing is left or the name holds a line break, vertical tab or form feed.
std::string name_token(std::string_view name);
bool name_writable(std::string_view name) noexcept;

// The facet planes the file states, at `scale`.
std::vector<geometry::Plane> written_planes(const plan::CutPlan& plan, double scale);
std::optional<geometry::Solid> written_stone(const plan::CutPlan& plan, double scale);

struct GemcadFit {
  bool present = false;
  double extent = 0.0;
  double scale = 1.0;

  friend bool operator==(const GemcadFit&, const GemcadFit&) = default;
};

// The scale that brings a stone's farthest vertex into GemCad's starting
// block, rounded down to the places shown; 1 when it fits already.
GemcadFit gemcad_fit(const geometry::Solid& stone);
int gemcad_scale_places(double scale) noexcept;

// GemCad's starting block: the cube from -half_size to half_size.
struct GemcadBlock {
  double half_size = 1.13;

  static GemcadBlock at_kept() noexcept;  // a stone within it is shown whole
  static GemcadBlock at_lost() noexcept;  // the size at which GemCad cuts a stone
  bool fits(const geometry::Solid& stone) const;
  // The planes inside the block: the stone as GemCad shows it.
  geometry::Reconstruction shown(std::vector<geometry::Plane> planes) const;
  static bool block_face(std::string_view semantic_id_text) noexcept;
};

}  // namespace orvel::compatibility::asc
