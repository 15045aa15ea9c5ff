// The side words and the run's staging counter.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/mutation.hpp"

namespace orvel::shell {
namespace {

using domain::FacetSide;

TEST(SideWords, EachSideHasItsLabel) {
  const std::vector<std::pair<FacetSide, std::string>> cases{
      {FacetSide::crown, "Crown"},          {FacetSide::pavilion, "Pavilion"},
      {FacetSide::girdle, "Girdle"},        {FacetSide::table, "Table"},
      {FacetSide::culet, "Culet"},          {FacetSide::temporary, "Temporary"},
      {static_cast<FacetSide>(6), "Crown"}, {static_cast<FacetSide>(0xffffffffu), "Crown"}};
  for (const auto& [side, label] : cases) {
    EXPECT_EQ(side_label(side), label) << static_cast<std::uint32_t>(side);
  }
}

TEST(SideWords, TypedWordsAreReadInAnyCaseAndNothingElse) {
  const std::vector<std::pair<std::string, std::optional<FacetSide>>> cases{
      {"crown", FacetSide::crown},
      {"PAVILION", FacetSide::pavilion},
      {"Girdle", FacetSide::girdle},
      {"tAbLe", FacetSide::table},
      {"culet", FacetSide::culet},
      {"Temporary", std::nullopt},
      {"temporary", std::nullopt},
      {" crown", std::nullopt},
      {"crown ", std::nullopt},
      {"", std::nullopt},
      {"crowns", std::nullopt},
      {"crow", std::nullopt},
      {std::string("crown\0", 6), std::nullopt},
      // UTF-8: a side word with an accented letter, a Cyrillic look-alike,
      // and fullwidth capitals; none is a side.
      {"cr\xC3\xB4wn", std::nullopt},
      {"\xD1\x81rown", std::nullopt},
      {"\xEF\xBC\xA3\xEF\xBC\xB2\xEF\xBC\xAF\xEF\xBC\xB7\xEF\xBC\xAE", std::nullopt},
  };
  for (const auto& [text, side] : cases) EXPECT_EQ(parse_side(text), side) << text;
}

// Bytes from 0x80 up (any byte of a UTF-8 sequence) are negative in a
// signed char, which the C library's case functions may not be given. Every
// such byte, in every place of every word, simply does not match; the
// sanitizer build runs this too.
TEST(SideWords, HighBytesNeverMatchAndNeverFault) {
  for (const std::string word : {"crown", "pavilion", "girdle", "table", "culet"}) {
    for (std::size_t place = 0; place <= word.size(); ++place) {
      for (int byte = 0x80; byte <= 0xff; ++byte) {
        std::string text = word;
        text.insert(place, 1, static_cast<char>(byte));
        EXPECT_EQ(parse_side(text), std::nullopt) << word << " " << place << " " << byte;
        text = word;
        if (place < word.size()) {
          text[place] = static_cast<char>(byte);
          EXPECT_EQ(parse_side(text), std::nullopt) << word << " " << place << " " << byte;
        }
      }
    }
  }
}

// Damaged side words as a UI script or a typed value may carry them: a word
// is read only when it is a side word up to the case of ASCII letters.
TEST(SideWords, DamagedWordsAreReadOnlyWhenTheyStillSpellASide) {
  const std::vector<std::string> fixtures{"crown", "PAVILION", "Girdle",
                                          "tAbLe", "culet",    "Temporary"};
  const auto lowered = [](std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  };
  const std::size_t runs = test_support::mutation_runs(20000);
  const std::size_t seen =
      test_support::run_mutations(fixtures, 0x51de, runs, [&](std::string_view text) {
        const std::optional<FacetSide> side = parse_side(text);
        if (!side) return;
        EXPECT_NE(*side, FacetSide::temporary);
        EXPECT_EQ(lowered(text), lowered(side_label(*side))) << text;
      });
  EXPECT_EQ(seen, runs);
}

// A fresh process draws 1 first. Run in a re-executed child so that the
// numbers other tests of this process drew do not count.
TEST(Staging, FirstNumberOfARunIsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::uint64_t first = next_staging();
        const std::uint64_t second = next_staging();
        std::exit(first == 1 && second == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Two sessions, their evaluations and renames, and numbers drawn by another
// stager in between: every number is new and larger than the last.
TEST(Staging, NumbersStrictlyIncreaseAcrossSessionsRenamesAndEvaluations) {
  application::Application work =
      testing::work_of({test_support::starter_design(), test_support::round_design()});
  std::vector<std::uint64_t> seen;
  LiveFacetSession added = testing::opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
  seen.push_back(added.evaluation());
  LiveFacetSession edited =
      testing::opened(LiveFacetSession::begin_edit(work, test_support::tier_id_for("girdle"), 1));
  seen.push_back(edited.evaluation());

  added.set_name("Upper");
  seen.push_back(added.evaluation());
  seen.push_back(next_staging());
  authoring::Mast mast = edited.mast();
  mast.depth = -1.0;  // refused: a failed evaluation takes a number too
  edited.set_mast(work, mast);
  seen.push_back(edited.evaluation());
  added.set_mast(work, added.mast());
  seen.push_back(added.evaluation());
  seen.push_back(next_staging());
  edited.set_name("");
  seen.push_back(edited.evaluation());

  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << i;
}

}  // namespace
}  // namespace orvel::shell
