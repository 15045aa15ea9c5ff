#pragma once

// The screen audit over the wrapped texts of the frame just drawn, and
// nothing else: the frame's ledger, items and tooltips are left out, so a
// test that draws one panel alone hears only how its wrapped lines lie.

#include <optional>
#include <string>

#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::testing {

inline std::string wrapped_text_audit() {
  static const TreeSnapshot none{};
  std::optional<detail::AuditView> view = detail::live_audit_view(none, "");
  if (!view) return "no frame to audit";
  view->ledger = nullptr;
  view->items = nullptr;
  view->tooltips = nullptr;
  view->tooltip_windows.clear();
  return detail::audit_screen(*view);
}

}  // namespace orvel::shell::desktop::testing
