#pragma once

// The fixed catalogue of the commands the open Work can be asked to run:
// what each takes, whether it edits the Work, how it meets the undo history
// and when it is available.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::application {

// What a command takes.
enum class CommandArgument : std::uint32_t {
  none = 0,    // nothing: the command runs with the empty payload
  value = 1,   // a typed value or a request record
  path = 2,    // a file or folder path
  object = 3,  // an object of the Work named by its identity
};

// How a successful run meets the undo history.
enum class CommandHistory : std::uint32_t {
  none = 0,   // nothing is recorded
  step = 1,   // one undoable step (of the Work, or of the machine preparation session)
  reset = 2,  // replaces the Work and clears both histories
};

// When a command is available; the tests behind each value belong to the
// availability check.
enum class CommandEnablement : std::uint32_t {
  bench_started = 0,
  always = 1,
  has_design = 2,
  has_content = 3,
  machine_pinned = 4,
  prep_open = 5,
  prep_can_undo = 6,
  prep_can_redo = 7,
  machine_saved = 8,
  machine_bindable = 9,
  machine_update_available = 10,
  machine_other_saved = 11,
  machine_detached = 12,
  can_undo = 13,
  can_redo = 14,
  job_active = 15,
  result_waiting = 16,
};

// What the workstation shows after a successful run.
enum class CommandNotice : std::uint32_t {
  plain = 1,          // no notice of its own
  written_files = 2,  // the notice of the files written
};

struct CommandDescriptor {
  std::string id;           // group, dot, lowerCamel verb: "tier.setAngle"
  std::string title;        // title case: "New Project"
  std::string description;  // one sentence, no full stop
  CommandArgument argument = CommandArgument::none;
  bool mutates_work = false;
  CommandHistory history = CommandHistory::none;
  std::string label;  // sentence case: "New project"
  CommandEnablement enablement = CommandEnablement::always;
  std::string category;  // "application"
  CommandNotice notice = CommandNotice::plain;

  friend bool operator==(const CommandDescriptor&, const CommandDescriptor&) = default;
};

// Built once with the Work and never changed afterwards, so any thread may
// read it without a lock.
class CommandRegistry {
 public:
  CommandRegistry();

  // The descriptor whose id has exactly these bytes (no case folding, no
  // trimming, no prefix match), or null. Linear in registry order.
  const CommandDescriptor* find(std::string_view id) const noexcept;

  const std::vector<CommandDescriptor>& descriptors() const noexcept { return descriptors_; }

 private:
  std::vector<CommandDescriptor> descriptors_;
};

}  // namespace orvel::application
