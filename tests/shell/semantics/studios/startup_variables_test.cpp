// The start-up variables' decisions, without a window: which studio each
// variable opens and in what state, the last one set winning the workspace,
// each read once; values that name nothing, and damaged values, open the
// studio as it stands.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"
#include "support/mutation.hpp"

namespace orvel::shell {
namespace {

using Variables = std::map<std::string, std::string>;

// The lookup refers to the caller's map and hands out pointers into its strings, so the map must
// outlive the lookup and an entry must stay unchanged while its pointer is in use. An absent name
// gives null, while a name set to nothing gives a pointer to an empty string. Because the value
// leaves as c_str(), a reader sees it end at its first zero byte.
EnvironmentLookup lookup_in(const Variables& variables) {
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// Every studio a start-up variable reaches, as the workstation keeps them
// at start.
struct Studios {
  Workspace workspace = Workspace::design;
  RoughStudioState rough{shell::testing::synchronous_workers()};
  CutStudioState cut_studio;
  BenchPanelState bench;
  LibraryCompareState library{shell::testing::synchronous_workers()};
  OpticsPanelState optics{shell::testing::synchronous_workers()};

  // The bundle refers to these members rather than copying them: the tests pass it as a temporary
  // and then look for the changes in this object.
  StartupStudios all() { return {workspace, rough, cut_studio, bench, library, optics}; }
  // The flags must be set whether or not a variable was present, so this holds even after a start
  // with nothing set. The workspace has no flag of its own.
  bool all_read() const {
    return rough.environment_read && cut_studio.environment_read && bench.environment_read &&
           library.environment_read && optics.environment_read;
  }
};

// What the variables may decide, in one comparable value.
struct Decisions {
  // These defaults never reach a comparison, because decisions() assigns every field. They only
  // make a Decisions constructible before it is filled, as the maps of expected decisions below
  // need.
  Workspace workspace = Workspace::design;
  bool rough_open = false;
  bool wizard = false;
  bool auto_fit = false;
  bool rough_made = false;
  authoring::RoughPreset preset = authoring::RoughPreset::alluvial_pebble;
  double width_mm = 0.0;
  bool regenerate = false;
  std::int32_t cut_family = 0;
  std::int32_t cut_mode = 0;
  std::int32_t preform = 0;
  double pavilion = 0.0;
  std::int32_t advances = 0;
  bool daylight = false;
  std::int32_t library_tab = 0;
  std::int32_t optics_tab = 0;

  // Compares every field, the doubles exactly, which is sound because both sides come from the
  // same reads and constants. A new field joins the comparison by itself, but it must also be
  // filled in decisions(); otherwise both sides keep the default and no difference shows.
  friend bool operator==(const Decisions&, const Decisions&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Decisions. Without it a failed comparison would print raw bytes. The enumerations are printed as
// their integers.
void PrintTo(const Decisions& d, std::ostream* out) {
  *out << "{workspace " << static_cast<int>(d.workspace) << ", rough open " << d.rough_open << ", wizard "
       << d.wizard << ", auto-fit " << d.auto_fit << ", rough made " << d.rough_made << ", preset "
       << static_cast<int>(d.preset) << ", width " << d.width_mm << ", regenerate " << d.regenerate
       << ", family " << d.cut_family << ", mode " << d.cut_mode << ", preform " << d.preform
       << ", pavilion " << d.pavilion << ", advances " << d.advances << ", daylight " << d.daylight
       << ", library tab " << d.library_tab << ", optics tab " << d.optics_tab << "}";
}

// Only what is copied here takes part in the comparisons of whole decisions. Settings left out,
// such as the fold, the crown angle, the table width and the stale-fit flag, are checked only by
// the table in the first test.
Decisions decisions(const Studios& s) {
  Decisions d;
  d.workspace = s.workspace;
  d.rough_open = s.rough.open;
  d.wizard = s.rough.wizard_requested;
  d.auto_fit = s.rough.auto_fit_requested;
  // Records only that a rough exists, not its shape; the "hex" case compares the shape itself.
  d.rough_made = s.rough.rough.has_value();
  d.preset = s.rough.preset;
  d.width_mm = s.rough.placement.width_mm;
  d.regenerate = s.cut_studio.regenerate;
  d.cut_family = s.cut_studio.family;
  d.cut_mode = s.cut_studio.mode;
  d.preform = s.cut_studio.preform;
  d.pavilion = s.cut_studio.pavilion_angle;
  d.advances = s.bench.pending_advances;
  d.daylight = s.bench.daylight;
  d.library_tab = s.library.tab;
  d.optics_tab = s.optics.right_tab;
  return d;
}

// The decisions of a start with `name` set to `value` alone.
Decisions read_one(const char* name, const std::string& value) {
  // Each call needs fresh studios: the flags left by an earlier read would make the next one
  // change nothing.
  Studios studios;
  const Variables variables{{name, value}};
  read_startup_variables(studios.all(), lookup_in(variables));
  return decisions(studios);
}

// The decisions of a start with nothing set.
Decisions untouched() { return decisions(Studios{}); }

TEST(StartupEnvironment, EachVariableOpensItsStudioWithItsSettings) {
  // Here `name` is only a label for the failure trace. `check` looks at the settings beyond the
  // workspace and the read flags, which the loop checks for every case.
  struct Case {
    const char* name;
    Variables variables;
    Workspace workspace;
    std::function<void(const Studios&)> check;
  };
  using authoring::RoughPreset;
  const std::vector<Case> cases = {
      {"nothing set", {}, Workspace::design,
       [](const Studios& p) {
         EXPECT_FALSE(p.rough.open);
         EXPECT_FALSE(p.rough.rough.has_value());
         EXPECT_FALSE(p.rough.auto_fit_requested);
       }},
      {"an empty variable", {{"ORVEL_OPEN_ROUGH", ""}, {"ORVEL_OPEN_BENCH", ""}, {"ORVEL_SHOW_ROUGH_3D", ""}}, Workspace::design,
       [](const Studios& p) {
         // An empty value counts as not set, although the lookup returns a non-null pointer for
         // it: no studio opens and no rough is made.
         EXPECT_FALSE(p.rough.open);
         EXPECT_FALSE(p.rough.rough.has_value());
         EXPECT_EQ(p.bench.pending_advances, 0);
       }},
      {"wizard with the optics lab", {{"ORVEL_OPEN_ROUGH", "wizard"}, {"ORVEL_OPEN_OPTICS_LAB", "yes"}}, Workspace::optics,
       [](const Studios& p) {
         // Losing the workspace does not undo a studio's settings: the rough studio stays open
         // with its wizard requested while the optics lab is in front. "yes" names no tab, so the
         // tab stays 0.
         EXPECT_TRUE(p.rough.wizard_requested);
         EXPECT_TRUE(p.rough.open);
         EXPECT_EQ(p.optics.right_tab, 0);
       }},
      {"rough protruding", {{"ORVEL_OPEN_ROUGH", "protruding"}}, Workspace::rough,
       [](const Studios& p) {
         EXPECT_DOUBLE_EQ(p.rough.placement.width_mm, 10.5);
         EXPECT_FALSE(p.rough.wizard_requested);
       }},
      {"rough autofit", {{"ORVEL_OPEN_ROUGH", "autofit"}}, Workspace::rough,
       [](const Studios& p) { EXPECT_TRUE(p.rough.auto_fit_requested); }},
      {"hex alone", {{"ORVEL_SHOW_ROUGH_3D", "hex"}}, Workspace::design,
       [](const Studios& p) {
         // Showing the 3-D rough leaves the workspace at design; only the rough studio's state
         // changes.
         EXPECT_EQ(p.rough.preset, RoughPreset::hexagonal_prism);
         // Guards the dereference below. A failed ASSERT leaves only this lambda, so the remaining
         // cases still run.
         ASSERT_TRUE(p.rough.rough.has_value());
         EXPECT_EQ(*p.rough.rough, authoring::generate_rough_preset(RoughPreset::hexagonal_prism, 12.0));
         EXPECT_TRUE(p.rough.auto_fit_requested);
         EXPECT_TRUE(p.rough.show_envelope);
         // The read requests the fit and marks it stale but does not carry it out, so the width
         // checked next is still an unfitted one.
         EXPECT_TRUE(p.rough.fit_stale);
         EXPECT_DOUBLE_EQ(p.rough.placement.width_mm, 6.0);
       }},
      {"octa", {{"ORVEL_SHOW_ROUGH_3D", "octa"}}, Workspace::design,
       [](const Studios& p) { EXPECT_EQ(p.rough.preset, RoughPreset::octahedron_crystal); }},
      {"3-D protruding keeps the preset", {{"ORVEL_SHOW_ROUGH_3D", "protruding"}}, Workspace::design,
       [](const Studios& p) {
         EXPECT_EQ(p.rough.preset, RoughPreset::alluvial_pebble);
         ASSERT_TRUE(p.rough.rough.has_value());
         // "protruding" sets the same 10.5 mm width through either rough variable, but here it
         // also makes a rough. Unlike "hex", it requests no fit.
         EXPECT_DOUBLE_EQ(p.rough.placement.width_mm, 10.5);
         EXPECT_FALSE(p.rough.auto_fit_requested);
       }},
      {"cut studio", {{"ORVEL_OPEN_CUT_STUDIO", "1"}}, Workspace::cut,
       [](const Studios& p) {
         // "1" names no cut, so the studio opens with family 0 and a 41.5 degree pavilion, yet a
         // regeneration is still requested.
         EXPECT_TRUE(p.cut_studio.regenerate);
         EXPECT_EQ(p.cut_studio.family, 0);
         EXPECT_DOUBLE_EQ(p.cut_studio.pavilion_angle, 41.5);
       }},
      {"emerald", {{"ORVEL_OPEN_CUT_STUDIO", "emerald"}}, Workspace::cut,
       [](const Studios& p) {
         EXPECT_EQ(p.cut_studio.family, 1);
         EXPECT_DOUBLE_EQ(p.cut_studio.length_width, 1.35);
         EXPECT_DOUBLE_EQ(p.cut_studio.pavilion_angle, 42.0);
         EXPECT_DOUBLE_EQ(p.cut_studio.crown_angle, 28.0);
       }},
      {"preform", {{"ORVEL_OPEN_CUT_STUDIO", "preform"}}, Workspace::cut,
       [](const Studios& p) {
         EXPECT_EQ(p.cut_studio.mode, 1);
         EXPECT_EQ(p.cut_studio.preform, 3);
       }},
      {"portuguese", {{"ORVEL_OPEN_CUT_STUDIO", "portuguese"}}, Workspace::cut,
       [](const Studios& p) {
         EXPECT_EQ(p.cut_studio.family, 2);
         EXPECT_EQ(p.cut_studio.fold, 12);
         EXPECT_DOUBLE_EQ(p.cut_studio.pavilion_angle, 41.0);
         EXPECT_DOUBLE_EQ(p.cut_studio.crown_angle, 26.0);
         EXPECT_DOUBLE_EQ(p.cut_studio.table_width, 48.0);
       }},
      {"bench", {{"ORVEL_OPEN_BENCH", "x"}}, Workspace::bench,
       [](const Studios& p) { EXPECT_EQ(p.bench.pending_advances, 0); }},
      {"progress", {{"ORVEL_OPEN_BENCH", "progress"}}, Workspace::bench,
       [](const Studios& p) { EXPECT_EQ(p.bench.pending_advances, 12); }},
      {"transfer", {{"ORVEL_OPEN_BENCH", "transfer"}}, Workspace::bench,
       [](const Studios& p) { EXPECT_EQ(p.bench.pending_advances, 43); }},
      {"daylight", {{"ORVEL_OPEN_BENCH", "daylight"}}, Workspace::bench,
       [](const Studios& p) {
         // "daylight" includes what "progress" does: the same 12 advances, plus the light.
         EXPECT_EQ(p.bench.pending_advances, 12);
         EXPECT_TRUE(p.bench.daylight);
       }},
      {"library", {{"ORVEL_OPEN_LIBRARY", "Compare"}}, Workspace::library,
       [](const Studios& p) { EXPECT_EQ(p.library.tab, 0); }},  // compared exactly
      {"compare", {{"ORVEL_OPEN_LIBRARY", "compare"}}, Workspace::library,
       [](const Studios& p) { EXPECT_EQ(p.library.tab, 1); }},
      {"matrix", {{"ORVEL_OPEN_OPTICS_LAB", "matrix"}}, Workspace::optics,
       [](const Studios& p) { EXPECT_EQ(p.optics.right_tab, 1); }},
      {"every studio: the optics lab wins",
       {{"ORVEL_OPEN_ROUGH", "1"},
        {"ORVEL_OPEN_CUT_STUDIO", "1"},
        {"ORVEL_OPEN_BENCH", "1"},
        {"ORVEL_OPEN_LIBRARY", "1"},
        {"ORVEL_OPEN_OPTICS_LAB", "1"}},
       Workspace::optics, [](const Studios&) {}},
      {"library over bench over cut over rough",
       {{"ORVEL_OPEN_ROUGH", "1"}, {"ORVEL_OPEN_CUT_STUDIO", "1"}, {"ORVEL_OPEN_BENCH", "1"}, {"ORVEL_OPEN_LIBRARY", "1"}},
       Workspace::library, [](const Studios&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Studios studios;
    // The lookup refers to c.variables, which lives in `cases` for the whole loop.
    read_startup_variables(studios.all(), lookup_in(c.variables));
    EXPECT_EQ(studios.workspace, c.workspace);
    EXPECT_TRUE(studios.all_read());
    c.check(studios);
  }
}

TEST(StartupEnvironment, IsReadOnceAndNeverAgain) {
  Variables variables{{"ORVEL_OPEN_BENCH", "transfer"}};
  Studios studios;
  read_startup_variables(studios.all(), lookup_in(variables));
  // Without a first read that took effect, the expectations after the second read would hold for
  // the wrong reason.
  ASSERT_EQ(studios.workspace, Workspace::bench);
  // Puts back what the first read changed, so that a second reading of the bench variable would
  // show as 43 advances and the bench workspace.
  studios.workspace = Workspace::design;
  studios.bench.pending_advances = 0;
  // This variable was absent at the first read. Its studio was marked as read all the same, so a
  // value that appears later must be ignored too.
  variables["ORVEL_OPEN_LIBRARY"] = "compare";
  read_startup_variables(studios.all(), lookup_in(variables));
  EXPECT_EQ(studios.workspace, Workspace::design);
  EXPECT_EQ(studios.bench.pending_advances, 0);
  EXPECT_EQ(studios.library.tab, 0);
}

TEST(StartupEnvironment, AnAbsentLookupOpensNothingAndIsStillReadOnce) {
  Studios studios;
  // A default-made lookup holds nothing to call, so the reader must test for that before asking
  // for any name, and must still set every flag.
  read_startup_variables(studios.all(), EnvironmentLookup{});
  EXPECT_EQ(decisions(studios), untouched());
  EXPECT_TRUE(studios.all_read());
}

// A value that names nothing opens its studio as it stands: no setting is
// guessed from a near miss in letter case, blanks or digits, and bytes that
// are no text do no harm. The 3-D rough shows the preset, fitted.
TEST(StartupEnvironment, AValueThatNamesNothingOpensTheStudioAsItStands) {
  // Here `name` is the variable itself. `opened` turns the untouched decisions into the expected
  // ones, so any field it does not write must stay as in a start with nothing set.
  struct Case {
    const char* name;
    std::vector<std::string> values;
    std::function<void(Decisions&)> opened;
  };
  const std::string long_value(100'000, 'w');
  // Misses shared by all six variables. "43" is the number of advances that "transfer" gives, so
  // it would expose a reader that took digits as a count. No entry is empty, since an empty value
  // opens nothing.
  const std::vector<std::string> misses = {" x", "\xff\xfe", "0", "-1", "43", long_value};
  // Takes the list by value and appends the shared misses: the six near misses for the bench
  // become twelve values.
  const auto with = [&](std::vector<std::string> values) {
    values.insert(values.end(), misses.begin(), misses.end());
    return values;
  };
  const std::vector<Case> cases = {
      {"ORVEL_OPEN_ROUGH", with({"WIZARD", " wizard", "wizard ", "autofit\n", "protrudingX", "Protruding"}),
       [](Decisions& d) {
         d.workspace = Workspace::rough;
         d.rough_open = true;
       }},
      {"ORVEL_SHOW_ROUGH_3D", with({"OCTA", "hex ", "Hex", "octahedron", "protruding "}),
       [](Decisions& d) {
         // Any value that is not empty makes the rough and requests its fit, but neither opens the
         // rough studio nor changes the workspace.
         d.rough_made = true;
         d.auto_fit = true;
       }},
      {"ORVEL_OPEN_CUT_STUDIO", with({"EMERALD", "emerald ", "preform2", "Portuguese"}),
       [](Decisions& d) { d.workspace = Workspace::cut; }},
      {"ORVEL_OPEN_BENCH", with({"Transfer", "transfer\t", "-12", "12", "progress!", "DAYLIGHT"}),
       [](Decisions& d) { d.workspace = Workspace::bench; }},
      {"ORVEL_OPEN_LIBRARY", with({"COMPARE", "compare ", "compar", "1"}),
       [](Decisions& d) { d.workspace = Workspace::library; }},
      {"ORVEL_OPEN_OPTICS_LAB", with({"Matrix", "matrix\n", "matrices"}),
       [](Decisions& d) { d.workspace = Workspace::optics; }},
  };
  for (const Case& c : cases) {
    Decisions expected = untouched();
    c.opened(expected);
    for (const std::string& value : c.values) {
      // Cuts the value to 16 characters, so that the 100,000-character one does not flood the
      // trace.
      SCOPED_TRACE(std::string(c.name) + "=" + value.substr(0, 16));
      EXPECT_EQ(read_one(c.name, value), expected);
    }
  }
}

// Damaged values, made from the values the variables name: a value is
// read up to its first zero byte, as the environment holds it; what it then
// spells is either a value a variable names, with that value's decisions,
// or none, with the decisions of a value that names nothing.
TEST(StartupEnvironment, DamagedValuesDecideAsTheValueTheySpell) {
  struct Variable {
    const char* name;
    std::vector<std::string> values;
  };
  const std::vector<Variable> variables = {
      {"ORVEL_OPEN_ROUGH", {"wizard", "protruding", "autofit"}},
      {"ORVEL_SHOW_ROUGH_3D", {"octa", "hex", "protruding"}},
      {"ORVEL_OPEN_CUT_STUDIO", {"emerald", "preform", "portuguese"}},
      {"ORVEL_OPEN_BENCH", {"progress", "transfer", "daylight"}},
      {"ORVEL_OPEN_LIBRARY", {"compare"}},
      {"ORVEL_OPEN_OPTICS_LAB", {"matrix"}},
  };
  std::vector<std::string> fixtures;
  // Keyed by variable first, because the same word can decide differently: "protruding" opens the
  // rough studio under one variable and makes a 3-D rough under another.
  std::map<std::string, std::map<std::string, Decisions>> named;
  std::map<std::string, Decisions> unnamed;
  for (const Variable& variable : variables) {
    for (const std::string& value : variable.values) {
      fixtures.push_back(value);
      // The expectation is what the reader itself decides for the undamaged value. Whether that
      // decision is right is the first test's concern; this one checks that damaged values agree
      // with it.
      named[variable.name][value] = read_one(variable.name, value);
    }
    unnamed[variable.name] = read_one(variable.name, "names nothing");
  }
  std::size_t run = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x57a27e0e, test_support::mutation_runs(2000), [&](std::string_view bytes) {
        // The variables take turns whatever fixture the bytes came from, so "matrix" may be tried
        // on the bench, where it names nothing. The increment comes before the message below is
        // built, so the first run is reported as run 1.
        const Variable& variable = variables[run++ % variables.size()];
        const std::string value(bytes);
        // `value` keeps any zero bytes, while this copy stops at the first one. "wizard", a zero
        // byte and "x" spell "wizard"; a leading zero byte spells the empty string.
        const std::string spelled(value.c_str());
        const auto found = named[variable.name].find(spelled);
        // The empty spelling is tested first because it counts as not set and must leave
        // everything untouched, unlike other unnamed values, which open the studio.
        const Decisions expected = spelled.empty()                        ? untouched()
                                   : found != named[variable.name].end() ? found->second
                                                                          : unnamed[variable.name];
        ASSERT_EQ(read_one(variable.name, value), expected) << variable.name << " run " << run;
      });
  // Fails if the number of runs returned differs from the number asked for, so a loop that ended
  // early cannot pass unnoticed.
  EXPECT_EQ(seen, test_support::mutation_runs(2000));
}

}  // namespace
}  // namespace orvel::shell
