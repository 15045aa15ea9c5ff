// Fits by role, line breaking and project-tree labels.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// One unit per character: continuation bytes of UTF-8 add no width.
float characters(std::string_view piece) {
  float width = 0.0f;
  for (const char c : piece) {
    // Continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them. An e with an
    // acute accent is C3 A9: C3 counts, A9 does not, and the width is 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) width += 1.0f;
  }
  return width;
}

// Turns the half-open byte ranges of wrap_text into strings for comparison. The two checks record
// a bad range but do not stop the loop, and substr still throws when begin lies past the end of
// the text.
std::vector<std::string> lines_of(std::string_view text, float width) {
  std::vector<std::string> lines;
  for (const auto& [begin, end] : wrap_text(text, width, characters)) {
    EXPECT_LE(begin, end);
    EXPECT_LE(end, text.size());
    lines.emplace_back(text.substr(begin, end - begin));
  }
  return lines;
}

TEST(TextFit, FitsByRoleUnlessTheNodeChooses) {
  struct Case {
    Role role;
    TextFit own;
    TextFit fit;
  };
  // An own choice other than by_role is returned unchanged; by_role leaves the answer to the role.
  // A role value without an entry of its own, such as 40, falls back to wrap.
  const std::vector<Case> cases{
      {Role::button, TextFit::ellipsis, TextFit::ellipsis},
      {Role::row, TextFit::by_role, TextFit::ellipsis},
      {Role::tree_item, TextFit::by_role, TextFit::whole},
      {Role::menu_bar, TextFit::by_role, TextFit::whole},
      {Role::progress_bar, TextFit::by_role, TextFit::whole},
      {Role::panel, TextFit::by_role, TextFit::wrap},
      {Role::technical, TextFit::by_role, TextFit::wrap},
      {Role::diagnostic, TextFit::whole, TextFit::whole},
      {static_cast<Role>(40), TextFit::by_role, TextFit::wrap},
  };
  for (const Case& c : cases) {
    Node node;
    node.role = c.role;
    node.text_fit = c.own;
    EXPECT_EQ(text_fit(node), c.fit) << name(c.role);
  }
  EXPECT_EQ(name(TextFit::by_role), "by_role");
  EXPECT_EQ(name(TextFit::wrap), "wrap");
  EXPECT_EQ(name(TextFit::ellipsis), "ellipsis");
  EXPECT_EQ(name(TextFit::whole), "whole");
  EXPECT_EQ(name(static_cast<TextFit>(7)), "by_role");
}

