// The report exports: the current design's cutting report as SVG pages or
// one PDF, and its plan as a GemCad file. Each holds the document mutex from
// the revision it reads to the last file written, so every file of one
// export is made from one state of the Work, and records what it wrote as
// the last export.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "compatibility/asc/asc.hpp"
#include "domain/readers.hpp"
#include "plan/symmetry_notes.hpp"
#include "report/report.hpp"
#include "report/report.hpp"

namespace orvel::application {
namespace {

namespace fs = std::filesystem;

base::Expected<void> mutated() {
  return base::failure<void>(detail::error("export_mutated_work", ""));
}

// A page file: the requested name with "-k" before its extension.
fs::path page_path(const fs::path& path, std::uint64_t page) {
  std::string name = path.stem().native();
  name += "-" + std::to_string(page) + path.extension().native();
  return path.parent_path() / name;
}

// Larger than any page the encoder writes; a bigger file is not one of ours.
constexpr std::size_t page_read_limit = 16u * 1024 * 1024;

// The whole text of a regular file, read without following a link; empty
// when there is none, it is something else, or it cannot be read.
std::string regular_file_text(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat status {};
  std::string text;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) <= page_read_limit) {
    char buffer[16 * 1024];
    while (text.size() <= page_read_limit) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.clear();
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

// Page files an earlier export left, from page `first` on: a run of files
// this program wrote as report pages, ending at the first that is not one.
std::vector<fs::path> earlier_pages(const fs::path& path, std::uint64_t first) {
  std::vector<fs::path> pages;
  for (std::uint64_t k = first;; ++k) {
    const fs::path candidate = page_path(path, k);
    const std::string text = regular_file_text(candidate);
    if (text.empty() || !report::is_printout_page(text)) break;
    pages.push_back(candidate);
  }
  return pages;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool has_value(const domain::LineageStage& stage, std::string_view name) {
  return std::any_of(stage.values.begin(), stage.values.end(),
                     [&](const auto& value) { return value.first == name; });
}

// What the design's lineage says of its designed RI: where it was set in
// this program, by which edit last, and what the designer had given.
void note_ri_lineage(const domain::Design& design, ExportOutcome& outcome) {
  if (!design.lineage || design.lineage->relation == domain::LineageRelation::original) return;
  bool first = true;
  for (const domain::LineageStage& stage : design.lineage->stages) {
    using Kind = domain::LineageStage::Kind;
    const bool counts = (stage.kind == Kind::ri_restated && has_value(stage, "designed")) ||
                        (stage.kind == Kind::tangent_ratio && has_value(stage, "ri_to"));
    if (!counts) continue;
    if (first && has_value(stage, "ri_from")) {
      outcome.designer_ri = domain::stage_value(stage, "ri_from", 0.0);
    }
    first = false;
    outcome.ri_set_here = true;
    outcome.ri_by_tangent_ratio = stage.kind == Kind::tangent_ratio;
  }
}

// Korvand's own notes beside steps that a GemCad file cannot carry.
std::string own_notes_line(const plan::CutPlan& plan) {
  std::vector<std::string> labels;
  for (const plan::CutStep& step : plan.steps) {
    const auto* built = std::get_if<plan::BuiltThrough>(&step.kind);
    if ((built != nullptr && !built->words.empty()) || !step.mark.empty()) {
      labels.push_back(step.label);
    }
  }
  if (labels.empty()) return {};
  std::string line = labels.size() == 1 ? "Korvand's note for " : "Korvand's notes for ";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) line += ", ";
    line += labels[i];
  }
  return line + " (on the printed instructions; the file carries only the designer's text)";
}

}  // namespace

base::Expected<Application::Impl::ExportSubject> Application::Impl::export_subject(
    std::unique_lock<std::mutex>& lock, std::optional<std::uint64_t> expected_revision,
    bool design_first) const {
  const std::uint64_t revision = revision_counter;
  const bool stale = expected_revision && *expected_revision != revision;
  if (!design_first && stale) return std::unexpected(mutated().error());
  const domain::Design* current = current_design_of();
  if (current == nullptr) {
    return base::failure<ExportSubject>(detail::error("design_required", ""));
  }
  if (design_first && stale) return std::unexpected(mutated().error());
  const base::DesignId id = current->id;
  // The plan cache takes the document mutex itself.
  lock.unlock();
  plan::CutPlan plan = cached_plan(id);
  lock.lock();
  const domain::Design* design = design_of(id);
  if (design == nullptr || revision_counter != revision) return std::unexpected(mutated().error());
  return ExportSubject{*design, std::move(plan), revision};
}

