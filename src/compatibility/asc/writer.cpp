// The GemCad ASCII writer and its account of what the file cannot carry.

#include "compatibility/asc/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>

#include "base/angle.hpp"
#include "base/stable.hpp"
#include "domain/gear.hpp"
#include "domain/index_text.hpp"
#include "geometry/dimensions.hpp"
#include "geometry/tolerance.hpp"
#include "plan/row_codes.hpp"

namespace orvel::compatibility::asc {

namespace {

constexpr std::string_view block_name = "gemcad-block";
constexpr double slack = 1e-9;  // the half-space slack of tolerance policy 1

void add_once(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// General notation with twelve significant digits, as a classic-locale stream.
std::string general(double value) {
  std::array<char, 64> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::general, 12)
                       .ptr;
  return std::string(buffer.data(), end);
}

std::string fixed(double value, int places) {
  std::array<char, 512> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, places);
  return std::string(buffer.data(), result.ptr);
}

std::string decimal(std::int64_t value) { return base::signed_decimal(value); }

bool has_high_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

double written_angle(const plan::CutStep& step) {
  const double degrees = base::degrees(step.mast_angle);
  const double rounded = std::round(signed_angle(step.side, degrees) * 1e10) / 1e10;
  return rounded == 0.0 ? 0.0 : rounded;
}

double written_distance(const plan::CutStep& step, double scale) {
  return signed_distance(step.side, step.offset * scale);
}

std::string index_of(const plan::StepFacet& facet) {
  return domain::index_text(facet.position, domain::IndexForm::precise, '.');
}

// The key GemCad tells tiers apart by: angle to six and distance to eight
// places.
std::string join_key(const plan::CutStep& step, double scale) {
  const GemcadDialect& dialect = gemcad_dialect();
  std::string key = fixed(written_angle(step), static_cast<int>(dialect.angle_places)) + " " +
                    fixed(written_distance(step, scale), static_cast<int>(dialect.distance_places));
  if (key.starts_with("-0.")) {
    const std::string_view first = std::string_view(key).substr(0, key.find(' '));
    if (first.find_first_not_of("-0.") == std::string_view::npos) key.erase(0, 1);
  }
  return key;
}

std::string joined_labels(const std::vector<std::string>& labels) {
  std::string text;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += i + 1 == labels.size() ? " and " : ", ";
    text += labels[i];
  }
  return text;
}

class Writer {
 public:
  explicit Writer(const plan::CutPlan& plan) : plan_(plan) {}

  WriteOutcome run() {
    const GemcadDialect& dialect = gemcad_dialect();
    const double scale = plan_.written_scale;
    for (const plan::CutStep& step : plan_.steps) {
      if (step.facets.empty()) {
        empty_steps_.push_back(step.label);
      } else {
        steps_.push_back(&step);
      }
    }

    line("GemCad 5.0");
    line("g " + decimal(plan_.gear) + " " + decimal(plan_.gear_rotation) + ".0");
    line("y " + decimal(plan_.radial_fold) + " " +
         std::string(write_mirror(plan_.bilateral_mirror)));
    if (plan_.designed_refractive_index) line("I " + general(*plan_.designed_refractive_index));
    for (const std::string& heading : plan_.written_headings()) line("H " + free_text(heading));
    for (const std::string& text : plan_.continuation_instructions) line("G " + free_text(text));
    for (const plan::CutStep* step : steps_) write_step(*step, scale);
    for (const std::string& footnote : plan_.footnotes) line("F " + free_text(footnote));
    const plan::WrittenAccount account = plan_.written_account();
    for (const std::string& footnote : account.lines) line("F " + free_text(footnote, false));
    account_provenance(account);
    leave_out(account);
    view(dialect, scale);
    return std::move(outcome_);
  }

 private:
  void line(const std::string& text) {
    outcome_.text += text;
    outcome_.text += '\n';
  }

