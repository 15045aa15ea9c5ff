// The keyboard focus of the workstation.
#include <algorithm>
#include <iterator>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/tree/focus_graph.hpp"

namespace orvel::shell {

const std::vector<std::string>* FocusGraph::list_of(FocusDomain domain) {
  if (const auto later = later_.find(domain); later != later_.end()) {
    // Taken out first: the list reads as it was while the ids are made.
    Later taken = std::move(later->second);
    later_.erase(later);
    insert_after(domain, taken.after, taken.make());
  }
  const auto found = domains_.find(domain);
  return found == domains_.end() ? nullptr : &found->second;
}

bool FocusGraph::listed(FocusDomain domain, std::string_view id) {
  // Listed already: the put-off ids only add to the list.
  if (const auto found = domains_.find(domain);
      found != domains_.end() && std::find(found->second.begin(), found->second.end(), id) != found->second.end()) {
    return true;
  }
  if (!deferred(domain)) return false;
  const std::vector<std::string>* list = list_of(domain);
  return list != nullptr && std::find(list->begin(), list->end(), id) != list->end();
}

void FocusGraph::set_domain(FocusDomain domain, std::vector<std::string> ids) {
  later_.erase(domain);
  domains_[domain] = std::move(ids);
}

void FocusGraph::defer(FocusDomain domain, std::string after, std::function<std::vector<std::string>()> make) {
  later_[domain] = Later{std::move(after), std::move(make)};
}

bool FocusGraph::deferred(FocusDomain domain) const { return later_.contains(domain); }

void FocusGraph::settle_later(FocusDomain domain, std::vector<std::string> ids) {
  const auto later = later_.find(domain);
  if (later == later_.end()) return;
  const std::string after = std::move(later->second.after);
  later_.erase(later);
  insert_after(domain, after, std::move(ids));
}

void FocusGraph::insert_after(FocusDomain domain, std::string_view after, std::vector<std::string> ids) {
  std::vector<std::string>& list = domains_[domain];
  const auto found = std::find(list.begin(), list.end(), after);
  list.insert(found == list.end() ? list.end() : found + 1, std::make_move_iterator(ids.begin()),
              std::make_move_iterator(ids.end()));
}

bool FocusGraph::activate(FocusDomain domain, std::string_view id) {
  if (domain_ == FocusDomain::modal && domain != FocusDomain::modal) return false;
  if (!listed(domain, id)) return false;
  domain_ = domain;
  focused_ = std::string(id);
  ++requests_;
  return true;
}

bool FocusGraph::focus(std::string_view id) { return activate(domain_, id); }

bool FocusGraph::settle(FocusDomain domain, std::string_view id) {
  const std::uint64_t before = requests_;
  const bool taken = activate(domain, id);
  requests_ = before;
  return taken;
}

bool FocusGraph::observe(std::string_view id) {
  if (id == focused_) return true;
  if (settle(domain_, id)) return true;
  constexpr std::array<FocusDomain, 5> tried{FocusDomain::command_strip, FocusDomain::panels,
                                             FocusDomain::field, FocusDomain::viewport,
                                             FocusDomain::modal};
  return std::any_of(tried.begin(), tried.end(),
                     [&](FocusDomain domain) { return settle(domain, id); });
}

bool FocusGraph::next(bool backward) {
  const std::vector<std::string>* list = list_of(domain_);
  if (list == nullptr || list->empty()) return false;
  const auto found = std::find(list->begin(), list->end(), focused_);
  const std::size_t c = found == list->end() ? 0 : static_cast<std::size_t>(found - list->begin());
  const std::size_t n = list->size();
  const std::size_t position = backward ? (c == 0 ? n - 1 : c - 1) : (c + 1) % n;
  focused_ = (*list)[position];
  ++requests_;
  return true;
}

bool FocusGraph::first() { return focus_end(false); }

bool FocusGraph::last() { return focus_end(true); }

bool FocusGraph::focus_end(bool last) {
  const std::vector<std::string>* list = list_of(domain_);
  if (list == nullptr || list->empty()) return false;
  focused_ = last ? list->back() : list->front();
  ++requests_;
  return true;
}

bool FocusGraph::offers(std::string_view id) { return listed(domain_, id); }

// The modal and the text composition share one return slot. A dialog that
// opens over a composition ends the composition, so closing the dialog goes
// back to where the composition began (the composing node, in its own
// domain), and no composition is left that nothing will end. A dialog that
// opens over another dialog replaces it: the slot keeps the place before the
// first dialog, so one close leaves every dialog at once, as the model closes
// them together.
void FocusGraph::push_modal(std::vector<std::string> ids, std::string first) {
  if (domain_ != FocusDomain::modal && domain_ != FocusDomain::text_composition) {
    return_domain_ = domain_;
    return_focus_ = focused_;
  }
  set_domain(FocusDomain::modal, std::move(ids));
  domain_ = FocusDomain::modal;
  focused_ = std::move(first);
  ++requests_;
}

// Lands on a node the returned-to domain still lists: the one that had the
// focus when the dialog opened when it is still there, else the domain's
// first. A domain that keeps no list (a menu) gets its node back as it was.
void FocusGraph::pop_modal() {
  if (domain_ != FocusDomain::modal) return;
  domain_ = return_domain_;
  focused_ = return_focus_;
  const std::vector<std::string>* list = list_of(domain_);
  if (list != nullptr && std::find(list->begin(), list->end(), focused_) == list->end()) {
    focused_ = list->empty() ? std::string{} : list->front();
  }
  ++requests_;
}

void FocusGraph::enter_menu(std::string id) {
  if (domain_ != FocusDomain::menu) {
    menu_return_domain_ = domain_;
    menu_return_focus_ = focused_;
  }
  domain_ = FocusDomain::menu;
  focused_ = std::move(id);
}

void FocusGraph::leave_menu() {
  if (domain_ != FocusDomain::menu) return;
  domain_ = menu_return_domain_;
  focused_ = menu_return_focus_;
}

// The desktop reports every change of the composed text, so a composition
// already under way keeps the slot it filled when it began: taking the slot
// again would make the end of the composition return into the composition.
void FocusGraph::begin_ime() {
  if (domain_ == FocusDomain::modal || domain_ == FocusDomain::text_composition) return;
  return_domain_ = domain_;
  return_focus_ = focused_;
  domain_ = FocusDomain::text_composition;
}

void FocusGraph::end_ime() {
  if (domain_ != FocusDomain::text_composition) return;
  domain_ = return_domain_;
  focused_ = return_focus_;
}

}  // namespace orvel::shell
