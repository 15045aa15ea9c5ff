// One numbered, checked snapshot of the window per frame, and what taking it
// brings up to date: the focus request, the journal of what the user was
// told, and the messages already shown. Also the per-design cache of what a
// stone looked like and the files the last notice offers.

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shell/semantics/detail/terms.hpp"
#include "shell/semantics/detail/workstation_model.hpp"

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

constexpr std::size_t journal_capacity = 512;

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

bool is_notice_id(std::string_view id) { return id.size() > 6 && id.ends_with(".notice"); }

void collect_shown(const Node& node, std::set<std::pair<std::string, std::string>>& shown) {
  if (node.warning || is_notice_id(node.id)) shown.emplace(node.id, node.value);
  for (const Node& child : node.children) collect_shown(child, shown);
}

}  // namespace

std::shared_ptr<const TreeSnapshot> WorkstationModel::snapshot() const {
  inst::Span span(instrumentation, snapshot_scope);
  Node root = build_tree();
  give_warning_codes(root, warning_codes());
  sync_focus();
  sync_shown(root);

  std::string focus(focus_graph.focused());
  if (!focus.empty()) {
    detail::IdIndex ids;
    std::vector<base::Diagnostic> ignored;
    detail::collect_ids(root, ids, ignored);
    // The presentation view's tree has no project tree: a focus left on a
    // node it lacks falls to the viewport there, rather than to a node that
    // is missing too and would fail the whole snapshot.
    if (!ids.contains(focus)) focus = ids.contains("project.tree") ? "project.tree" : "viewport";
    if (!ids.contains(focus)) focus.clear();
  }
  generation += 1;  // consumed also when freezing fails
  auto frozen = freeze(TreeSnapshot{generation, std::move(focus), std::move(root)});
  span.set_outcome(frozen.has_value());
  if (!frozen) return nullptr;
  return std::move(*frozen);
}

void WorkstationModel::sync_focus() const {
  if (focus_graph.requests() == focus_requests_seen) return;
  focus_requests_seen = focus_graph.requests();
  journal(JournalEntry::Kind::focus, std::string(focus_graph.focused()), "");
}

void WorkstationModel::sync_shown(const Node& root) const {
  std::set<std::pair<std::string, std::string>> shown;
  collect_shown(root, shown);
  for (const auto& [id, value] : shown) {
    if (shown_messages.contains({id, value})) continue;
    journal(is_notice_id(id) ? JournalEntry::Kind::notice : JournalEntry::Kind::message, id, value);
  }
  // Forgetting what disappeared lets a message that comes back be
  // journaled again.
  shown_messages = std::move(shown);
  for (std::string& code : terms::take_unworded()) {
    journal(JournalEntry::Kind::unworded, std::move(code), "");
  }
}

void WorkstationModel::journal(JournalEntry::Kind kind, std::string subject, std::string words) const {
  last_sequence += 1;
  journal_entries.push_back({last_sequence, kind, std::move(subject), std::move(words)});
  if (kind == JournalEntry::Kind::focus && journal_entries.back().words.empty()) {
    pending_focus = journal_entries.back();
  }
  if (journal_entries.size() > journal_capacity) journal_entries.pop_front();
}

std::uint64_t WorkstationModel::journal_sequence() const {
  (void)snapshot();
  return last_sequence;
}

std::vector<JournalEntry> WorkstationModel::journal_since(std::uint64_t after) const {
  (void)snapshot();
  std::vector<JournalEntry> entries;
  for (const JournalEntry& entry : journal_entries) {
    if (entry.sequence > after) entries.push_back(entry);
  }
  return entries;
}

std::optional<JournalEntry> WorkstationModel::focus_request() const {
  sync_focus();
  return pending_focus;
}

void WorkstationModel::focus_dropped(std::uint64_t sequence) {
  if (!pending_focus || pending_focus->sequence != sequence) return;
  // The request stays pending: an entry with words is not a request.
  journal(JournalEntry::Kind::focus, pending_focus->subject, "dropped");
  if (!observed_focus.empty() && focus_graph.domain() != FocusDomain::menu) {
    focus_graph.observe(observed_focus);
  }
}

void WorkstationModel::focus_observed(std::string_view id) {
  if (focus_graph.domain() == FocusDomain::menu) return;
  const std::string previous(focus_graph.focused());
  if (!focus_graph.observe(id)) return;
  observed_focus = std::string(id);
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

const WorkstationModel::StoneSeen& WorkstationModel::stone_seen(const base::DesignId& design) const {
  std::optional<StoneSeen>& entry = stones_seen[design];
  const std::uint64_t revision = application.revision();
  if (!entry || entry->revision != revision || entry->work_generation != work_generation) {
    application::StoneFacts facts = application.stone_facts(design);
    StoneSeen seen;
    seen.work_generation = work_generation;
    seen.revision = revision;
    seen.faces = std::move(facts.present_facets);
    if (facts.solid) seen.outline = geometry::outline(*facts.solid);
    entry = std::move(seen);
  }
  return *entry;
}

const std::set<std::string>& WorkstationModel::faces_on_stone(const base::DesignId& design) const {
  return stone_seen(design).faces;
}

std::vector<std::filesystem::path> WorkstationModel::notice_paths() const {
  if (!notice_paths_shown || in_session()) return {};
  if (!command_notice.empty()) return {};
  if (save_notice) return {project_path};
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
