/*
 * Includes the live facet header and checks the crown side's label.
 */
#include "shell/semantics/live_facet.hpp"
#include <gtest/gtest.h>
TEST(LiveFacetPlaceholder, Builds) { EXPECT_EQ(orvel::shell::side_label(orvel::domain::FacetSide::crown), "Crown"); }
