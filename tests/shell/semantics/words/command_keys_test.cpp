// The chords the command surface names, and the sentences that read them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/base.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

TEST(CommandKeys, KeyLabelsReadTheFirstChordOutsideTheMenus) {
  const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> cases[] = {
      {{"liveFacet.cancel", ""}, "Esc"},  // looked up as the session's Esc
      {{"liveFacet.escape", ""}, "Esc"},
      {{"menu.file", ""}, ""},      // the bar's menus have no chord
      {{"menu.enter", ""}, "Alt"},  // the first of its two rows
      {{"menu.leave", ""}, ""},     // only the open menu's keys
      {{"menu.move", "left"}, ""},
      {{"transform.apply", ""}, "Ctrl+Enter"},
      {{"liveFacet.nextMeet", "-1"}, "Shift+N"},
      {{"liveFacet.nextMeet", ""}, "N"},
      {{"design.fork", ""}, "Ctrl+Shift+D"},
      {{"liveFacet.new", "crown"}, "Ctrl+Shift+C"},
      {{"liveFacet.new", "pavilion"}, "Ctrl+Shift+P"},
      {{"liveFacet.new", "girdle"}, ""},
      {{"liveFacet.new", ""}, ""},
      {{"view.previousPanel", ""}, "Shift+F6"},
      {{"no.such", ""}, ""},
  };
  for (const auto& [asked, expected] : cases) {
    EXPECT_EQ(key_label(asked.first, asked.second), expected) << asked.first << " " << asked.second;
  }
}

// The refusal that says how to start a tier names the chords the table binds,
// so a changed chord changes the sentence with it.
TEST(CommandKeys, TheNoTierRefusalNamesTheTablesChords) {
  const std::optional<terms::Code> code = terms::code_of("no_live_facet");
  ASSERT_TRUE(code.has_value());
  const std::string words = terms::text(*code, base::Diagnostic{*base::Code::listed("no_live_facet")});
  EXPECT_EQ(words, "no tier is on the mast; " + key_label("liveFacet.new", "crown") + " or " +
                       key_label("liveFacet.new", "pavilion") + " starts one");
}

}  // namespace
}  // namespace orvel::shell
