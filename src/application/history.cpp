// The undo and redo history: recording and merging steps, swapping the
// states of a step back in, and settling the Work after every change.
#include <algorithm>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "project/save.hpp"

namespace orvel::application {

// Called once the change is in place: `project`, `accepted_solid` and `projection_states` already
// hold the new state, while the old one comes in through the parameters. The step either extends
// the newest undo entry or becomes an entry of its own.
void Application::Impl::record(const HistoryLabel& label, project::Project before,
                               std::optional<geometry::Solid> solid_before,
                               WorkProjectionStates projection_before,
                               std::optional<std::string> merge_key, bool final) {
  // A label without a subject borrows its tier's name, looked up in the old state so that a step
  // which deletes or renames the tier still shows the name it had.
  std::string subject = label.subject;
  if (subject.empty() && label.tier) {
    bool found = false;
    for (const domain::Design& design : before.designs) {
      for (const domain::Tier& tier : design.tiers) {
        if (tier.id == *label.tier) {
          subject = tier.name;
          found = true;
          break;
        }
      }
      if (found) break;
    }
  }
  // An import of a design titled Oval gives "project.importDesign|Oval"; with no subject the
  // command stands alone, without the bar.
  std::string text = label.command;
  if (!subject.empty()) text += "|" + subject;

  // Tokens name states of the history. The counter only rises while `history_token` moves back on
  // undo, so no token is used twice: after a step from 5 to 6 is undone, the next change gets 7,
  // not 6.
  const std::uint64_t token_before = history_token;
  token_counter += 1;
  history_token = token_counter;

  // A step without a merge key always starts a new entry, and so does one that follows a sealed
  // entry, even under the same key.
  const bool merges = merge_key && !undo_stack.empty() && undo_stack.back().merge_key == merge_key &&
                      !undo_stack.back().sealed;
  if (merges) {
    // Only the after side is replaced. The before state, its token, the label and the earlier
    // selection stay those of the first merged step, so one undo takes back the whole run.
    UndoEntry& top = undo_stack.back();
    top.after = detail::share(project, &top.after);
    top.solid_after = detail::share(accepted_solid, top.solid_after);
    top.projection_after = projection_states;
    top.sealed = final;
    top.token_after = history_token;
    history_mirror = top.after;
    history_mirror_solid = top.solid_after;
  } else {
    UndoEntry entry;
    // The mirror is the shared form of the Work as the history last saw it, so each state is
    // shared against its predecessor: before against the mirror, after against before.
    entry.before = detail::share(before, &history_mirror);
    entry.solid_before = detail::share(solid_before, history_mirror_solid);
    entry.after = detail::share(project, &entry.before);
    entry.solid_after = detail::share(accepted_solid, entry.solid_before);
    entry.projection_before = projection_before;
    entry.projection_after = projection_states;
    entry.merge_key = std::move(merge_key);
    entry.sealed = final;
    entry.token_before = token_before;
    entry.token_after = history_token;
    entry.label = std::move(text);
    // The matching after values are not known yet; they are filled in when the step is undone.
    entry.selection_before = selection;
    entry.current_design_before = current_design;
    history_mirror = entry.after;
    history_mirror_solid = entry.solid_after;
    undo_stack.push_back(std::move(entry));
  }
  // The undone steps led on from a state that this change has now left, so they can't be redone,
  // whether the change merged or not.
  redo_stack.clear();
}

// An empty path means no autosave is kept, which counts as success.
base::Expected<void> Application::Impl::write_autosave(const project::Project& state) const {
  if (autosave_path.empty()) return {};
  base::Expected<project::SaveReport> saved =
      project::save_autosave(autosave_path, state, detail::autosave_options());
  if (!saved) return std::unexpected(std::move(saved.error()));
  return {};
}

namespace {

// Which way a step is being crossed.
enum class Crossing { back, forth };

// Undo and redo stage the Work they restore and write its autosave before
// anything changes: recovering from the autosave must never bring back a
// step the user undid, and a refused write leaves the Work, the history and
// the revision as they were.
base::Expected<void> cross(Application::Impl& work, Crossing crossing) {
  std::vector<Application::Impl::UndoEntry>& from =
      crossing == Crossing::back ? work.undo_stack : work.redo_stack;
  std::vector<Application::Impl::UndoEntry>& to =
      crossing == Crossing::back ? work.redo_stack : work.undo_stack;
  if (from.empty()) {
    return base::failure<void>(detail::error(
        crossing == Crossing::back ? base::Code("nothing_to_undo") : base::Code("nothing_to_redo"),
        ""));
  }
  // `entry`, `state` and `solid` all refer into the last element of `from`, so they must be used
  // up before the entry is moved to the other stack.
  Application::Impl::UndoEntry& entry = from.back();
  const detail::SharedProject& state = crossing == Crossing::back ? entry.before : entry.after;
  const std::shared_ptr<const geometry::Solid>& solid =
      crossing == Crossing::back ? entry.solid_before : entry.solid_after;

  project::Project restored = detail::materialize(state);
  // Going back still raises the revision: undoing at revision 9 yields 10, not the older state's
  // own number.
  const std::uint64_t revision = work.revision_counter + 1;
  restored.revision = revision;
  if (base::Expected<void> written = work.write_autosave(restored); !written) return written;

  // Must run while `project` still holds the outgoing Work, since it compares the two.
  work.detach_designs_leaving(work.project, restored);
  work.project = std::move(restored);
  work.revision_counter = revision;
  work.accepted_solid = solid ? std::optional<geometry::Solid>(*solid) : std::nullopt;
  if (crossing == Crossing::back) {
    work.projection_states = entry.projection_before;
    work.history_token = entry.token_before;
    // Undo notes the selection and current design being left, so that a later redo can return to
    // them.
    entry.selection_after = work.selection;
    work.selection = entry.selection_before;
    entry.current_design_after = work.current_design;
    work.current_design = entry.current_design_before;
  } else {
    work.projection_states = entry.projection_after;
    work.history_token = entry.token_after;
    if (entry.selection_after) work.selection = *entry.selection_after;
    work.current_design = entry.current_design_after;
  }
  work.history_mirror = state;
  work.history_mirror_solid = solid;
  to.push_back(std::move(entry));
  from.pop_back();
  work.after_document_change();
  return {};
}

}  // namespace

// Neither call locks; the caller must already hold `document_mutex`, as the facade does.
base::Expected<void> Application::Impl::undo() { return cross(*this, Crossing::back); }
base::Expected<void> Application::Impl::redo() { return cross(*this, Crossing::forth); }

// Run with `document_mutex` held after the Work is swapped or edited. The order matters: the
// current design is settled before the replay reads its length.
void Application::Impl::after_document_change() {
  selection = surviving(project.designs, selection);
  settle_current();
  // The replay follows the Work: the cursor is applied again to the design
  // now current, lowered to its sequence; a replay that no longer applies
  // ends.
  if (replay_cursor != 0) {
    const domain::Design* design = current_design_of();
    const std::uint64_t length = design == nullptr ? 0 : design->cutting_sequence.entries.size();
    // A cursor at 12 over a sequence now 8 long is applied again at 8.
    if (!apply_replay_cursor(std::min(replay_cursor, length))) clear_replay();
  }
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::undo() {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->undo();
}

base::Expected<void> Application::redo() {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->redo();
}

std::string Application::undo_label() const {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->undo_stack.empty() ? std::string() : impl_->undo_stack.back().label;
}

std::string Application::redo_label() const {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->redo_stack.empty() ? std::string() : impl_->redo_stack.back().label;
}

bool Application::can_undo() const { return !impl_->undo_stack.empty(); }
bool Application::can_redo() const { return !impl_->redo_stack.empty(); }

}  // namespace orvel::application
