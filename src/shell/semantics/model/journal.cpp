// The journal of what the user was told and the focus handshake.

#include <utility>

#include "shell/semantics/model/journal.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Numbers what the user was told and keeps the newest 512 entries. Everything goes through record,
// while the two sync methods find what is new by comparing the focus graph and the tree with what
// they saw the time before. A number is not reused when its entry goes, so a reader can pass the
// last one it saw to since.
constexpr std::size_t journal_capacity = 512;

bool is_notice_id(std::string_view id) { return id.size() > 6 && id.ends_with(".notice"); }

void collect_shown(const Node& node, std::set<std::pair<std::string, std::string>>& shown) {
  if (node.warning || is_notice_id(node.id)) shown.emplace(node.id, node.value);
  for (const Node& child : node.children) collect_shown(child, shown);
}

}  // namespace

void Journal::record(JournalEntry::Kind kind, std::string subject, std::string words) {
  last_ += 1;
  entries_.push_back({last_, kind, std::move(subject), std::move(words)});
  // This is a copy, so it outlives the entry's removal from the deque. A focus entry with words,
  // such as "dropped", leaves the pending one unchanged.
  if (kind == JournalEntry::Kind::focus && entries_.back().words.empty()) pending_focus_ = entries_.back();
  if (entries_.size() > journal_capacity) entries_.pop_front();
}

std::vector<JournalEntry> Journal::since(std::uint64_t after) const {
  std::vector<JournalEntry> entries;
  for (const JournalEntry& entry : entries_) {
    if (entry.sequence > after) entries.push_back(entry);
  }
  return entries;
}

void Journal::sync_focus(const FocusGraph& focus) {
  // The request count is compared, not the node, so asking again for the node already focused is
  // still journaled.
  if (focus.requests() == focus_requests_seen_) return;
  focus_requests_seen_ = focus.requests();
  record(JournalEntry::Kind::focus, std::string(focus.focused()), "");
}

void Journal::sync_shown(const Node& root) {
  std::set<std::pair<std::string, std::string>> shown;
  collect_shown(root, shown);
  for (const auto& [id, value] : shown) {
    // Id and value count together: a notice that stays up but changes its text is journaled again.
    if (shown_messages_.contains({id, value})) continue;
    record(is_notice_id(id) ? JournalEntry::Kind::notice : JournalEntry::Kind::message, id, value);
  }
  // Forgetting what disappeared lets a message that comes back be
  // journaled again.
  shown_messages_ = std::move(shown);
  for (std::string& code : terms::take_unworded()) record(JournalEntry::Kind::unworded, std::move(code), "");
}

}  // namespace orvel::shell
