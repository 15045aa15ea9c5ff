// The size, refractive index and material commands: what a typed text does
// to the design, in both numeric locales, and that a text showing what is
// held changes nothing.

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "optics/materials.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// The design's values these commands set; compared whole, so a row also
// shows that nothing else moved.
struct MaterialFacts {
  // Empty while the design has no planning size, which is also what clearing the width by an empty
  // text leaves.
  std::optional<domain::PlanningSize> size;
  std::optional<double> designed;
  std::optional<domain::RiRange> range;
  // Held as key, refractive index and dispersion together, so a change to one of the three shows
  // up in the comparison.
  std::optional<domain::WorkingMaterial> working;

  // The defaulted comparison takes doubles exactly, without tolerance. It works because a typed
  // 7.5 or 1.6 is expected to give the same double as the literal in the row.
  friend bool operator==(const MaterialFacts&, const MaterialFacts&) = default;
};

// An absent value prints as a dash, so a failure message tells it apart from a held zero.
std::string material_number(const std::optional<double>& value) {
  return value ? base::stable_double(*value) : std::string("-");
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of facts fails;
// otherwise it would print raw bytes.
void PrintTo(const MaterialFacts& facts, std::ostream* out) {
  *out << "size " << (facts.size ? material_number(facts.size->width_mm) : "-") << " sg "
       << (facts.size ? material_number(facts.size->specific_gravity) : "-") << ", designed "
       << material_number(facts.designed) << ", range "
       << (facts.range
               ? material_number(facts.range->low) + ".." + material_number(facts.range->high)
               : "-")
       << ", working "
       << (facts.working ? facts.working->catalog_id + "/" +
                               base::stable_double(facts.working->refractive_index) + "/" +
                               material_number(facts.working->dispersion)
                         : "-");
}

// Copies the values out, so facts taken before a command can be compared after it. The current
// design is dereferenced unchecked: a caller must have one.
MaterialFacts material_facts(const application::Application& application) {
  const domain::Design& design = *application.current_design();
  return {design.planning_size, design.designed_refractive_index, design.designed_ri_range,
          design.working_material};
}

// Expected materials come from the same table the commands look up, so rows need not repeat its
// numbers. A missing key fails the test but returns an empty material instead of dereferencing
// null, since a fatal assertion cannot be used in a function that returns a value.
domain::WorkingMaterial material_row(std::string_view key) {
  const optics::MaterialConstants* row = optics::find_material(key);
  EXPECT_NE(row, nullptr) << key;
  if (row == nullptr) return {};
  return {std::string(row->key), row->refractive_index, row->dispersion};
}

// Success reads as an empty code, which lets a row state success and refusal in one field. Of
// several errors only the first is looked at.
std::string material_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// A success and a refusal with an empty subject both give an empty string, so the result means
// something only once a refusal is expected.
std::string material_subject(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().subject;
}

// The argument as typed in the locale: a decimal comma in de-DE. Braced
// names stand for what a field shows now, typed back.
std::string material_typed(std::string text, NumericLocale locale,
                           const application::Application& application) {
  // The points are swapped before the braced names are filled, because the filled values are
  // already written in the locale. Every point in the text changes, so "Default RI (1.54)" is sent
  // as "Default RI (1,54)" in de-DE.
  if (locale == NumericLocale::de_de) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  // The values are read at the time of the call, so a braced name shows what the field holds then:
  // call this after the setup and before the command.
  const domain::Design& design = *application.current_design();
  const std::string width =
      detail::size_field_values(application.cut_plan(design.id), locale).at("width");
  // With no designed index the name is replaced by an empty text.
  const std::string designed = design.designed_refractive_index
                                   ? quantities::text(quantities::Quantity::refractive_index,
                                                      *design.designed_refractive_index, locale)
                                   : std::string();
  // Replaces the first occurrence only and leaves a text without the name alone. The closing brace
  // is part of the name, so "{width}" does not match inside "{width-bare}".
  const auto put = [&](std::string_view name, std::string_view value) {
    if (const std::size_t at = text.find(name); at != std::string::npos)
      text.replace(at, name.size(), value);
  };
  put("{width}", width);
  // The rounding mark and its space take four bytes in UTF-8, three for the sign and one for the
  // space, so "≈ 7.78" becomes "7.78". A width shown without the mark is kept whole.
  put("{width-bare}", std::string_view(width).substr(width.starts_with("\u2248 ") ? 4 : 0));
  put("{designed}", designed);
  return text;
}

// One command and its outcome, written with decimal points and run in both locales.
struct MaterialRow {
  std::string name;
  std::vector<std::pair<std::string, std::string>> setup;  // commands in en-US first
  std::string command;
  // Also picks the way in: a named field goes straight to the size command, an empty one through
  // the model's dispatch.
  std::string node;  // the acting field, or empty for a menu or script command
  std::string argument;
  std::string code;     // empty: succeeds
  std::string subject;  // of the refusal, as typed in the locale
  // Turns the facts held after the setup into those expected after the command. It is called for
  // every row, so a row that changes nothing needs a function that does nothing: calling an empty
  // one throws.
  std::function<void(MaterialFacts&)> change;
};

TEST(WorkstationMaterialCommands, TypedTextsInBothLocales) {
  const domain::WorkingMaterial ruby = material_row("ruby");
  const domain::WorkingMaterial quartz = material_row("quartz");
  // Replaces the whole planning size, so these rows also expect that no specific gravity is held.
  const auto width = [](double mm) {
    return [mm](MaterialFacts& f) { f.size = domain::PlanningSize{mm, {}}; };
  };
  const auto range = [](std::optional<double> low, std::optional<double> high) {
    return [low, high](MaterialFacts& f) { f.range = domain::RiRange{low, high}; };
  };
  const auto working = [](domain::WorkingMaterial m) {
    return [m](MaterialFacts& f) { f.working = m; };
  };
  // Leaves the expected facts equal to those before, which also switches on the check that the
  // history did not move.
  const auto nothing = [](MaterialFacts&) {};
  // The field shows 7.777 as "≈ 7.78". Sending that text back must keep 7.777, while "7.78"
  // without the mark is a new value and is stored as such.
  const std::vector<std::pair<std::string, std::string>> rounded_width{
      {"design.setDimensions", "width 7.777"}};
  // Starts from a catalog gem, whose dispersion belongs to the gem and is expected to go when
  // another index is typed.
  const std::vector<std::pair<std::string, std::string>> in_ruby{{"viewport.material", "ruby"}};
  // Starts from a typed material with a typed dispersion. A new index of 1.7 keeps this 0.02,
  // whereas the same text after ruby leaves no dispersion.
  const std::vector<std::pair<std::string, std::string>> typed_with_fire{
      {"design.setWorkingRi", "1.6"}, {"viewport.dispersion", "0.02"}};
  // The empty text differs by command: it clears the size from its field, the designed index and
  // the working material, but the preview index refuses it. In a range a leading hyphen is a
  // separator, not a minus sign, so "-1.6" sets only the high bound.
  const std::vector<MaterialRow> rows{
      // Sizes: a key and a text from a menu or script, the text alone from a field.
      {"key and text", {}, "design.setDimensions", "", "width 7.5", "", "", width(7.5)},
      {"spaces around both", {}, "design.setDimensions", "", "  width   7.5 ", "", "", width(7.5)},
      {"from the field",
       {},
       "design.setDimensions",
       "inspector.design.size.width",
       "7.5",
       "",
       "",
       width(7.5)},
      {"no such field",
       {},
       "design.setDimensions",
       "",
       "depth 7.5",
       "size_field_unknown",
       "depth 7.5",
       nothing},
      {"a key is exact",
       {},
       "design.setDimensions",
       "",
       "Width 7.5",
       "size_field_unknown",
       "Width 7.5",
       nothing},
      {"size not a number",
       {},
       "design.setDimensions",
       "",
       "width 7x",
       "planning_size_invalid",
       "7x",
       nothing},
      {"weight not a number",
       {},
       "design.setDimensions",
       "",
       "weight x",
       "planning_weight_invalid",
       "x",
       nothing},
      {"sg not a number",
       {},
       "design.setDimensions",
       "",
       "sg x",
       "specific_gravity_invalid",
       "x",
       nothing},
      {"rounded width kept as shown", rounded_width, "design.setDimensions",
       "inspector.design.size.width", "{width}", "", "", nothing},
      {"rounded width retyped without the mark", rounded_width, "design.setDimensions",
       "inspector.design.size.width", "{width-bare}", "", "", width(7.78)},
      {"empty clears the size",
       {{"design.setDimensions", "width 7.5"}},
       "design.setDimensions",
       "inspector.design.size.width",
       "",
       "",
       "",
       [](MaterialFacts& f) { f.size.reset(); }},
      {"empty on an empty field", {}, "design.setDimensions", "", "width", "", "", nothing},
      // The designed RI and its range.
      {"designed RI",
       {},
       "design.setDesignedRi",
       "",
       "1.6",
       "",
       "",
       [](MaterialFacts& f) { f.designed = 1.6; }},
      {"designed RI kept exact",
       {{"design.setDesignedRi", "1.54321"}},
       "design.setDesignedRi",
       "",
       "{designed}",
       "",
       "",
       nothing},
      {"designed RI cleared",
       {{"design.setDesignedRi", "1.6"}},
       "design.setDesignedRi",
       "",
       "",
       "",
       "",
       [](MaterialFacts& f) { f.designed.reset(); }},
      {"designed RI not a number",
       {},
       "design.setDesignedRi",
       "",
       "high",
       "ri_invalid",
       "high",
       nothing},
      {"range by en dash", {}, "design.setRiRange", "", "1.5\u20131.6", "", "", range(1.5, 1.6)},
      {"range by to", {}, "design.setRiRange", "", "1.5 to 1.6", "", "", range(1.5, 1.6)},
      {"range by hyphen", {}, "design.setRiRange", "", "1.5 - 1.6", "", "", range(1.5, 1.6)},
      {"only the high bound",
       {},
       "design.setRiRange",
       "",
       "-1.6",
       "",
       "",
       range(std::nullopt, 1.6)},
      {"only the low bound",
       {},
       "design.setRiRange",
       "",
       "1.5\u2013",
       "",
       "",
       range(1.5, std::nullopt)},
      {"one number alone", {}, "design.setRiRange", "", "1.5", "ri_range_invalid", "1.5", nothing},
      {"both sides empty",
       {},
       "design.setRiRange",
       "",
       "\u2013",
       "ri_range_invalid",
       "\u2013",
       nothing},
      {"a side not a number",
       {},
       "design.setRiRange",
       "",
       "1.5 to x",
       "ri_range_invalid",
       "1.5 to x",
       nothing},
      // The working material, by key or name in any letter case, or typed.
      {"material by key in capitals", {}, "viewport.material", "", "RUBY", "", "", working(ruby)},
      {"material by name in lower case",
       {},
       "viewport.material",
       "",
       "ruby (corundum)",
       "",
       "",
       working(ruby)},
      {"working RI by name",
       {},
       "design.setWorkingRi",
       "",
       "Quartz (Rock Crystal)",
       "",
       "",
       working(quartz)},
      {"typed RI", {}, "viewport.material", "", "1.6", "", "", working({"", 1.6, std::nullopt})},
      {"typed RI keeps typed fire", typed_with_fire, "viewport.material", "", "1.7", "", "",
       working({"", 1.7, 0.02})},
      {"typed RI drops a gem's fire", in_ruby, "viewport.material", "", "1.7", "", "",
       working({"", 1.7, std::nullopt})},
      {"default RI clears", in_ruby, "viewport.material", "", "Default RI (1.54)", "", "",
       [](MaterialFacts& f) { f.working.reset(); }},
      {"empty material clears", in_ruby, "viewport.material", "", "", "", "",
       [](MaterialFacts& f) { f.working.reset(); }},
      {"working RI entry keeps", in_ruby, "viewport.material", "", "Working RI", "", "", nothing},
      {"unknown material", {}, "viewport.material", "", "glass", "ri_invalid", "glass", nothing},
      {"dispersion on a gem", in_ruby, "viewport.dispersion", "", "0.03", "", "",
       working({"", ruby.refractive_index, 0.03})},
      {"no dispersion keeps", in_ruby, "viewport.dispersion", "",
       "dispersion: none given (the preview shows no fire)", "", "", nothing},
      {"dispersion not a number",
       {},
       "viewport.dispersion",
       "",
       "fire",
       "dispersion_invalid",
       "fire",
       nothing},
      {"preview RI as shown keeps", {}, "viewport.refractive_index", "", "1.54", "", "", nothing},
      {"preview RI typed",
       {},
       "viewport.refractive_index",
       "",
       "1.7",
       "",
       "",
       working({"", 1.7, std::nullopt})},
      {"preview RI empty", {}, "viewport.refractive_index", "", "", "ri_invalid", "", nothing},
      {"working RI empty clears", in_ruby, "design.setWorkingRi", "", "", "", "",
       [](MaterialFacts& f) { f.working.reset(); }},
  };
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
    for (const MaterialRow& row : rows) {
      SCOPED_TRACE(row.name + (locale == NumericLocale::de_de ? " (de-DE)" : " (en-US)"));
      // A fresh workstation for each row and locale, so no design value, history or journal entry
      // carries over.
      Workstation work;
      // The setup is written with decimal points and must run before the locale changes. A failed
      // setup command ends the whole test, since later checks would start from the wrong state.
      for (const auto& [command, argument] : row.setup)
        ASSERT_TRUE(work.model.dispatch(command, argument)) << command;
      work.model.set_numeric_locale(locale);
      // Taken after the setup, so a row's change is applied to what the setup left.
      const MaterialFacts before = material_facts(work.application);
      MaterialFacts expected = before;
      row.change(expected);
      // The history and journal marks are also taken after the setup, so that its own edits do not
      // count against the command under test.
      const std::uint64_t history = work.application.history_token();
      const std::uint64_t journal = work.model.journal_sequence();
      // Built before the command runs, while the fields still show the values to be typed back.
      const std::string typed = material_typed(row.argument, locale, work.application);
      // Dispatch gets no field, so its size text must name the key, as in "width 7.5". The direct
      // call passes the field and the locale, and the text is the number alone.
      const base::Expected<void> result =
          row.node.empty() ? work.model.dispatch(row.command, typed)
                           : detail::size_command(work.application, locale, row.node, typed);
      EXPECT_EQ(material_code(result), row.code);
      if (!row.code.empty()) {
        // The subject quotes the text as typed, so "1.5 to x" is expected as "1,5 to x" in de-DE.
        // An unknown size key quotes the whole text, a bad number only the part after the key.
        EXPECT_EQ(material_subject(result), material_typed(row.subject, locale, work.application));
      }
      // For a refusal the expected facts are those before, so a value stored ahead of the refusal
      // would fail here.
      EXPECT_EQ(material_facts(work.application), expected);
      // Nothing done leaves nothing to undo.
      if (expected == before) {
        // Holds for refusals and for accepted texts that change nothing alike.
        EXPECT_EQ(work.application.history_token(), history);
      }
      if (row.code.empty()) {
        // Catches a command that returns success and yet journals a refusal.
        for (const JournalEntry& entry : work.model.journal_since(journal)) {
          EXPECT_NE(entry.kind, JournalEntry::Kind::refusal) << entry.words;
        }
      }
    }
  }
}

