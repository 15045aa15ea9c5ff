// The keyboard's walk of every transform panel in the real program on the
// public PC 01.006: Down over each control to the copy's name, Up back over
// each to Cancel. A choice holding the keyboard keeps the fill of its kind,
// chosen or not, under the segmented group above it, and no step's screen
// audit finds anything. Two scripts share the seven panels, so that each
// run stays short.
#include <gtest/gtest.h>

#include <string>

#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

class TransformWalkRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(TransformWalkRuns, EveryPanelWalkedByTheKeysAgreesWithItsTree) { expect_script_passes_on_pc01006(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, TransformWalkRuns, ::testing::Values("transform_walks", "transform_walks_more"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace orvel::shell::desktop::testing
