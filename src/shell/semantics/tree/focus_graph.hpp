#pragma once

// Keyboard focus as the model keeps it: the focused node, the domain of the
// window it is in, and the ordered ids each walkable domain offers. Every
// move the model wants the desktop to carry out counts one request; moves
// that only follow what the desktop already shows count none.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::shell {

enum class FocusDomain : std::uint32_t {
  menu = 0,              // an open keyboard menu; no list
  command_strip = 1,     // the fixed command items
  panels = 2,            // panels and their content
  field = 3,             // the tier-angle field
  text_composition = 4,  // text being composed with an input method; no list
  viewport = 5,
  modal = 6,  // an open modal dialog
};

class FocusGraph {
 public:
  // The domain's list becomes `ids`; the focus stays even when it left it.
  // Drops what was put off for the domain.
  void set_domain(FocusDomain domain, std::vector<std::string> ids);
  // Puts off the ids that go right after `after` in the domain's list until
  // something reads the list: `make` gives them then, or `settle_later`
  // does first. An id already listed is answered without them.
  void defer(FocusDomain domain, std::string after, std::function<std::vector<std::string>()> make);
  bool deferred(FocusDomain domain) const;
  // Gives the put-off ids, worked out by whoever had them at hand.
  void settle_later(FocusDomain domain, std::vector<std::string> ids);

  // Focuses `id` in `domain` when the domain lists it; while a modal is
  // open only the modal domain may be named. Counts a request.
  bool activate(FocusDomain domain, std::string_view id);
  bool focus(std::string_view id);  // in the current domain
  // `activate` without a request: adopts a focus the desktop already shows.
  bool settle(FocusDomain domain, std::string_view id);
  // The desktop focused `id`: adopted from the first domain that lists it,
  // the current one first; counts nothing.
  bool observe(std::string_view id);

  // Walks the current domain's list, wrapping at both ends.
  bool next(bool backward);
  bool first();
  bool last();
  // Asking works out what was put off for the current domain.
  bool offers(std::string_view id);

  // Opens a modal over whatever has the focus, or over the open modal it
  // replaces; see the definition for where closing returns.
  void push_modal(std::vector<std::string> ids, std::string first);
  void pop_modal();
  void enter_menu(std::string id);
  void leave_menu();
  void begin_ime();
  void end_ime();

  std::uint64_t requests() const { return requests_; }
  std::string_view focused() const { return focused_; }
  FocusDomain domain() const { return domain_; }

 private:
  // The domain's whole list, with what was put off worked out.
  const std::vector<std::string>* list_of(FocusDomain domain);
  bool listed(FocusDomain domain, std::string_view id);
  void insert_after(FocusDomain domain, std::string_view after, std::vector<std::string> ids);
  bool focus_end(bool last);

  FocusDomain domain_ = FocusDomain::panels;
  FocusDomain menu_return_domain_ = FocusDomain::panels;
  std::string menu_return_focus_;
  FocusDomain return_domain_ = FocusDomain::panels;
  struct Later {
    std::string after;
    std::function<std::vector<std::string>()> make;
  };
  std::map<FocusDomain, std::vector<std::string>> domains_;
  std::map<FocusDomain, Later> later_;
  std::string focused_;
  std::string return_focus_;
  std::uint64_t requests_ = 0;
};

}  // namespace orvel::shell
