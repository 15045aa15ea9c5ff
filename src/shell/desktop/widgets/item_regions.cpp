// The stack of region marks the item hooks read: a legacy region pushes its
// item's id, an enforced region an empty mark, and each pops its own when
// it ends.
#include "shell/desktop/widgets/item_regions.hpp"

#include <vector>

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {
namespace {

std::vector<std::string_view>& region_marks() { return frame_context().widgets.region_marks; }

}  // namespace

LegacyRegion::LegacyRegion(std::string_view, LedgerId item) { region_marks().push_back(item.view()); }
LegacyRegion::~LegacyRegion() { region_marks().pop_back(); }

EnforcedRegion::EnforcedRegion() { region_marks().push_back({}); }
EnforcedRegion::~EnforcedRegion() { region_marks().pop_back(); }

bool in_legacy_region() { return !region_marks().empty() && !region_marks().back().empty(); }

std::string legacy_region_item() {
  return region_marks().empty() ? std::string() : std::string(region_marks().back());
}

}  // namespace orvel::shell::desktop::detail
