// One numbered, checked snapshot of the window per frame, and what taking it
// brings up to date: the focus request and the journal of what the user was
// told. Also what a stone looked like, kept per design, and the files the
// last notice offers.

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

namespace inst = orvel::instrumentation;

consteval inst::ScopeId scope_named(std::string_view name) {
  for (const inst::ScopeDescriptor& entry : inst::registered_scopes) {
    if (entry.name == name) return entry.id;
  }
  throw "scope is not registered";
}

constexpr inst::ScopeId snapshot_scope = scope_named("shell.semantic_snapshot.generate");

// The registry's warning codes, by name: a warning node whose id is such a
// code carries it, so the harness can tell which warning it shows.
const std::unordered_set<std::string>& warning_codes() {
  static const std::unordered_set<std::string> codes = [] {
    std::unordered_set<std::string> names;
    for (const terms::RegisteredText& row : terms::registry()) {
      if (row.kind == "warning") names.insert(row.name);
    }
    return names;
  }();
  return codes;
}

void give_warning_codes(Node& node, const std::unordered_set<std::string>& codes) {
  if (!node.code && codes.contains(node.id)) node.code = base::Code::listed(node.id);
  for (Node& child : node.children) give_warning_codes(child, codes);
}

}  // namespace

std::shared_ptr<const TreeSnapshot> WorkstationModel::snapshot() {
  inst::Span span(instrumentation, snapshot_scope);
  Node root = build_tree();
  give_warning_codes(root, warning_codes());
  journal_log.sync_focus(focus_graph);
  journal_log.sync_shown(root);

  std::string focus(focus_graph.focused());
  if (!focus.empty()) {
    detail::IdIndex present;
    std::vector<base::Diagnostic> ignored;
    detail::collect_ids(root, present, ignored);
    // The presentation view's tree has no project tree: a focus left on a
    // node it lacks falls to the viewport there, rather than to a node that
    // is missing too and would fail the whole snapshot.
    if (!present.contains(focus)) focus = present.contains(ids::project_tree) ? ids::project_tree : ids::viewport;
    if (!present.contains(focus)) focus.clear();
  }
  generation += 1;  // consumed also when freezing fails
  auto frozen = freeze_window(TreeSnapshot{generation, std::move(focus), std::move(root)});
  span.set_outcome(frozen.has_value());
  if (!frozen) return nullptr;
  return std::move(*frozen);
}

base::Expected<std::shared_ptr<const TreeSnapshot>> WorkstationModel::freeze_window(TreeSnapshot snapshot) {
  std::vector<base::Diagnostic> unbound;
  detail::validate_bindings(snapshot.root, unbound);
  base::Expected<std::shared_ptr<const TreeSnapshot>> frozen = freeze(std::move(snapshot));
  if (unbound.empty()) return frozen;
  // Every fault at once: the gate's own first, then the unbound acts.
  std::vector<base::Diagnostic> faults = frozen ? std::vector<base::Diagnostic>{} : std::move(frozen.error());
  faults.insert(faults.end(), std::make_move_iterator(unbound.begin()), std::make_move_iterator(unbound.end()));
  return base::Expected<std::shared_ptr<const TreeSnapshot>>(std::unexpect, std::move(faults));
}

void WorkstationModel::journal(JournalEntry::Kind kind, std::string subject, std::string words) {
  journal_log.record(kind, std::move(subject), std::move(words));
}

std::uint64_t WorkstationModel::journal_sequence() {
  (void)snapshot();
  return journal_log.last_sequence();
}

std::vector<JournalEntry> WorkstationModel::journal_since(std::uint64_t after) {
  (void)snapshot();
  return journal_log.since(after);
}

std::optional<JournalEntry> WorkstationModel::focus_request() {
  journal_log.sync_focus(focus_graph);
  return journal_log.pending_focus();
}

void WorkstationModel::focus_dropped(std::uint64_t sequence) {
  const std::optional<JournalEntry>& pending = journal_log.pending_focus();
  if (!pending || pending->sequence != sequence) return;
  // The request stays pending: an entry with words is not a request.
  journal(JournalEntry::Kind::focus, pending->subject, "dropped");
  if (!journal_log.observed_focus.empty() && focus_graph.domain() != FocusDomain::menu) {
    focus_graph.observe(journal_log.observed_focus);
  }
}

void WorkstationModel::focus_observed(std::string_view id) {
  if (focus_graph.domain() == FocusDomain::menu) return;
  const std::string previous(focus_graph.focused());
  if (!focus_graph.observe(id)) return;
  journal_log.observed_focus = std::string(id);
  remember_panel_focus();
  if (id == previous) return;
  if (refusal && refusal->field.empty() && in_session()) {
    // Moving on between the session's own fields leaves the refusal behind.
    const std::vector<std::string> order = session_focus_order();
    const auto listed = [&](std::string_view wanted) {
      return std::find(order.begin(), order.end(), wanted) != order.end();
    };
    if (listed(previous) && listed(id)) refusal.reset();
  }
}

bool WorkstationModel::known_node_id(std::string_view id) { return detail::known_node_id(id); }

const WorkstationModel::StoneSeen& WorkstationModel::stone_seen(const base::DesignId& design) {
  return stones_seen.see(application, work_generation, design);
}

WorkstationModel::StoneSeen WorkstationModel::stone_seen(const base::DesignId& design) const {
  if (const StoneSeen* kept = stones_seen.kept(application, work_generation, design)) return *kept;
  return measure_stone(application, work_generation, design);
}

std::set<std::string> WorkstationModel::faces_on_stone(const base::DesignId& design) const {
  if (const StoneSeen* kept = stones_seen.kept(application, work_generation, design)) return kept->faces;
  return measure_stone(application, work_generation, design).faces;
}

void WorkstationModel::see_work() {
  for (const domain::Design& design : application.project().designs) (void)stone_seen(design.id);
  keep_answers();
}

std::vector<std::filesystem::path> WorkstationModel::notice_paths() const {
  if (!notices.notice_paths_shown || in_session()) return {};
  if (!notices.command_notice.empty()) return {};
  if (notices.save_notice) return {project_path};
  const std::optional<application::ExportOutcome> outcome = application.last_export();
  if (!outcome) return {};
  if (outcome->written.empty()) return {outcome->path};
  return outcome->written;
}

std::filesystem::path WorkstationModel::notice_path() const {
  std::vector<std::filesystem::path> paths = notice_paths();
  return paths.empty() ? std::filesystem::path{} : std::move(paths.front());
}

}  // namespace orvel::shell
