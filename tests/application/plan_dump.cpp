/*
 * Renders a cut plan as plain text and holds such text against golden files in the test data
 * folder. The dump walks the plan from title and steps to views, clauses and planned size, sending
 * fractional values through one formatter so that tiny differences in rounding do not show. The
 * golden check takes the finished text by name and either compares it or, in update mode, rewrites
 * the file. The order and wording of the dumped lines are part of the format, so changing them
 * means rewriting the golden files.
 */
#include "application/plan_dump.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <variant>

#include "domain/index_text.hpp"

namespace orvel::application::testing {

namespace {

// std::to_chars ignores the locale, so the decimal point stays a dot. A value too long for the
// buffer, such as 1e70, comes out as "?".
std::string fixed(double x, int places = 6) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, places);
  std::string text = error == std::errc{} ? std::string(buffer, end) : std::string("?");
  // Drops the sign of a rounded zero: -0.0000001 prints as "0.000000", while -0.5 keeps its minus
  // because of the 5.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string index_of(const domain::IndexPosition& position) {
  return domain::index_text(position, domain::IndexForm::precise, '.');
}

}  // namespace

std::string dump(const plan::CutPlan& plan) {
  std::ostringstream out;
  out << "title: " << plan.title << "\n";
  out << "gear: " << plan.gear << " rotation " << plan.gear_rotation << "\n";
  out << "stated symmetry: " << plan.radial_fold << (plan.bilateral_mirror ? " mirror" : " no mirror")
      << "\n";
  out << "ri: " << (plan.designed_refractive_index ? fixed(*plan.designed_refractive_index, 4) : "none")
      << "\n";
  for (const std::string& heading : plan.headings) out << "heading: " << heading << "\n";
  for (const std::string& footnote : plan.footnotes) out << "footnote: " << footnote << "\n";
  out << "source: " << plan.source_title << (plan.imported ? " imported" : "")
      << (plan.created ? " created" : "") << (plan.copied ? " copied" : "") << "\n";
  out << "steps: " << plan.steps.size() << "\n";
  for (const plan::CutStep& step : plan.steps) {
    // The angle is held in radians and printed in degrees, so a quarter of pi reads 45.0000.
    out << "  " << step.label << " side " << static_cast<unsigned>(step.side) << " angle "
        << fixed(step.mast_angle * 180.0 / 3.141592653589793, 4) << " offset " << fixed(step.offset)
        << "\n    facets:";
    for (const plan::StepFacet& facet : step.facets) {
      out << " " << index_of(facet.position);
      if (!facet.file_name.empty()) out << "(" << facet.file_name << ")";
    }
    out << "\n    kind: ";
    if (std::holds_alternative<plan::Cut>(step.kind)) out << "cut";
    if (const auto* recut = std::get_if<plan::Recut>(&step.kind)) {
      out << "recut of " << recut->earlier_label << " " << fixed(recut->earlier_offset) << " to "
          << fixed(recut->offset);
    }
    // Only the counts are written, so a changed point or word with the same totals does not show
    // here.
    if (const auto* built = std::get_if<plan::BuiltThrough>(&step.kind)) {
      out << "built through " << built->points.size() << " points, " << built->words.size() << " words";
    }
    out << "\n";
    if (!step.instruction.empty()) out << "    instruction: " << step.instruction << "\n";
    if (!step.mark.empty()) out << "    mark: " << step.mark << "\n";
  }
  for (const std::string& note : plan.cut_away) out << "cut away: " << note << "\n";
  const plan::DesignHeader& h = plan.header;
  out << "header: facets " << h.other_faces << " girdle " << h.girdle_faces << " blank " << h.blank_faces
      << " meetpoints " << h.meet_points << " symmetry " << h.stone_symmetry.fold
      << (h.stone_symmetry.mirror ? " mirror" : "") << " gear " << h.gear << "\n";
  if (h.dimensions) {
    const geometry::Dimensions& d = *h.dimensions;
    out << "dimensions: x " << fixed(d.outline.x_extent) << " y " << fixed(d.outline.y_extent) << " c "
        << fixed(d.c()) << " p " << fixed(d.p()) << " h " << fixed(d.h()) << " volume "
        << fixed(d.volume) << (d.table ? " table " + fixed(d.table->x_extent) : std::string(" no table"))
        << "\n";
  } else {
    out << "dimensions: none\n";
  }
  // Views are summed up by counts as well; moved labels or lines leave this text unchanged.
  out << "views: " << plan.views.size();
  for (const plan::DiagramView& view : plan.views) {
    out << " [" << view.faces.size() << " faces " << view.labels.size() << " labels "
        << view.girdles.size() << " girdles " << view.dial_marks.size() << " dial "
        << view.dimension_lines.size() << " lines" << (view.index_zero ? " zero" : "") << "]";
  }
  out << "\n";
  out << "gemcad scale: " << fixed(plan.written_scale) << "\n";
  out << "changes: " << plan.change_words << "\n";
  out << "changes (comma): " << plan.change_words_comma << "\n";
  for (const std::string& clause : plan.written_clauses) out << "clause: " << clause << "\n";
  out << "newest clause count: " << plan.newest_clause_count << "\n";
  for (const std::string& name : plan.clause_names) out << "clause name: " << name << "\n";
  if (plan.planned_size) {
    const plan::SizeAndWeight& s = plan.planned_size->size;
    out << "planned: width " << fixed(s.width_mm, 3) << " length " << fixed(s.length_mm, 3)
        << " weight " << (s.weight_ct ? fixed(*s.weight_ct, 3) : "none") << " material "
        << plan.planned_size->material_name << "\n";
  }
  return out.str();
}

void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(ORVEL_APPLICATION_TEST_DATA) + "/" + name;
  // Setting the variable is enough, whatever its value. The file is then written and nothing is
  // compared, so such a run proves nothing about the text.
  if (std::getenv("ORVEL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(in) << "no golden file " << path << " (run with ORVEL_UPDATE_GOLDEN=1 to write it)";
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, golden) << "golden " << name;
}

}  // namespace orvel::application::testing
