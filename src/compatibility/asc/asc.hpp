#pragma once

// GemCad ASCII files: the reader that turns a file's bytes into a faithful
// intermediate form in the file's own terms, the import that turns that form
// into a validated design, the writer of a cutting plan as a GemCad file, and
// the dialect's constant facts both directions share. Everything here is pure
// and re-entrant.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base.hpp"
#include "compatibility/common/common.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "plan/plan.hpp"

namespace orvel::compatibility::asc {

// ---- The dialect ---------------------------------------------------------
// The constant facts of the GemCad ASCII dialect, read by both the reader and
// the writer, and the small conversions both directions share: the mirror
// token, continuation lines, the signed angle and distance, and the labels of
// GemCad's index dial.

// One labelled mark of GemCad's index dial: a notch position and the number
// shown there.
struct DialLabel {
  double position = 0.0;
  std::uint32_t index = 0;

  friend bool operator==(const DialLabel&, const DialLabel&) = default;
};

struct GemcadDialect {
  std::string_view continuation;   // bytes that begin a continuation line
  std::uint64_t indexes_per_line;  // GemCad's own wrapping; the reader takes any number
  std::string_view mirror_yes;
  std::string_view mirror_no;
  std::uint32_t index_places;     // decimals of an index GemCad keeps
  std::uint32_t angle_places;     // decimals to which GemCad tells angles apart
  std::uint32_t distance_places;  // decimals to which GemCad tells distances apart
  std::uint64_t name_width;
  std::uint64_t line_width;
  double block_kept;  // half-size of the block that shows a stone whole
  double block_lost;  // half-size of the block at which GemCad cuts a stone
  // Where each fact was observed: the note's file name and section title.
  std::span<const std::pair<std::string_view, std::string_view>> facts;

  // How many labels GemCad prints round its dial for a gear.
  static unsigned dial_label_count(unsigned gear) noexcept;
  // The labels for `notches` notches on a dial of `gear`.
  static std::vector<DialLabel> dial_labels(unsigned notches, unsigned gear);
};

const GemcadDialect& gemcad_dialect() noexcept;

// true for "y", false for "n", nothing for any other token (case-sensitive).
std::optional<bool> read_mirror(std::string_view token) noexcept;
std::string_view write_mirror(bool mirror) noexcept;

// A line that begins with a blank and holds something else continues the
// record above it.
bool continues_record(std::string_view raw_line) noexcept;

// GemCad writes no side: a pavilion angle is negative and a culet distance
// negative; every other angle and distance is written as its magnitude.
double signed_angle(domain::FacetSide side, double angle) noexcept;
double signed_distance(domain::FacetSide side, double distance) noexcept;

// The reading half: the side a written angle and distance stand for. An
// angle within 1e-12 of 90 or of -90 is a girdle; any other below 0 a
// pavilion; within 1e-12 of 0 a culet when the distance is below 0, else a
// table; any other a crown.
domain::FacetSide read_side(double angle, double distance) noexcept;

// ---- The reader and the import -------------------------------------------

inline constexpr std::string_view media_type = "text/x-gemcad-asc";
inline constexpr std::string_view component_version = "orvel-asc-adapter-v1";
inline constexpr std::string_view source_convention =
    "GemCad 5.0 signed angle; normalized clockwise-from-culet";

// Bounds on what one file may make the reader allocate.
struct ParseLimits {
  std::uint64_t max_bytes = 4'194'304;
  std::uint64_t max_line_bytes = 4096;
  std::uint64_t max_string_characters = 1024;  // per free text, in UTF-8 characters
  std::uint64_t max_tiers = 256;
  std::uint64_t max_indexes = 4096;  // all tiers together
};

// A design from a file lays at most this many facets, counted before any
// expansion: far above any real design (a few hundred facets), far below
// what the layout of a stated gear and symmetry could exhaust memory with.
inline constexpr std::uint64_t max_design_facets = 65'536;

// How precisely one kind of number was written: the fewest decimal places of
// its tokens and the largest magnitude seen.
struct KindPlaces {
  std::int32_t places = 0;
  bool has_places = false;
  double largest = 0.0;