  // A free text as written: control characters become blanks, so that no
  // text can end its line and start a record of its own.
  std::string free_text(const std::string& text, bool tested = true) {
    std::string written = text;
    bool changed = false;
    for (char& c : written) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        c = ' ';
        changed = true;
      }
    }
    if (changed) add_once(outcome_.changed_texts, text);
    if (tested && has_high_byte(written)) add_once(outcome_.not_ascii, written);
    return written;
  }

  void write_step(const plan::CutStep& step, double scale) {
    const GemcadDialect& dialect = gemcad_dialect();
    std::string text =
        "a " + general(written_angle(step)) + " " + general(written_distance(step, scale));
    const bool file_names =
        std::any_of(step.facets.begin(), step.facets.end(),
                    [](const plan::StepFacet& f) { return !f.file_name.empty(); });
    for (std::size_t i = 0; i < step.facets.size(); ++i) {
      const plan::StepFacet& facet = step.facets[i];
      text += " " + index_of(facet);
      const std::string name = plan::written_name(step, static_cast<unsigned>(i));
      if (name.empty()) continue;
      const std::string token = name_token(name);
      if (token.empty()) {
        add_once(outcome_.unwritten_names, name);
        continue;
      }
      const bool from_label_and_index =
          !file_names && step.facets.size() == 1 && facet.position.fraction == 0.0;
      if (token != name) {
        std::string change = (file_names ? facet.file_name : step.label) + " as " + token;
        if (from_label_and_index) {
          change += " (its name, then its index " + index_of(facet) + ")";
        }
        add_once(outcome_.changed_names, change);
      }
      text += " n " + token;
      if (has_high_byte(token)) add_once(outcome_.not_ascii, token);
      if (token.size() > dialect.name_width) {
        if (from_label_and_index && plan::written_name(step.label).size() <= dialect.name_width) {
          add_once(outcome_.view.long_label_names, token);
        } else {
          add_once(outcome_.view.long_names, token);
        }
      }
    }
    if (!step.instruction.empty()) text += " G " + free_text(step.instruction);
    line(text);
    for (const std::string& more : step.continuation_instructions) line("G " + free_text(more));
  }

  void account_provenance(const plan::WrittenAccount& account) {
    if (account.lines.empty()) return;
    if (!plan_.created && !plan_.source_title.empty() &&
        account.sentence.find(plan_.source_title) != std::string::npos &&
        has_high_byte(plan_.source_title)) {
      add_once(outcome_.not_ascii, plan_.source_title);
    }
    for (const std::string& clause : plan_.written_clauses) {
      if (!clause.empty() && account.sentence.find(clause) != std::string::npos &&
          has_high_byte(clause)) {
        add_once(outcome_.not_ascii, clause);
      }
    }
  }

  void leave_out(const plan::WrittenAccount& account) {
    const std::vector<std::string> headings = plan_.unwritten_headings();
    if (!headings.empty()) {
      std::string entry = headings.size() == 1 ? "the heading " : "the headings ";
      for (std::size_t i = 0; i < headings.size(); ++i) {
        if (i > 0) entry += ", ";
        entry += "\"" + headings[i] + "\"";
      }
      outcome_.left_out.push_back(entry + " (GemCad prints four headings)");
    }
    if (!account.unwritten_clauses.empty()) {
      std::string clauses;
      for (std::size_t i = 0; i < account.unwritten_clauses.size(); ++i) {
        if (i > 0) clauses += "; ";
        clauses += account.unwritten_clauses[i];
      }
      std::string opening = "the change from ";
      std::string closing = " (GemCad prints four footnotes)";
      if (account.lines.empty()) {
        closing = " (the file's four footnotes are in use)";
      } else if (account.unwritten_clauses.size() < plan_.written_clauses.size()) {
        opening = "the earlier part of the change from ";
      }
      outcome_.left_out.push_back(opening + plan_.source_title + ", \"" + clauses + "\"" + closing);
    }
    // A tier line without an index cannot be read back: such steps are not
    // written at all.
    if (!empty_steps_.empty()) {
      std::string entry = empty_steps_.size() == 1 ? "the step " : "the steps ";
      for (std::size_t i = 0; i < empty_steps_.size(); ++i) {
        if (i > 0) entry += ", ";
        entry += "\"" + empty_steps_[i] + "\"";
      }
      outcome_.left_out.push_back(entry + " (a tier without facets cannot be read)");
    }
  }

  void view(const GemcadDialect& dialect, double scale) {
    plan::GemcadView& view = outcome_.view;
    view.block = dialect.block_kept;
    view.name_width = dialect.name_width;
    view.index_places = dialect.index_places;
    view.line_width = dialect.line_width;
    if (scale != 1.0) {
      view.scale = scale;
      view.scale_places = gemcad_scale_places(scale);
    }

    std::uint64_t number = 0;
    std::uint64_t tier_lines = 0;
    std::size_t start = 0;
    const std::string& text = outcome_.text;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string_view current(text.data() + start, end - start);
      ++number;
      const bool tier_line = current.starts_with("a ");
      if (tier_line) ++tier_lines;
      if (current.size() > dialect.line_width) {
        view.long_line_numbers.push_back(number);
        plan::GemcadView::LongLine long_line;
        if (tier_line && tier_lines <= steps_.size()) {
          long_line.label = steps_[tier_lines - 1]->label;
          long_line.facet_count = steps_[tier_lines - 1]->facets.size();
        }
        view.long_lines.push_back(std::move(long_line));
      }
      start = end + 1;
    }

    for (const plan::CutStep& step : plan_.steps) {
      for (const plan::StepFacet& facet : step.facets) {
        const std::string index = index_of(facet);
        const std::size_t point = index.find('.');
        if (point != std::string::npos && index.size() - point - 1 > dialect.index_places) {
          view.index_places_exceeded = true;
        }
      }
    }

    std::vector<bool> grouped(steps_.size(), false);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      if (grouped[i]) continue;
      grouped[i] = true;
      const std::string key = join_key(*steps_[i], scale);
      std::vector<std::string> labels{steps_[i]->label};
      for (std::size_t j = i + 1; j < steps_.size(); ++j) {
        if (!grouped[j] && join_key(*steps_[j], scale) == key) {
          grouped[j] = true;
          labels.push_back(steps_[j]->label);
        }
      }
      if (labels.size() > 1) view.joined.push_back(joined_labels(labels));
    }

    differs(scale);
  }

  void differs(double scale) {
    const std::vector<geometry::Plane> planes = written_planes(plan_, scale);
    const geometry::Reconstruction written =
        geometry::reconstruct(planes, geometry::design_reconstruction_options());
    if (written.status != geometry::ReconstructionStatus::closed || !written.solid ||
        written.solid->vertices.empty()) {
      return;
    }
    const GemcadBlock kept = GemcadBlock::at_kept();
    if (kept.fits(*written.solid)) return;
    const GemcadFit fit = gemcad_fit(*written.solid);
    if (fit.scale == 1.0) return;
    const geometry::Reconstruction shown = kept.shown(planes);
    if (!shown.solid) return;

    std::map<std::string, const geometry::Plane*> by_id;
    for (const geometry::Plane& plane : planes) by_id[plane.id.to_string()] = &plane;
    const auto count = [&](const geometry::Solid& solid) {
      std::pair<std::uint64_t, std::uint64_t> counts{0, 0};
      for (const geometry::Face& face : solid.faces) {
        if (GemcadBlock::block_face(face.id)) continue;
        const auto found = by_id.find(face.id);
        if (found == by_id.end()) continue;
        if (std::fabs(found->second->normal.z) < 1e-12) {
          ++counts.first;
        } else {
          ++counts.second;
        }
      }
      return counts;
    };
    plan::GemcadView::Differs result;
    result.written = count(*written.solid);
    result.shown = count(*shown.solid);
    result.written_lw = geometry::outline(*written.solid).lw();
    result.shown_lw = geometry::outline(*shown.solid).lw();
    std::vector<std::string> shown_faces;
    for (const geometry::Face& face : shown.solid->faces) shown_faces.push_back(face.id);
    std::sort(shown_faces.begin(), shown_faces.end());
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
      const plan::CutStep& step = plan_.steps[i];
      if (step.facets.empty()) continue;
      std::uint64_t missing = 0;
      for (std::size_t j = 0; j < step.facets.size(); ++j) {
        const std::string id = "asc/step" + decimal(static_cast<std::int64_t>(i)) + "/facet" +
                               decimal(static_cast<std::int64_t>(j)) + "/written";
        if (!std::binary_search(shown_faces.begin(), shown_faces.end(), id)) ++missing;
      }
      if (missing == 0) continue;
      if (missing == step.facets.size()) {
        result.lost.push_back(step.label);
      } else {
        result.lost.push_back(step.label + " (" + decimal(static_cast<std::int64_t>(missing)) +
                              " of " + decimal(static_cast<std::int64_t>(step.facets.size())) +
                              " facets)");
      }
    }
    outcome_.view.differs = std::move(result);
  }

  const plan::CutPlan& plan_;
  WriteOutcome outcome_;
  std::vector<const plan::CutStep*> steps_;  // the steps written: those with facets
  std::vector<std::string> empty_steps_;
};

}  // namespace