// In de-DE "7.5" must be refused, not read as 75 with the point taken for a digit separator.
TEST(WorkstationMaterialCommands, AUnitOfTheOtherLocaleIsRefused) {
  Workstation work;
  work.model.set_numeric_locale(NumericLocale::de_de);
  const base::Expected<void> point = work.model.dispatch("design.setDimensions", "width 7.5");
  EXPECT_EQ(material_code(point), "planning_size_invalid");
  EXPECT_EQ(material_subject(point), "7.5");
  EXPECT_EQ(material_code(work.model.dispatch("design.setDesignedRi", "1.6")), "ri_invalid");
  // The design starts without a planning size, so one found here could only come from the refused
  // text.
  EXPECT_FALSE(work.application.current_design()->planning_size);
}

TEST(WorkstationMaterialCommands, EveryCommandNeedsADesign) {
  // The project is built from an empty list and has no current design, so the helpers that
  // dereference it cannot be used here.
  Workstation work(testing::project_with({}));
  for (const std::string_view command :
       {"design.setRiRange", "design.setWorkingRi", "design.setDesignedRi", "viewport.material",
        "viewport.dispersion", "viewport.refractive_index"}) {
    // "1.6" is no valid range, since one number alone is refused as such. Getting the
    // missing-design code for the range command too shows that the design is checked before the
    // text is read.
    EXPECT_EQ(
        material_code(detail::ri_command(work.application, NumericLocale::en_us, command, "1.6")),
        "live_facet_needs_design")
        << command;
  }
  EXPECT_EQ(
      material_code(detail::size_command(work.application, NumericLocale::en_us, "", "width 7.5")),
      "live_facet_needs_design");
}

