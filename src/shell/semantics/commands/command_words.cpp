// Command labels, step names and notices. The tables are generated from the
// data folder (scripts/gen_terms.py) and indexed once on first use.

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/commands/menus.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/terms.hpp"
#include "shell/semantics/words/word_pieces.hpp"

namespace orvel::shell::terms {

namespace {

// Turns command ids and action keys into the words shown for them. The label rows form one flat
// constant list in which `table` tells which set a row belongs to. Fixed texts are picked from it
// at compile time, while the other tables become maps, each built on first use and only read
// afterwards. A key without a row gives an empty view, and the callers choose the fallback
// wording. Functions returning a view hand out the indexed text itself, and those returning a
// string assemble a sentence around it.
struct LabelRow {
  std::string_view table;  // label, description, of_tier, whole_design, named, prompt
  std::string_view key;
  std::string_view words;
};

#include "shell/semantics/commands/label_rows.inc"

// A plain scan rather than a map, because the constinit texts below need it evaluated at compile
// time. A key without a "named" row still compiles and gives an empty text.
constexpr std::string_view named_text(std::string_view key) {
  for (const LabelRow& row : label_rows) {
    if (row.table == "named" && row.key == key) {
      return row.words;
    }
  }
  return {};
}

using Index = std::map<std::string_view, std::string_view, std::less<>>;

// When a key occurs twice in a table, the first row wins, since try_emplace leaves an existing
// entry alone. Keys and words are views into the rows, so nothing is copied.
Index index_of(std::string_view table) {
  Index out;
  for (const LabelRow& row : label_rows) {
    if (row.table == table) {
      out.try_emplace(row.key, row.words);
    }
  }
  return out;
}

// An empty result means either no entry or an entry with empty words; callers can't tell them
// apart and treat both as missing.
std::string_view lookup(const Index& index, std::string_view key) {
  const auto found = index.find(key);
  return found == index.end() ? std::string_view() : found->second;
}

const Index& of_tier() {
  static const Index index = index_of("of_tier");
  return index;
}

const Index& whole_design() {
  static const Index index = index_of("whole_design");
  return index;
}

// Empty text is refused, so a label followed by only a space doesn't count as a numbered name.
bool digits_only(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

std::string ri_range(const domain::RiRange& range, NumericLocale locale, domain::RiRangeForm form) {
  return domain::ri_range_text(
      range, [locale](double value) { return quantities::text(quantities::Quantity::refractive_index, value, locale); },
      form, "\u2013");
}

}  // namespace

// Set at compile time, so code running during static initialization of another source file can
// already read these.
constinit const std::string_view cut_changes = named_text("cut_changes");
constinit const std::string_view cut_tier = named_text("cut_tier");
constinit const std::string_view cancel_edit = named_text("cancel_edit");
constinit const std::string_view cancel_tier = named_text("cancel_tier");
constinit const std::string_view edit_tier = named_text("edit_tier");
constinit const std::string_view distance = named_text("distance");

std::string_view command_label(std::string_view command) {
  // Asked for every item on every frame: the menus and the table are
  // indexed together once, menu items first.
  static const Index labels = [] {
    Index out;
    for (const WorkspaceSpec& spec : workspaces()) {
      for (const MenuSpec& menu : spec.menus) {
        for (const MenuItemSpec& item : menu.items) {
          // The index is keyed by command alone, so an item with an argument is passed over: its
          // label would name one variant as if it were the whole command.
          if (item.argument.empty() && !item.label.empty()) {
            std::string_view label = item.label;
            if (label.ends_with("...")) {
              label.remove_suffix(3);
            }
            // The first labelled item in workspace, menu and item order wins. The view is kept for
            // the whole run, so the menu text must live as long.
            out.try_emplace(item.command, label);
          }
        }
      }
    }
    for (const LabelRow& row : label_rows) {
      if (row.table == "label") {
        // Fills in only commands that got no label from a menu; a row for a command already
        // labelled there has no effect.
        out.try_emplace(row.key, row.words);
      }
    }
    return out;
  }();
  return lookup(labels, command);
}

std::string_view command_description(std::string_view command) {
  static const Index descriptions = index_of("description");
  return lookup(descriptions, command);
}

std::string not_applied(std::string_view command, std::string_view reason) {
  return refused(command_label(command), reason);
}

// Splits at the first bar: "tier.add|P1" gives id "tier.add" and subject "P1", hence "cut of P1"
// unless the of_tier table has its own phrase for that id. Without a bar the whole key is the id
// and the subject is empty. The tests run from the most specific wording to the general label, so
// their order decides the result.
std::string action_name(std::string_view action) {
  const std::size_t bar = action.find('|');
  const std::string_view id = action.substr(0, bar);
  const std::string_view subject = bar == std::string_view::npos ? std::string_view() : action.substr(bar + 1);
  // Needs a subject as well as a phrase; without a subject the id goes on to the tests below.
  if (const std::string_view phrase = lookup(of_tier(), id); !phrase.empty() && !subject.empty()) {
    return std::string(phrase) + " " + std::string(subject);
  }
  if (id == "design.fork") {
    return subject.empty() ? std::string("make a copy") : "make a copy named " + std::string(subject);
  }
  if (id.starts_with("design.fork:")) {
    // The part after the colon is the id of the change that led to the copy:
    // "design.fork:tier.edit" looks up "tier.edit". Any subject is ignored here.
    const std::string_view change = lookup(whole_design(), id.substr(id.find(':') + 1));
    return std::string(change.empty() ? std::string_view("change") : change) + " to a copy";
  }
  if (id == "design.remove") {
    return "deletion of " + std::string(subject.empty() ? std::string_view("the design") : subject);
  }
  if (id == "design.rename") {
    return "name of " + std::string(subject.empty() ? std::string_view("the copy") : subject);
  }
  std::string base;
  if (id == "tier.edit") {
    base = "edit of";
  } else if (id == "tier.add") {
    base = "cut of";
  } else if (const std::string_view change = lookup(whole_design(), id); !change.empty()) {
    // These phrases stand alone, so the subject is dropped. Ids tested earlier in this chain never
    // reach this table.
    return std::string(change);
  } else if (id == "tier.followAgain") {
    base = "follow again of";
  } else {
    const std::string_view label = command_label(id);
    base = label.empty() ? std::string("change") : std::string(label);
    // A tier named after the command ("New tier 2") is named by itself.
    if (subject == base || (subject.starts_with(base + " ") && digits_only(subject.substr(base.size() + 1)))) {
      return std::string(subject);
    }
  }
  return subject.empty() ? base : base + " " + std::string(subject);
}

std::string startup_material_change(std::string_view material) {
  return "Working RI set by --preview-material " + std::string(material) + "; not saved yet.";
}

std::string imported_notice(std::string_view name) {
  return "Imported " + std::string(name) + ": it is the current design; the Inspector, Print and Export read it.";
}

std::string deleted_notice(std::string_view name, std::string_view undo_keys) {
  std::string out = "Deleted " + std::string(name) + ".";
  out += undo_keys.empty() ? " Undo brings it back." : " Undo (" + std::string(undo_keys) + ") brings it back.";
  return out;
}

// Expects a name in at least one list; with both empty only the question mark remains.
std::string export_replace_question(const std::vector<std::string>& replaced,
                                    const std::vector<std::string>& removed) {
  std::string out;
  if (!replaced.empty()) {
    out = "Replace " + detail::joined_with_and(replaced);
  }
  if (!removed.empty()) {
    out += replaced.empty() ? "Remove " : ", and remove ";
    // Three or more names are shortened to the first and last, so pages 3, 4 and 5 read as "3 to
    // 5". The caller must therefore pass them in page order.
    out += removed.size() <= 2 ? detail::joined_with_and(removed) : removed.front() + " to " + removed.back();
    out += removed.size() == 1 ? ", an earlier export's page" : ", an earlier export's pages";
  }
  return out + "?";
}

std::string stone_view_description(std::string_view view, unsigned gear, char decimal) {
  if (view == "3/4") {
    return "Shows the stone from above and to one side (a 3/4 view).";
  }
  if (view == "Profile" || view == "Side") {
    return "Shows the stone at the girdle, looking along the " +
           domain::line_indexes_text(gear, view == "Profile", decimal, "\u2013") + " line.";
  }
  std::string name(view);
  if (!name.empty()) {
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
    // "Top" becomes "from the top".
    name.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(name.front())));
  }
  return "Shows the stone from the " + name + ".";
}