  void note(std::string_view token, double value) noexcept;
  // The value of the last written decimal place (at least twelve significant
  // digits of the largest value).
  double last_place() const noexcept;

  friend bool operator==(const KindPlaces&, const KindPlaces&) = default;
};

struct WrittenPlaces {
  KindPlaces angle;
  KindPlaces distance;
  KindPlaces index;

  friend bool operator==(const WrittenPlaces&, const WrittenPlaces&) = default;
};

struct ParsedTier {
  double angle_degrees = 0.0;  // signed, as written
  double distance = 0.0;       // signed, as written
  std::vector<domain::ListedIndex> listing;
  std::vector<std::string> index_names;  // one per listed index, or none
  std::string name;
  std::string side;  // "pavilion", "girdle", "table", "culet" or "crown"
  std::string instruction;
  std::vector<std::string> continuation_instructions;
  std::uint64_t line = 0;
  std::string text;

  friend bool operator==(const ParsedTier&, const ParsedTier&) = default;
};

struct ParseIr {
  std::string header;  // as written
  std::uint32_t gear = 0;
  std::int32_t gear_rotation = 0;
  std::uint32_t radial_fold = 1;
  bool bilateral_mirror = false;
  std::optional<double> refractive_index;
  std::vector<std::string> headings;
  std::vector<std::string> continuation_instructions;
  std::vector<std::string> footnotes;
  std::vector<ParsedTier> tiers;
  std::vector<std::uint8_t> source;
  WrittenPlaces places;

  friend bool operator==(const ParseIr&, const ParseIr&) = default;
};

using ParseOutcome = compatibility::ParseOutcome<ParseIr>;

// Never throws. A file is refused (no form) whenever an error is raised;
// reading goes on after most errors so one pass reports what it can.
ParseOutcome parse(std::span<const std::uint8_t> bytes, const ParseLimits& limits);

// True for a header this reader accepts: "GemCad " followed by a 4.x or 5.x
// version ("GemCad 5.0", "GemCad 4.51", "GemCad 5.0_2017").
bool accepted_header(std::string_view line) noexcept;

using compatibility::ImportOptions;
using compatibility::ImportOutcome;

ImportOutcome import_design(std::span<const std::uint8_t> bytes, ImportOptions options,
                            const ParseLimits& limits);

// `diagnostics` are the reader's and open the outcome's list.
ImportOutcome normalize(ParseIr ir, ImportOptions options,
                        std::vector<base::Diagnostic> diagnostics);

// The design's precision from how precisely the file wrote its numbers.
double written_precision(const WrittenPlaces& places, unsigned gear) noexcept;

// The decimal places a file needs so that it reads back at a design's
// precision: for each kind of number, the fewest places whose last place is
// no coarser than the precision, and whether that last place is the
// precision itself (the kind carries it, so whole numbers are written with
// those places too, as "-64.00").
struct KeptPlaces {
  struct Kind {
    std::int32_t places = 0;
    bool carries = false;

    friend bool operator==(const Kind&, const Kind&) = default;
  };
  Kind angle;
  Kind distance;
  Kind index;

  friend bool operator==(const KeptPlaces&, const KeptPlaces&) = default;
};

// A precision that is not finite and above 0 counts as the finest, 1e-12.
KeptPlaces kept_places(double precision, unsigned gear) noexcept;

// ---- The writer ----------------------------------------------------------
// A cutting plan as the text of a GemCad file, beside an account of
// everything the format or GemCad itself will not carry faithfully, and what
// the plan's assembly needs to fit a stone into GemCad's starting block.
// Pure; never fails.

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
  // Labels of the steps the file cannot carry: read back, the tier comes
  // back as more tiers than one, or with other facets (three facets of it
  // within one notch, which no listing on the gear holds apart). A file with
  // any is not one to hand on.
  std::vector<std::string> split_tiers;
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