base::Expected<void> Application::Impl::export_svg(const ExportReport& request) {
  std::unique_lock lock(document_mutex);
  auto subject = export_subject(lock, request.expected_revision, false);
  if (!subject) return std::unexpected(std::move(subject.error()));
  auto report = build_typed_report(request, subject->plan);
  if (!report) return std::unexpected(std::move(report.error()));
  auto pages = report::encode_svg(*report);
  if (!pages) return std::unexpected(std::move(pages.error()));

  std::vector<fs::path> destinations;
  if (pages->size() == 1) {
    destinations.push_back(request.path);
  } else {
    for (std::size_t i = 0; i < pages->size(); ++i) {
      destinations.push_back(page_path(request.path, i + 1));
    }
  }
  const std::uint64_t first_earlier = pages->size() == 1 ? 1 : pages->size() + 1;
  const std::vector<fs::path> earlier = earlier_pages(request.path, first_earlier);
  if (auto asked = ask_unconfirmed(request, destinations, earlier, subject->revision); !asked) {
    return asked;
  }

  std::vector<ExportFile> files;
  for (std::size_t i = 0; i < pages->size(); ++i) {
    files.push_back({destinations[i], bytes_of((*pages)[i])});
  }
  if (auto written = write_export_files(files); !written) return written;

  // Only now that every new page is in place do the old ones go; unlink
  // removes a name, never what a link points to.
  std::vector<fs::path> removed;
  for (const fs::path& page : earlier) {
    if (::unlink(page.c_str()) == 0) removed.push_back(page);
  }
  ExportOutcome outcome = printout_outcome("svg", request.path, *report, subject->design,
                                           subject->revision, destinations);
  outcome.removed = std::move(removed);
  last_export = std::move(outcome);
  return {};
}

base::Expected<void> Application::Impl::export_pdf(const ExportReport& request) {
  std::unique_lock lock(document_mutex);
  auto subject = export_subject(lock, request.expected_revision, false);
  if (!subject) return std::unexpected(std::move(subject.error()));
  auto report = build_typed_report(request, subject->plan);
  if (!report) return std::unexpected(std::move(report.error()));
  auto bytes = report::encode_pdf(*report);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (auto asked = ask_unconfirmed(request, {request.path}, {}, subject->revision); !asked) {
    return asked;
  }
  if (auto written = write_export_file(request.path, *bytes, true); !written) return written;
  last_export = printout_outcome("pdf", request.path, *report, subject->design, subject->revision,
                                 {});
  return {};
}

base::Expected<void> Application::Impl::export_asc(const ExportReport& request) {
  std::unique_lock lock(document_mutex);
  auto subject = export_subject(lock, request.expected_revision, true);
  if (!subject) return std::unexpected(std::move(subject.error()));
  const plan::CutPlan& plan = subject->plan;
  const domain::Design& design = subject->design;
  compatibility::asc::WriteOutcome written = compatibility::asc::write(plan);
  // A file whose tiers read back as other tiers is another design to whoever
  // opens it: nothing is written, and the refusal names the tiers.
  if (!written.split_tiers.empty()) {
    base::Diagnostic refusal = detail::error("asc_tiers_not_held", design.stable_key);
    std::string tiers;
    for (std::size_t i = 0; i < written.split_tiers.size(); ++i) {
      if (i > 0) tiers += i + 1 == written.split_tiers.size() ? " and " : ", ";
      tiers += written.split_tiers[i];
    }
    refusal.parameters.push_back({"tiers", std::move(tiers)});
    return base::failure<void>(std::move(refusal));
  }

  // GemCad's starting block can be checked only against a closed stone
  // free of the virtual blank; otherwise no finding on it stands.
  ExportOutcome outcome;
  outcome.gemcad = std::move(written.view);
  if (!plan.header.closes || plan.header.blank_faces != 0) {
    outcome.block_check =
        plan.header.closes ? BlockCheck::blank_faces_remain : BlockCheck::stone_open;
    outcome.gemcad.differs.reset();
  }

  if (auto asked = ask_unconfirmed(request, {request.path}, {}, subject->revision); !asked) {
    return asked;
  }
  if (auto stored = write_export_file(request.path, bytes_of(written.text), true); !stored) {
    return stored;
  }

  outcome.left_out = plan.cut_away;
  outcome.left_out.insert(outcome.left_out.end(), written.left_out.begin(),
                          written.left_out.end());
  for (const std::string& name : written.unwritten_names) {
    outcome.left_out.push_back("the name " + name + " (a GemCad name is one word)");
  }
  if (project.machine_profiles.active || project.instruction_packages.current) {
    outcome.left_out.push_back(
        "the saved machine, its alignment and the bench session (an ASC file keeps none of them)");
  }
  if (std::string notes = own_notes_line(plan); !notes.empty()) {
    outcome.left_out.push_back(std::move(notes));
  }
  outcome.one_word_names = std::move(written.changed_names);
  outcome.unshown_texts = std::move(written.not_ascii);
  for (const plan::CutStep& step : plan.steps) {
    for (const plan::StepFacet& facet : step.facets) {
      if (facet.position.fraction != 0.0) outcome.fractional_indexes = true;
    }
  }
  outcome.symmetry_note = plan::file_symmetry_note(plan, '.');
  outcome.ri_range = design.designed_ri_range;
  if (design.working_material) outcome.working_ri = design.working_material->refractive_index;
  note_ri_lineage(design, outcome);
  outcome.written_ri = plan.designed_refractive_index;

  outcome.format = "ASC";
  outcome.path = request.path;
  outcome.written = {request.path};
  outcome.revision = subject->revision;
  outcome.design_title = domain::design_title(design);
  outcome.design_id = design.id;
  last_export = std::move(outcome);
  return {};
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::export_report_svg(const ExportReport& request) {
  return dispatch(CommandRequest{"report.exportSvg", request});
}

base::Expected<void> Application::export_report_pdf(const ExportReport& request) {
  return dispatch(CommandRequest{"report.exportPdf", request});
}

base::Expected<void> Application::export_report_asc(const ExportReport& request) {
  return dispatch(CommandRequest{"report.exportAsc", request});
}

std::optional<ExportOutcome> Application::last_export() const {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->last_export;
}

}  // namespace orvel::application