std::string_view transform_prompt(std::string_view command) {
  static const Index prompts = index_of("prompt");
  const std::string_view prompt = lookup(prompts, command);
  // A command without a prompt of its own gets the table's shared one.
  return prompt.empty() ? lookup(prompts, "") : prompt;
}

std::string ri_range_value(const domain::RiRange& range, NumericLocale locale) {
  return ri_range(range, locale, domain::RiRangeForm::compact);
}

std::string ri_range_words(const domain::RiRange& range, NumericLocale locale) {
  return ri_range(range, locale, domain::RiRangeForm::words);
}

std::string material_tooltip(const optics::MaterialConstants& material, NumericLocale locale) {
  const auto ri = [locale](double value) {
    return quantities::text(quantities::Quantity::refractive_index, value, locale);
  };
  std::string out = "RI (D) " + ri(material.refractive_index) + ", range " + ri(material.ri_low) + "-" +
                    ri(material.ri_high) + " [" + std::string(material.ri_source) + "]";
  out += "\nDispersion (B-G) " + ri(material.dispersion) + " [" + std::string(material.dispersion_source) + "]";
  // The words depend on the enumerator values: 0 and 1 are named, and any other value reads as
  // biaxial. Reordering the enum would change the tooltip without a compile error.
  const auto character = static_cast<std::uint32_t>(material.optic_character);
  out += character == 0 ? "\nsingly refractive" : character == 1 ? "\nuniaxial" : "\nbiaxial";
  if (material.birefringence > 0.0) {
    out += ", doubly refractive; the preview uses a single RI";
  }
  out += "\nBody color is a preview tint, not a measurement.";
  if (material.provisional) {
    out += "\nProvisional: a value rests on a search extract or conflicting sources.";
  }
  return out;
}

}  // namespace orvel::shell::terms