WriteOutcome write(const plan::CutPlan& plan) { return Writer(plan).run(); }

std::string name_token(std::string_view name) {
  std::string token = plan::written_name(name);
  if (std::any_of(token.begin(), token.end(), white_space)) return {};
  // Other control characters are dropped: a name token is text like any other.
  std::erase_if(token, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  return token;
}

bool name_writable(std::string_view name) noexcept {
  return !name.empty() && std::none_of(name.begin(), name.end(), white_space);
}

std::vector<geometry::Plane> written_planes(const plan::CutPlan& plan, double scale) {
  std::vector<geometry::Plane> planes;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const plan::CutStep& step = plan.steps[i];
    for (std::size_t j = 0; j < step.facets.size(); ++j) {
      const domain::IndexPosition& position = step.facets[j].position;
      const std::uint32_t gear = position.gear == 0 ? plan.gear : position.gear;
      const base::Expected<double> azimuth =
          domain::IndexGear{gear}.azimuth_radians(position.index);
      geometry::Plane plane;
      plane.normal = geometry::facet_normal(
          step.side, std::fabs(step.mast_angle),
          (azimuth ? *azimuth : 0.0) + domain::listed_turn(position.fraction, gear));
      plane.offset = std::fabs(step.offset) * scale;
      plane.id.design_key = "asc";
      plane.id.tier_key = "step" + decimal(static_cast<std::int64_t>(i));
      plane.id.generator_key = "facet" + decimal(static_cast<std::int64_t>(j));
      plane.id.index_key = "written";
      planes.push_back(std::move(plane));
    }
  }
  return planes;
}

