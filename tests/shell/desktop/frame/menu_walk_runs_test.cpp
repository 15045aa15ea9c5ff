// Clicks while the keyboard walks the menu bar, in the real program on the
// public PC 01.006 as a user makes them. However the walk began (Alt alone,
// F10, a menu's letter then Esc, F10 and Down then Esc), a click on a tree
// row, a facet row, the Designed RI's box, the viewport, the strip's Undo, a
// workspace tab or a studio's control ends it and acts there. A click on a
// menu's title opens that menu; a click outside an open menu closes it and
// acts nowhere else, whichever way the menu opened; the palette's query
// takes what is typed after Ctrl+K. Every step's screen audit must find
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

class MenuWalkRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuWalkRuns, EveryStepPassesAndTheAuditFindsNothing) { expect_script_passes_on_pc01006(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, MenuWalkRuns, ::testing::Values("clicks_in_menu_walk", "clicks_on_open_menus"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace orvel::shell::desktop::testing