TEST(WrapText, BreaksAtBlanksSlashesJoinsAndWholeCharacters) {
  struct Case {
    const char* what;
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  // A width is met when it is reached exactly: "alpha beta" is 10 wide and fits in 10. In
  // "path/to/some/file" at 9, "path/to/" takes 8 and adding "some/" would make 13, so the break
  // falls after the second slash. At 0.5 not even one character fits, yet each line takes one, or
  // the wrapping could not move on.
  const std::vector<Case> cases{
      {"fits whole", "alpha beta", 20, {"alpha beta"}},
      {"between words", "alpha beta gamma", 10, {"alpha beta", "gamma"}},
      {"indentation and trailing blanks dropped", "  alpha \t beta  ", 7, {"alpha", "beta"}},
      {"after a slash, the slash kept", "path/to/some/file", 9, {"path/to/", "some/file"}},
      {"after a backslash", "C:\\dir\\file", 7, {"C:\\dir\\", "file"}},
      {"a word broken after a hyphen", "semi-precious", 8, {"semi-", "precious"}},
      {"a word broken after an underscore", "crown_mains_a", 10, {"crown_", "mains_a"}},
      {"not after the word's final mark", "abcdefgh- x", 5, {"abcde", "fgh-", "x"}},
      {"between characters", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"never inside a character", "\u00e4\u00f6\u00fc\u00df\u2248", 2,
       {"\u00e4\u00f6", "\u00fc\u00df", "\u2248"}},
      {"one character per line at a tiny width", "a\u00e9b", 0.5f, {"a", "\u00e9", "b"}},
      {"paragraphs", "a\n\nb", 10, {"a", "", "b"}},
      {"a final line feed gives a last empty line", "ab\n", 10, {"ab", ""}},
      {"empty text", "", 10, {""}},
      {"a paragraph of blanks", "   ", 10, {""}},
      {"a break at the line feed", "aaaa bbbb\ncc", 4, {"aaaa", "bbbb", "cc"}},
      {"a one-character break at the line feed", "ab\nc", 0.5f, {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.what;

  // Offsets, not copies: the lines point into the text.
  const std::vector<TextLine> offsets = wrap_text("alpha beta gamma", 10, characters);
  // The blank at byte 10 belongs to neither line, so the second starts at 11. A line without text
  // is still a range, empty but with a position: 3 to 3 after three blanks, 2 to 2 between two
  // line feeds.
  EXPECT_EQ(offsets, (std::vector<TextLine>{{0, 10}, {11, 16}}));
  EXPECT_EQ(wrap_text("   ", 10, characters), (std::vector<TextLine>{{3, 3}}));
  EXPECT_EQ(wrap_text("a\n\nb", 10, characters), (std::vector<TextLine>{{0, 1}, {2, 2}, {3, 4}}));
}

TEST(WrapText, NoLineIsWiderThanAllowedUnlessItIsOneCharacter) {
  const std::string text =
      "Pavilion mains\tcut at 41.00\u00b0 through meets/points_with-long-names and "
      "\u2248 40.12 \u00e4\u00f6\u00fc; a very-long-word-that-keeps-going_on_and_on\n\n end";
  // The widths run 0.5, 1.5 and so on to 29.5, so a whole number of characters never equals the
  // limit here; exact fits are left to the table above.
  for (float width = 0.5f; width < 30.0f; width += 1.0f) {
    std::size_t covered = 0;
    for (const auto& [begin, end] : wrap_text(text, width, characters)) {
      const std::string_view line = std::string_view(text).substr(begin, end - begin);
      // covered is the end of the line before. Gaps are allowed, since blanks and line feeds are
      // dropped, but a line must not overlap the last one or go back.
      EXPECT_GE(begin, covered);
      covered = end;
      EXPECT_TRUE(characters(line) <= width || characters(line) == 1.0f) << line;
      EXPECT_EQ(line.find('\n'), std::string_view::npos);
      // front and back are undefined on an empty view, and the doubled line feed in the text does
      // give an empty line.
      if (!line.empty()) {
        // A line starting with a continuation byte would mean that the break fell inside a
        // character.
        EXPECT_NE((static_cast<unsigned char>(line.front()) & 0xC0), 0x80);
        EXPECT_NE(line.back(), ' ');
      }
    }
  }
}

TEST(TreeItemLabel, FoldsTheValuesImportantWordsIntoTags) {
  struct Case {
    const char* name;
    const char* value;
    const char* label;
  };
  // A tier word already in the name gives no tag: "pavilion" is found in "Pavilion mains", while
  // "Mains" gains "crown". Facet counts and bracketed details are dropped, and the tags that
  // remain keep the value's order, joined by semicolons. "gone from the stone" becomes a tag after
  // a comma but not when it is the whole value.
  const std::vector<Case> cases{
      {"Pavilion mains", "pavilion tier, held (its meet is off the stone)",
       "Pavilion mains (held)"},
      {"Mains", "crown tier, cut away (no facets on the stone)", "Mains (crown; cut away)"},
      {"Girdle", "girdle tier, 16 facets", "Girdle"},
      {"Blank face 3", "temporary, not part of the design, gone from the stone",
       "Blank face 3 (gone)"},
      {"Blank face 3", "gone from the stone", "Blank face 3"},
      {"Face", "x, gone from the stone", "Face (gone)"},
      {"Mains", "crown tier, cut away, held", "Mains (crown; cut away; held)"},
      {"Reference Cut", "", "Reference Cut"},
      {"\u00c4rger", "\u00e4rger tier", "\u00c4rger (\u00e4rger)"},  // only ASCII is lowered
  };
  for (const Case& c : cases) {
    Node node;
    node.role = Role::tree_item;
    node.name = c.name;
    node.value = c.value;
    EXPECT_EQ(tree_item_label(node), c.label) << c.value;
  }
}

}  // namespace
}  // namespace orvel::shell