std::optional<geometry::Solid> written_stone(const plan::CutPlan& plan, double scale) {
  geometry::Reconstruction result =
      geometry::reconstruct(written_planes(plan, scale), geometry::design_reconstruction_options());
  if (result.status != geometry::ReconstructionStatus::closed || !result.solid) return std::nullopt;
  return std::move(result.solid);
}

int gemcad_scale_places(double scale) noexcept {
  if (!(scale > 0.0) || !std::isfinite(scale)) return 2;
  return std::max(2, 1 - static_cast<int>(std::floor(std::log10(scale) + 1e-12)));
}

GemcadFit gemcad_fit(const geometry::Solid& stone) {
  GemcadFit fit;
  if (stone.vertices.empty()) return fit;
  fit.present = true;
  fit.extent = geometry::farthest_extent(stone);
  if (GemcadBlock::at_kept().fits(stone)) return fit;
  const double r = 1.0 / fit.extent;
  const double step = std::pow(10.0, -gemcad_scale_places(r));
  fit.scale = step * std::floor(r / step + 1e-9);
  return fit;
}

GemcadBlock GemcadBlock::at_kept() noexcept { return {gemcad_dialect().block_kept}; }
GemcadBlock GemcadBlock::at_lost() noexcept { return {gemcad_dialect().block_lost}; }

bool GemcadBlock::fits(const geometry::Solid& stone) const {
  return !stone.vertices.empty() && geometry::farthest_extent(stone) <= half_size + slack;
}

geometry::Reconstruction GemcadBlock::shown(std::vector<geometry::Plane> planes) const {
  std::vector<geometry::Plane> cube = geometry::cube_planes(half_size, std::string(block_name));
  planes.insert(planes.end(), cube.begin(), cube.end());
  return geometry::reconstruct(std::move(planes), geometry::design_reconstruction_options());
}

bool GemcadBlock::block_face(std::string_view semantic_id_text) noexcept {
  return semantic_id_text.starts_with("gemcad-block/cube/");
}

}  // namespace orvel::compatibility::asc
