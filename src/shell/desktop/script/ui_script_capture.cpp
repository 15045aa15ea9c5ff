// Closing a step: its image, the semantic text of the workstation, the
// journal's refusals, warnings and unworded codes, one record; and at the
// end of the run the manifest and the run's outcome.
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/desktop/platform/png_writer.hpp"
#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;

void append(std::string& text, std::string_view piece) {
  if (!text.empty()) text += "; ";
  text += piece;
}

bool write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::string window_title(std::uint32_t window_id) {
  SDL_Window* window = window_id != 0 ? SDL_GetWindowFromID(window_id) : nullptr;
  const char* title = window != nullptr ? SDL_GetWindowTitle(window) : nullptr;
  return title != nullptr ? std::string(title) : std::string();
}

}  // namespace

void UiScriptRunner::captured(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> pixels, WorkstationModel& model,
                              std::string capture_error) {
  if (done()) return;
  // The covered flags of this frame, for the screen audit below.
  mark_covered();
  const UiStep& current = script.steps[step];
  const std::string base = capture_base_name(step + 1, step_label);

  Record record;
  record.name = step_label;
  record.kind = std::string(step_kind_word(current.kind));
  record.error = step_error;
  record.note = !step_note.empty() ? step_note : (still_refining ? "viewport_still_refining" : "");
  record.presenter = presenter;

  std::string working = std::move(capture_error);
  if (working.empty()) {
    const std::string image = base + ".png";
    if (write_png(capture_dir / image, width, height, pixels)) record.image = image;
    else working = "png_write_failed";
  }

  const std::vector<JournalEntry> journal = model.journal_since(journal_mark);
  // A step that did not run here only let frames pass: it is judged as a
  // wait, and none of its own expectations are asked of it.
  const bool skipped = !skipped_here(current).empty();
  const UiStepKind judged = skipped ? UiStepKind::wait : current.kind;
  const bool refusal_expected = !skipped && current.expect_refusal;
  if (judged != UiStepKind::expect && judged != UiStepKind::file) {
    const bool refused = std::any_of(journal.begin(), journal.end(), [](const JournalEntry& entry) {
      return entry.kind == JournalEntry::Kind::refusal;
    });
    if (refused && !refusal_expected) append(working, "ui_script_unexpected_refusal");
    if (!refused && refusal_expected) append(working, "ui_script_refusal_expected");

    // A warning the next expectations look at is what the step was for. A
    // later step that does not run here looks at nothing and sends nothing:
    // it is passed over.
    std::set<std::string> expected;
    for (std::size_t next = step + 1; next < script.steps.size(); ++next) {
      const UiStep& later = script.steps[next];
      if (!skipped_here(later).empty()) continue;
      if (later.kind == UiStepKind::expect) expected.insert(later.node);
      else if (later.kind == UiStepKind::action && later.node == ids::live_facet_more) continue;
      else break;
    }
    std::set<std::string> reported;
    for (const JournalEntry& entry : journal) {
      if (entry.kind != JournalEntry::Kind::message || expected.contains(entry.subject)) continue;
      if (reported.insert(entry.subject).second) {
        append(working, "ui_script_unexpected_warning:" + entry.subject);
      }
    }
  }
  for (const JournalEntry& entry : journal) {
    if (entry.kind == JournalEntry::Kind::unworded) append(working, "ui_script_unworded_code:" + entry.subject);
  }
  if (!working.empty()) append(record.error, working);

  const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  std::string text;
  bool text_made = false;
  if (snapshot != nullptr) {
    try {
      text = normalize(*snapshot);
      text_made = true;
    } catch (const std::invalid_argument&) {
      // A drawn node at a non-finite place has no text form.
    }
  }
  if (!text_made) {
    append(record.error, "semantic_snapshot_invalid");
  } else {
    // The audit compares the screen with the tree it was drawn from.
    const std::shared_ptr<const TreeSnapshot>& drawn_from = cached_snapshot();
    const TreeSnapshot& audited = drawn_from != nullptr ? *drawn_from : *snapshot;
    if (const std::string differs = screen_differs(audited, window_title(window_id)); !differs.empty()) {
      append(record.error, "screen_differs_from_tree:" + differs);
    }
    const std::string name = base + ".semantics.txt";
    if (write_bytes(capture_dir / name, text)) record.semantics = name;
    else append(record.error, "semantics_write_failed");
  }

  if (!record.error.empty()) failed = true;
  records.push_back(std::move(record));
  step_error.clear();
  step_note.clear();
  still_refining = false;
  step_frames = 0;
  capture_wanted = false;
  awaiting_viewport = false;
  ++step;
}

std::string UiScriptRunner::failures() const {
  std::string text;
  const auto piece = [&](std::string_view words) {
    if (!text.empty()) text += " | ";
    text += words;
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].error.empty()) continue;
    piece("step " + std::to_string(i + 1) + " (" + records[i].name + "): " + records[i].error);
  }
  if (!done()) piece("the script did not finish");
  return text;
}

std::string UiScriptRunner::manifest_text(std::string_view renderer, std::string_view adapter_type) const {
  // The default object keeps its keys sorted, which is the manifest's order.
  nlohmann::json steps = nlohmann::json::array();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    steps.push_back({{"error", record.error},
                     {"image", record.image},
                     {"index", i + 1},
                     {"kind", record.kind},
                     {"name", record.name},
                     {"note", record.note},
                     {"presenter", record.presenter},
                     {"semantics", record.semantics}});
  }
  const nlohmann::json manifest{{"adapter_type", adapter_type},
                                {"presenter", presenter},
                                {"renderer", renderer},
                                {"schema", "orvel-ui-capture-v1"},
                                {"script", script.name},
                                {"steps", std::move(steps)},
                                {"succeeded", succeeded()},
                                {"tree", tree},
                                {"window", {{"height", script.height}, {"width", script.width}}}};
  // A label from a node name with broken bytes is written with U+FFFD, as
  // the diagnostic lines are; it must never stop the run.
  return manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool UiScriptRunner::write_manifest(std::string_view renderer, std::string_view adapter_type) const {
  return write_bytes(capture_dir / "manifest.json", manifest_text(renderer, adapter_type));
}

}  // namespace orvel::shell::desktop::detail
