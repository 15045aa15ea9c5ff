// Tests of findings: the code register, canonical order and raising.
#include "base/base.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvel::base {
namespace {

// Checks the register of codes and the findings that carry them, from looking up one name to
// sorting whole lists. Names go through Code::listed or straight from a literal into a Code, make
// wraps a Code in a finding, and order_cases supplies near-identical pairs for the comparison
// test. Canonical form rests on that same field order, which is what canonicalize sorts by and
// what failure applies before handing a finding back as an error. The tests share no mutable
// state, so they can run in any order.
TEST(CodeRegister, HoldsUniqueWellFormedNames) {
  // The 681 names of the original register, and the refusals added since at its end.
  EXPECT_GE(detail::listed_codes.size(), 681u);
  // Index 680 is the 681st entry, so inserting or removing a name ahead of it fails here even when
  // the size check still passes. New names belong after it.
  EXPECT_EQ(detail::listed_codes[680], "invalid_layout_workspace");
  std::set<std::string_view> seen;
  for (const std::string_view name : detail::listed_codes) {
    // The set compares views by their characters, so a repeat is caught even if the two entries
    // are stored as separate text.
    EXPECT_TRUE(seen.insert(name).second) << "listed twice: " << name;
    EXPECT_GE(name.size(), 9u) << name;
    EXPECT_LE(name.size(), 48u) << name;
    for (const char c : name) {
      const bool allowed =
          (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
      EXPECT_TRUE(allowed) << "bad character in " << name;
    }
  }
}

TEST(CodeRegister, EveryNameIsListedAsAViewOfTheRegister) {
  for (const std::string_view name : detail::listed_codes) {
    const std::optional<Code> code =
        Code::listed(std::string(name));  // a copy, not the register's text
    ASSERT_TRUE(code.has_value()) << name;
    // This compares addresses, not characters. The temporary string given to the lookup is already
    // destroyed, so a code that viewed its argument would be left dangling.
    EXPECT_EQ(code->text().data(), name.data()) << "must view the register's own copy: " << name;
    EXPECT_EQ(code->string(), name);
  }
}

// Each refused text is a near miss of a real name: other case, a space at either end, one
// character short or one too many. The lookup neither trims nor folds case.
TEST(CodeListed, RefusesTextThatIsNotExactlyARegisteredName) {
  for (const char* text : {"", "DISK_FULL", "Disk_full", "disk_full ", " disk_full", "disk_ful",
                           "disk_fulls", "no_such_code_anywhere"}) {
    EXPECT_FALSE(Code::listed(text).has_value()) << '"' << text << '"';
  }
  const std::optional<Code> code = Code::listed("disk_full");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->text(), "disk_full");
  EXPECT_TRUE(Code::listed("saved_code_unknown").has_value());
}

// The unequal texts cover a proper prefix, a longer text that starts with the whole name, and the
// empty text, so neither side's length may be ignored.
TEST(CodeCompare, EqualsZeroTerminatedTextOnlyOnSameLengthAndBytes) {
  const Code code = "disk_full";
  EXPECT_TRUE(code == "disk_full");
  EXPECT_TRUE("disk_full" == code);
  EXPECT_FALSE(code == "disk_ful");
  EXPECT_FALSE(code == "disk_full_");
  EXPECT_FALSE(code == "");
  // The cast gives null the type of a text pointer, so this comparison must answer unequal without
  // reading through it.
  EXPECT_FALSE(code == static_cast<const char*>(nullptr));
  EXPECT_TRUE(code != "DISK_FULL");
}

TEST(CodeCompare, LiteralAndListedCodesAgree) {
  const Code literal = "missing_blob";
  // The lookup yields an optional, and an empty optional never equals a value, so this line also
  // proves that the name was found.
  EXPECT_EQ(Code::listed("missing_blob"), literal);
  EXPECT_NE(Code::listed("missing_document"), literal);
}

TEST(CodeCompare, OrdersBytewiseWithAPrefixFirst) {
  const Code prefix = "invalid_construction";
  const Code longer = "invalid_construction_branch";
  EXPECT_LT(prefix, longer);
  EXPECT_GT(longer, prefix);
  // "." sorts before "_" and letters, byte for byte.
  EXPECT_LT(Code("job.failed"), Code("job_already_running"));
  // The first bytes tie and the second decides: "e" comes before "i".
  EXPECT_LT(Code("design_busy"), Code("disk_full"));
}

TEST(CodeText, ConcatenatesIntoMessageKeys) {
  const Code code = "missing_manifest";
  EXPECT_EQ("project." + code, "project.missing_manifest");
  EXPECT_EQ(std::string("archive.") + code, "archive.missing_manifest");
}

TEST(DiagnosticSeverityWord, NamesEachLevel) {
  EXPECT_EQ(severity_word(Severity::note), "note");
  EXPECT_EQ(severity_word(Severity::warning), "warning");
  EXPECT_EQ(severity_word(Severity::error), "error");
  // The numbers matter as well as the words, because findings with equal codes sort by them: a
  // note (0) comes before an error (2).
  EXPECT_EQ(static_cast<int>(Severity::note), 0);
  EXPECT_EQ(static_cast<int>(Severity::warning), 1);
  EXPECT_EQ(static_cast<int>(Severity::error), 2);
}

// Builds a finding with only its code, severity and key set. The key follows the code, so
// make("disk_full") carries "test.disk_full".
Diagnostic make(Code code, Severity severity = Severity::error) {
  return Diagnostic{.code = code, .severity = severity, .message_key = "test." + code};
}

TEST(DiagnosticFind, FindsTheFirstExactMatch) {
  EXPECT_EQ(find_diagnostic({}, "disk_full"), nullptr);

  std::vector<Diagnostic> list{make("missing_blob"), make("disk_full"),
                               make("disk_full", Severity::warning)};
  const Diagnostic* found = find_diagnostic(list, "disk_full");
  ASSERT_NE(found, nullptr);
  // The result points into the list itself. Entries 1 and 2 share a code, and the earlier one wins
  // whatever its severity.
  EXPECT_EQ(found, &list[1]);
  EXPECT_EQ(find_diagnostic(list, "disk_ful"), nullptr);
  EXPECT_EQ(find_diagnostic(list, "missing_document"), nullptr);
}

// A pair in which lesser must sort strictly before greater; what labels the pair in failure
// output.
struct OrderCase {
  const char* what;
  Diagnostic lesser;
  Diagnostic greater;
};

// Both sides of a pair start from the same base, so only the fields changed in a block can decide
// the order. A new field in the comparison needs its own block here.
std::vector<OrderCase> order_cases() {
  std::vector<OrderCase> cases;
  const auto base = [] {
    Diagnostic d = make("disk_full");
    d.parameters = {{"axis", "x"}};
    d.related_semantic_ids = {"a"};
    d.subject = "file";
    d.component_version = "orvel-test-v1";
    d.source_line = 5;
    return d;
  };
  {
    Diagnostic a = base(), b = base();
    // Severity alone would put b first, as 0 is below 2. The key was built before this change and
    // stays "test.disk_full" on both sides, so only the code can put a first.
    a.code = "design_busy";
    b.severity = Severity::note;  // a later field must not outweigh the code
    cases.push_back({"code first", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    a.severity = Severity::note;
    cases.push_back({"severity by number", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    a.message_key = "a.disk_full";
    cases.push_back({"message key", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    b.parameters.push_back({"unit", "mm"});
    cases.push_back({"shorter parameter list when a prefix", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    // The longer list is the lesser one here: "w" against "x" in the first parameter settles the
    // order before length counts.
    a.parameters = {{"axis", "w"}, {"zeta", "z"}};
    cases.push_back({"parameter value", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    b.related_semantic_ids = {"a", "b"};
    cases.push_back({"related ids prefix", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    // Capital "F" is byte 0x46 and small "f" is 0x66, so an order that ignored case would call
    // these equal.
    a.subject = "File";
    cases.push_back({"subject bytewise", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    a.component_version = "orvel-test-v0";
    cases.push_back({"component version", a, b});
  }
  {
    Diagnostic a = base(), b = base();
    a.source_line = 4;
    cases.push_back({"source line", a, b});
  }
  return cases;
}

TEST(DiagnosticOrder, ComparesFieldsInDeclarationOrder) {
  for (const OrderCase& c : order_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.lesser < c.greater);
    EXPECT_TRUE(c.greater > c.lesser);
    EXPECT_FALSE(c.lesser == c.greater);
    // A finding must be equivalent to itself, or sorting with this order would be undefined.
    EXPECT_TRUE((c.lesser <=> c.lesser) == 0);
  }
}

TEST(DiagnosticCanonicalize, SortsParametersAndDeduplicatesRelatedIds) {
  Diagnostic d = make("disk_full");
  d.related_semantic_ids = {"b", "a", "b"};
  d.parameters = {{"unit", "mm"}, {"axis", "z"}, {"axis", "x"}, {"unit", "mm"}};
  canonicalize(d);
  EXPECT_EQ(d.related_semantic_ids, (std::vector<std::string>{"a", "b"}));
  // Parameters sort by name and then by value, so "x" precedes "z" under "axis". Unlike the
  // related ids, a repeated parameter stays.
  EXPECT_EQ(d.parameters, (std::vector<DiagnosticParameter>{
                              {"axis", "x"}, {"axis", "z"}, {"unit", "mm"}, {"unit", "mm"}}));
  EXPECT_EQ(d.code, Code("disk_full"));
  EXPECT_EQ(d.message_key, "test.disk_full");
}

TEST(DiagnosticCanonicalize, OrdersAListStablyAndKeepsDuplicates) {
  std::vector<Diagnostic> list{make("disk_full", Severity::error),
                               make("disk_full", Severity::note),
                               make("disk_full", Severity::error)};
  list[0].related_semantic_ids = {"b", "a"};
  list[2].related_semantic_ids = {"a", "b", "a"};
  // The ids {"b", "a"} and {"a", "b", "a"} both reduce to {"a", "b"}, which makes the two errors
  // equal, while the note moves from index 1 to the front.
  canonicalize(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].severity, Severity::note);
  EXPECT_EQ(list[1].severity, Severity::error);
  EXPECT_EQ(list[2].severity, Severity::error);
  EXPECT_EQ(list[1], list[2]);  // identical once canonical; both remain
  EXPECT_EQ(list[1].related_semantic_ids, (std::vector<std::string>{"a", "b"}));
}

TEST(DiagnosticFailure, HoldsOneCanonicalDiagnostic) {
  Diagnostic d = make("missing_blob");
  d.parameters = {{"unit", "mm"}, {"axis", "x"}};
  // The parameters go in unsorted, so the sorted ones read below show that failure canonicalizes
  // what it wraps.
  const Expected<int> result = failure<int>(d);
  ASSERT_FALSE(result.has_value());
  ASSERT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error()[0].parameters,
            (std::vector<DiagnosticParameter>{{"axis", "x"}, {"unit", "mm"}}));
  EXPECT_EQ(result.error()[0].code, Code("missing_blob"));

  const Expected<void> nothing = failure<void>(make("disk_full"));
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error()[0].code, Code("disk_full"));
}

}  // namespace
}  // namespace orvel::base

TEST(DiagnosticRaised, LabelsTheFindingWithItsComponent) {
  // The component and the code join with a dot to form the message key, while the version is
  // stored apart from it.
  const orvel::base::Diagnostic d =
      orvel::base::raised("project", "orvel-project-schema-v1.7", "design_not_found",
                          "designs/a.json", orvel::base::Severity::warning);
  EXPECT_EQ(d.code, "design_not_found");
  EXPECT_EQ(d.severity, orvel::base::Severity::warning);
  EXPECT_EQ(d.message_key, "project.design_not_found");
  EXPECT_EQ(d.subject, "designs/a.json");
  EXPECT_EQ(d.component_version, "orvel-project-schema-v1.7");
  // Parameters and source line are not arguments here, so they must come out empty and zero.
  EXPECT_TRUE(d.parameters.empty());
  EXPECT_EQ(d.source_line, 0u);
}
