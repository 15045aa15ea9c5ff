#pragma once

// How the panels follow the user: the node each panel last had the focus
// on, the side and view a followed selection turned to, where a replay
// returns to, the scroll request to the drawing side, and the menu opened
// by the mouse or walked by the keys.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::shell {

// Where a replay returns to.
struct ReplayReturn {
  application::SelectionModel selection;
  std::string focus;
  std::uint64_t work_generation = 0;
  base::DesignId design;
};

// How the drawing side places nodes it scrolls into view.
enum class ScrollPlacement : std::int32_t { as_needed = 0, top = 1 };

// A request to the drawing side to scroll a node into view; served once,
// known by its number.
struct ScrollRequest {
  std::uint64_t sequence = 0;
  std::string target;
  std::vector<std::string> governors;
  ScrollPlacement placement = ScrollPlacement::as_needed;
};

// The keyboard walk of the menu bar, as the desktop shows it.
struct MenuKeys {
  std::string focused;
  std::vector<std::string> open;  // the chain of open menus, outermost first
};

struct Following {
  std::map<std::string, std::string> panel_focus;
  std::string inspector_focus_subject;
  std::optional<domain::FacetSide> followed_side;
  std::string view_before_follow;
  std::optional<ReplayReturn> replay_return;
  std::string replay_notice;
  std::optional<ScrollRequest> scroll_request;
  std::string menu_open;   // the menu the mouse opened
  std::string menu_focus;  // the item the keys walk to
};

}  // namespace orvel::shell
