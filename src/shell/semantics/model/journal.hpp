#pragma once

// The journal of what the user was told, which the harness and the tests
// read back, and the focus handshake with the drawing side: a focus the
// model moved is a request the desktop serves or drops, once.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/semantics/tree/focus_graph.hpp"
#include "shell/semantics/tree/tree.hpp"

namespace orvel::shell {

// One shell event the harness and tests read back.
struct JournalEntry {
  enum class Kind : std::int32_t {
    refusal = 0,   // subject: the command or field; words: the sentence
    focus = 1,     // subject: the node; words: empty, or "dropped"
    message = 2,   // a warning node newly shown, with its value
    notice = 3,    // a ".notice" node newly shown, with its value
    unworded = 4,  // a code shown without words
  };
  std::uint64_t sequence = 0;
  Kind kind = Kind::refusal;
  std::string subject;
  std::string words;

  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The last entries, numbered from 1; the oldest go once there are too many.
class Journal {
 public:
  void record(JournalEntry::Kind kind, std::string subject, std::string words);
  std::uint64_t last_sequence() const { return last_; }
  std::vector<JournalEntry> since(std::uint64_t after) const;

  // Journals the focus once for each request the graph made since.
  void sync_focus(const FocusGraph& focus);
  // Journals each warning and notice of the tree not shown in the last one,
  // and each code that was shown without words.
  void sync_shown(const Node& root);
  // The newest focus entry without words: a request not served yet.
  const std::optional<JournalEntry>& pending_focus() const { return pending_focus_; }

  // The node the desktop last said holds the focus.
  std::string observed_focus;

 private:
  std::deque<JournalEntry> entries_;
  std::uint64_t last_ = 0;
  std::uint64_t focus_requests_seen_ = 0;
  std::optional<JournalEntry> pending_focus_;
  std::set<std::pair<std::string, std::string>> shown_messages_;
};

}  // namespace orvel::shell
