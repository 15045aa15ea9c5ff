// The library tab's rules: the entries, the folder scans handed over, the
// filter, opening and pinning entries, and the cards' texts.

#include "shell/semantics/studios/library_rules.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "domain/display.hpp"
#include "shell/semantics/studios/library_copy.hpp"

namespace orvel::shell {

namespace display = domain::display;

namespace {

// "Local" must match the `shape` text that the folder scan gives its entries, and "All" is the
// state's initial choice; respelling either here alone would break that link.
constexpr std::array<std::string_view, 8> shape_chips{"All",      "Round",   "Emerald",  "Square",
                                                      "Portuguese", "Cushion", "Triangle", "Local"};

// The bounded length keeps the read inside the array even when all 128 characters are used and no
// terminator is left.
std::string text_of(const std::array<char, 128>& buffer) {
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

void set_status(LibraryCompareState& state, std::string text, bool is_error) {
  state.status = std::move(text);
  state.status_is_error = is_error;
}

// Returns a reference, so an index past the end needs the static empty optional to refer to. A
// reference to a real entry lasts only until `entries` changes.
const std::optional<domain::Design>& entry_design(const LibraryCompareState& state, std::size_t index) {
  static const std::optional<domain::Design> none;
  return index < state.entries.size() ? state.entries[index].design : none;
}

std::string ratio_text(double x) { return display::shown(display::Quantity::ratio, x, '.'); }

}  // namespace

std::span<const std::string_view> library_shape_chips() { return shape_chips; }

// Pins that are already set are kept. The flag is raised before loading, so later calls return at
// once, whatever the first one found.
bool load_library_entries(LibraryCompareState& state, const domain::Design* shown) {
  if (state.entries_loaded) return false;
  state.entries_loaded = true;
  state.entries = authoring::builtin_library_entries();
  if (!state.pin_a) {
    if (shown != nullptr) {
      state.pin_a = *shown;
    } else if (!state.entries.empty() && state.entries.front().design) {
      state.pin_a = state.entries.front().design;
    }
  }
  // Index 7 is the eighth entry, hence the size test; with fewer entries, or no design there, B
  // stays unpinned.
  if (!state.pin_b && state.entries.size() > 7 && state.entries[7].design) state.pin_b = state.entries[7].design;
  state.compare_dirty = true;
  return true;
}

// Built-in entries keep their order and positions at the front, while positions of scanned entries
// change with every result taken. Pins hold copies, so a stone pinned from an earlier scan
// survives the removal of its entry.
bool take_scan_result(LibraryCompareState& state) {
  std::optional<FolderScanResult> result = state.scan.poll();
  if (!result) return false;
  // Built-in entries have no source path; those with one came from a scan.
  std::erase_if(state.entries, [](const authoring::LibraryEntry& entry) { return !entry.source_path.empty(); });
  const LibraryScanStatus status = library_scan_status(*result);
  for (authoring::LibraryEntry& entry : result->entries) state.entries.push_back(std::move(entry));
  set_status(state, status.text, status.is_error);
  return true;
}

// Taking the folder out of `pending_folder` first makes each request start one scan. The earlier
// scan is cancelled before the new one is submitted to the same slot.
bool start_pending_scan(LibraryCompareState& state) {
  if (!state.pending_folder) return false;
  const std::filesystem::path path = std::move(*state.pending_folder);
  state.pending_folder.reset();
  state.scan.cancel();
  const std::string text = path.string();
  state.folder.fill('\0');
  // Copies at most 511 bytes, so the zero fill above always leaves a terminator. A 600-byte path
  // is cut in the text field only; the scan and the status use all of it.
  std::memcpy(state.folder.data(), text.data(), std::min(text.size(), state.folder.size() - 1));
  set_status(state, "Indexing " + text + "...", false);
  // Both values are captured by copy because the job runs on a worker and may outlast this call
  // and later edits of the folder field.
  state.scan.submit([path, text] { return scan_library_folder(path, text); });
  return true;
}

// Only records the request, which `start_pending_scan` carries out. Pressing again before then
// replaces the waiting folder.
void press_scan(LibraryCompareState& state) {
  const std::size_t length = ::strnlen(state.folder.data(), state.folder.size());
  if (length == 0) {
    state.browse_requested = true;
    return;
  }
  state.pending_folder = std::filesystem::path(std::string(state.folder.data(), length));
}

// The result holds indices, not copies, so it has to be computed again after `entries` changes,
// for example when a scan result is taken.
std::vector<std::size_t> library_matches(const LibraryCompareState& state) {
  authoring::LibraryFilter filter;
  filter.text = text_of(state.search);
  filter.shape = state.shape;
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < state.entries.size(); ++i) {
    if (authoring::matches_library_filter(state.entries[i], filter)) matches.push_back(i);
  }
  return matches;
}

bool open_entry_in_project(WorkstationModel& model, LibraryCompareState& state, std::size_t index) {
  if (index >= state.entries.size() || !state.entries[index].design) return false;
  // A fresh-identity copy: the Work refuses a design whose identities it
  // already holds, which a second open of the same entry would be.
  if (add_library_copy(model, *state.entries[index].design)) {
    set_status(state, "Opened '" + state.entries[index].name + "' in current project.", false);
    return true;
  }
  set_status(state, "Could not add design to project.", true);
  return false;
}

// An index out of range is treated like an entry without a design: the pins, the status and the
// snapshots' state stay as they were.
bool pin_entry(LibraryCompareState& state, std::size_t index, bool to_b) {
  const std::optional<domain::Design>& design = entry_design(state, index);
  if (!design) return false;
  (to_b ? state.pin_b : state.pin_a) = design;
  state.compare_dirty = true;
  // The parentheses are needed because + binds tighter than the conditional operator.
  set_status(state, "Pinned '" + state.entries[index].name + (to_b ? "' to Compare B." : "' to Compare A."), false);
  return true;
}

std::string library_card_facts(const authoring::LibraryEntry& entry) {
  return entry.shape + "  |  " + base::decimal(entry.facet_count) + "f  |  RI " +
         display::shown(display::Quantity::refractive_index, entry.refractive_index, '.');
}

// The gear count stands before "idx", so a 96-tooth gear ends the line with "96 idx".
std::string library_card_ratio(const authoring::LibraryEntry& entry) {
  return "L/W " + ratio_text(entry.length_to_width) + "  |  " + base::decimal(entry.gear) + " idx";
}

// "None" marks an empty pin only; a pinned design without a name shows as blank. With "Oval"
// pinned as A and nothing as B, the line reads "A: Oval   |   B: None".
std::string pinned_names_line(const LibraryCompareState& state) {
  const auto name = [](const std::optional<domain::Design>& pin) { return pin ? pin->name : std::string("None"); };
  return "A: " + name(state.pin_a) + "   |   B: " + name(state.pin_b);
}

}  // namespace orvel::shell
