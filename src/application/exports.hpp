#pragma once

// What a user asks of the commands that write files for use outside the
// program (the cutting report as SVG pages or PDF, the plan as a GemCad
// file, a printout), and what the last of them wrote. None of these
// commands changes the Work.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/id.hpp"
#include "domain/model.hpp"
#include "plan/plan.hpp"
#include "report/report.hpp"

namespace orvel::application {

// The request of every report export and of a printout.
struct ExportReport {
  // The destination; for a printout an empty path asks for a made name.
  std::filesystem::path path;
  report::PageSize page_size = report::PageSize::letter;
  report::DisplayLocale locale = report::DisplayLocale::decimal_point;
  // Every existing destination may be replaced and every earlier page
  // file removed without asking.
  bool overwrite_confirmed = false;
  // Files the user has already agreed may be replaced or removed.
  std::vector<std::filesystem::path> confirmed_paths;
  // The Work revision the user saw when asked; absent means any.
  std::optional<std::uint64_t> expected_revision;
  std::string document_id;   // empty: "korvand-report"
  std::string generated_at;  // the PDF's dates; empty: none
  std::optional<double> display_angle;   // radians
  std::optional<double> display_length;  // millimetres
};

// Why a GemCad export could not check the stone against GemCad's starting
// block: the check needs a closed stone cut free of the virtual blank.
enum class BlockCheck : std::int32_t {
  checked = 0,
  blank_faces_remain = 1,  // faces of the virtual blank are still on the stone
  stone_open = 2,          // the stone does not close
};

// What the last successful export or printout produced. Fields a format
// does not fill stay empty, false, absent or zero.
struct ExportOutcome {
  std::string format;  // "svg", "pdf", "ASC" or "print"
  std::filesystem::path path;
  std::vector<std::filesystem::path> written;  // every file written, in page order
  std::vector<std::filesystem::path> removed;  // SVG: earlier pages deleted
  // GemCad only: what neither the file nor the printed steps carry, the
  // names written as one word, the texts with letters GemCad may not show.
  std::vector<std::string> left_out;
  std::vector<std::string> one_word_names;
  std::vector<std::string> unshown_texts;
  bool fractional_indexes = false;
  std::string symmetry_note;
  std::optional<domain::RiRange> ri_range;
  std::optional<double> working_ri;
  bool ri_set_here = false;
  bool ri_by_tangent_ratio = false;
  std::optional<double> written_ri;
  std::optional<double> designer_ri;
  std::uint64_t revision = 0;
  std::string design_title;
  base::DesignId design_id;
  std::uint64_t page_count = 0;
  plan::GemcadView gemcad;
  BlockCheck block_check = BlockCheck::checked;
};

}  // namespace orvel::application