// Checks the rows' keys, labels and order, then how typed, derived and absent values are written.
TEST(WorkstationMaterialCommands, TheSizeRowsShowEveryKeyInTheLocale) {
  Workstation work;
  // Three decimals are more than the field shows, which forces the rounding mark.
  ASSERT_TRUE(work.model.dispatch("design.setDimensions", "width 7.777"));
  const plan::CutPlan plan = work.application.cut_plan(work.application.current_design()->id);
  const std::map<std::string, std::string> en =
      detail::size_field_values(plan, NumericLocale::en_us);
  const std::map<std::string, std::string> de =
      detail::size_field_values(plan, NumericLocale::de_de);
  // Equal counts, together with the key check below, mean that the values hold the listed keys and
  // no others.
  ASSERT_EQ(en.size(), detail::size_field_specs().size());
  std::string keys;
  for (const detail::SizeFieldSpec& spec : detail::size_field_specs()) {
    // Joined into one text so that a single comparison covers keys, labels and order.
    keys += std::string(spec.key) + "=" + std::string(spec.label) + ";";
  }
  EXPECT_EQ(keys,
            "length=Length (mm);width=Width (mm);crown=Crown (mm);pavilion=Pavilion (mm);"
            "girdle=Girdle (mm);height=Height (mm);weight=Ideal weight (ct);sg=SG;");
  // Index 4 is the girdle in the order just compared. The help text uses the true minus sign, not
  // a hyphen.
  EXPECT_EQ(detail::size_field_specs()[4].help,
            "The girdle, H \u2212 C \u2212 P, at the planning size.");
  for (const detail::SizeFieldSpec& spec : detail::size_field_specs()) {
    // Stops the test on a missing key, since the lookups below would throw on it.
    ASSERT_TRUE(en.contains(std::string(spec.key))) << spec.key;
  }
  // Only the width says it is rounded; the SG was never typed, so it is empty.
  EXPECT_EQ(en.at("width"), "\u2248 7.78");
  EXPECT_EQ(de.at("width"), "\u2248 7,78");
  EXPECT_EQ(en.at("sg"), "");
  // Only the width was typed, so a length here is derived from it, and it carries no rounding
  // mark.
  EXPECT_FALSE(en.at("length").empty());
  EXPECT_EQ(en.at("length").find("\u2248"), std::string::npos);
  // The height is derived too; only its decimal comma is checked, not its digits.
  EXPECT_NE(de.at("height").find(','), std::string::npos) << de.at("height");
}

}  // namespace
}  // namespace orvel::shell
