// The semantic tree's gate and text form.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Pins down the two operations on a semantic tree: freeze, which returns either the frozen
// snapshot or a list of faults, and normalize, which writes a snapshot as text. The tests build
// snapshots by hand; children are copied into their parent, so a node has to be complete before it
// is added. Text tests compare whole lines or anchored pieces of them, which makes field order,
// sorting and escaping part of what is fixed. Smaller tests hold the enum words, the shell's own
// finding and the digits of coordinates.
Node node(std::string id, Role role = Role::panel) {
  Node n;
  n.id = std::move(id);
  n.role = role;
  return n;
}

std::string read_file(const std::string& path) {
  // Binary mode keeps line ends as they are in the file, which a byte-for-byte comparison needs. A
  // file that cannot be opened is reported by its path and then reads as empty text, so the
  // comparison in the caller fails as well.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The single line `normalize` writes for a root node alone.
std::string root_line(const Node& root) {
  TreeSnapshot snapshot;
  snapshot.root = root;
  const std::string text = normalize(snapshot);
  const std::string head = "semantic-version=orvel-shell-semantics-v1\ngeneration=0\nfocus=\n";
  // If the header differs, the remainder returned below is cut at the wrong place, so this failure
  // should be read before the caller's.
  EXPECT_EQ(text.substr(0, head.size()), head);
  return text.substr(head.size());
}

TEST(SemanticTreeText, WorkedExampleMatchesTheGoldenByteForByte) {
  TreeSnapshot snapshot;
  snapshot.generation = 3;
  snapshot.focus = "window.project";
  snapshot.root = node("application", Role::application);
  snapshot.root.name = "Korvand";
  snapshot.root.description = "One-window gemstone planning workstation";
  snapshot.root.states = {State::enabled};
  Node window = node("window.project", Role::window);
  window.name = "Plan|A";
  window.bounds = {0.0, 0.0, 1280.0, 800.0};
  // focusable stands twice and ahead of enabled, which gives the sorting of the text form
  // something to do.
  window.states = {State::focusable, State::enabled, State::focusable};
  window.actions = {ActionKind::focus};
  window.relations = {{RelationKind::labelled_by, "application"}};
  window.warning = true;
  // Neither of these is part of the text form.
  window.bindings = {{ActionKind::invoke, "project.open", "", false}};
  window.access_key = 'p';
  window.text_fit = TextFit::whole;
  window.hint = "unused";
  snapshot.root.children.push_back(window);

  auto frozen = freeze(snapshot);
  // Stops the test here on failure, because the lines below dereference the result: the first star
  // opens the expected value, the second the pointer to the snapshot in it.
  ASSERT_TRUE(frozen.has_value());
  EXPECT_EQ(normalize(**frozen),
            read_file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/worked_example.txt"));
  // The lists are sorted in copies; the node keeps its own order.
  EXPECT_EQ((*frozen)->root.children[0].states.size(), 3u);
  EXPECT_EQ((*frozen)->root.children[0].states[0], State::focusable);
}

TEST(SemanticTreeGate, ReportsEveryFaultAtOnceInCollectionOrder) {
  TreeSnapshot snapshot;
  snapshot.focus = "nowhere";
  snapshot.root = node("application", Role::application);
  Node first = node("");
  first.relations = {{RelationKind::controls, "missing.a"}};
  Node twice = node("panel.tree");
  Node again = node("panel.tree");
  // The first target exists and raises nothing; only the second is a fault. A relation is judged
  // by its target, even on a node whose own id is a duplicate.
  again.relations = {{RelationKind::labelled_by, "application"},
                     {RelationKind::member_of, "missing.b"}};
  Node deep = node("panel.deep");
  deep.children.push_back(node(""));
  // Points at its own parent, which exists, so this nested node adds just one fault, its empty id.
  deep.children[0].relations = {{RelationKind::described_by, "panel.deep"}};
  snapshot.root.children = {first, twice, again, deep};

  auto frozen = freeze(snapshot);
  ASSERT_FALSE(frozen.has_value());
  struct Expected {
    const char* code;
    const char* subject;
  };
  // The order is ids first, then relation targets, then the focus. That is why the nested empty id
  // comes third, ahead of missing.a, although missing.a belongs to the very first child. Within
  // the ids and within the relations the tree's own order holds.
  const std::vector<Expected> expected{
      {"empty_semantic_id", ""},
      {"duplicate_semantic_id", "panel.tree"},
      {"empty_semantic_id", ""},
      {"semantic_relation_target_missing", "missing.a"},
      {"semantic_relation_target_missing", "missing.b"},
      {"semantic_focus_target_missing", "nowhere"},
  };
  // The loop below indexes both lists with one counter, so a shorter error list would be read past
  // its end.
  ASSERT_EQ(frozen.error().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const base::Diagnostic& d = frozen.error()[i];
    EXPECT_EQ(d.code.text(), expected[i].code) << i;
    EXPECT_EQ(d.subject, expected[i].subject) << i;
    EXPECT_EQ(d.severity, base::Severity::error);
    // The message key is derived from the code, as in shell.duplicate_semantic_id.
    EXPECT_EQ(d.message_key, std::string("shell.") + expected[i].code);
    EXPECT_EQ(d.component_version, "orvel-shell-semantics-v1");
    EXPECT_EQ(d.source_line, 0u);
    EXPECT_TRUE(d.parameters.empty());
  }
}

// The gate asks nothing of acts and bindings: a host of its own may carry
// an act out by other means than a binding.
TEST(SemanticTreeGate, AnActWithoutABindingStillFreezes) {
  TreeSnapshot snapshot;
  snapshot.root = node("application", Role::application);
  Node button = node("panel.button", Role::button);
  button.states = {State::enabled};
  // Of these three, only invoke gets a binding below; focus and set_value go without and must not
  // hold up the freeze.
  button.actions = {ActionKind::focus, ActionKind::invoke, ActionKind::set_value};
  button.bindings = {Binding{ActionKind::invoke, "project.open", "", false}};
  snapshot.root.children.push_back(button);
  auto frozen = freeze(snapshot);
  ASSERT_TRUE(frozen.has_value());
  EXPECT_EQ((*frozen)->root.children.front().actions, button.actions);
}

TEST(SemanticTreeGate, RelationsToAnyNodeAndAnEmptyFocusPass) {
  TreeSnapshot snapshot;
  snapshot.root = node("application", Role::application);
  Node child = node("panel");
  child.relations = {{RelationKind::member_of, "application"},
                     {RelationKind::controls, "panel"}};  // an ancestor and itself
  snapshot.root.children.push_back(child);
  // The focus is still empty here, which means that nothing has the focus; it is not looked up as
  // an id.
  EXPECT_TRUE(freeze(snapshot).has_value());
  snapshot.focus = "panel";
  auto frozen = freeze(snapshot);
  ASSERT_TRUE(frozen.has_value());
  EXPECT_EQ((*frozen)->focus, "panel");
}

TEST(SemanticTreeText, BoundsAndEscapingKeepEveryNodeOnOneLine) {
  struct Case {
    Bounds bounds;
    std::string name;
    std::string expected_bounds;
    std::string expected_name;
  };
  // A node counts as undrawn only when its four numbers are all zero, and negative zero is zero
  // too. One other number is enough to have them all written, as in 0,0,0,1. In a drawn node
  // negative zero is written as 0, and 0.1 shows its 17 digits, 0.10000000000000001.
  const std::vector<Case> cases{
      {{0, 0, 0, 0}, "plain", "undrawn", "plain"},
      {{-0.0, -0.0, 0, -0.0}, "", "undrawn", ""},
      {{0, 0, 0, 1}, "", "0,0,0,1", ""},
      {{0.5, 0, 10, 20}, "", "0.5,0,10,20", ""},
      {{-0.0, 3, 0, 0}, "", "0,3,0,0", ""},
      {{0.1, 1280, 800, 1e-3}, "", "0.10000000000000001,1280,800,0.001", ""},
      {{0, 0, 0, 0}, "a\tb", "undrawn", "a\\tb"},
      {{0, 0, 0, 0}, "a\nb", "undrawn", "a\\nb"},
      {{0, 0, 0, 0}, "a\rb", "undrawn", "a\\rb"},
      {{0, 0, 0, 0}, "a\\b", "undrawn", "a\\\\b"},
      {{0, 0, 0, 0}, "a|b", "undrawn", "a\\|b"},
      {{0, 0, 0, 0}, "a,b:c=d\u00e9", "undrawn", "a,b:c=d\u00e9"},
      {{0, 0, 0, 0}, "\n\r\t|\\", "undrawn", "\\n\\r\\t\\|\\\\"},
  };
  for (const Case& c : cases) {
    // The id carries a bar and a line feed of its own, so escaping is checked on it in each case,
    // whatever the name holds.
    Node n = node("n|\n", Role::button);
    n.bounds = c.bounds;
    n.name = c.name;
    n.value = c.name;
    n.description = c.name;
    n.draft = c.name;
    const std::string line = root_line(n);
    // Empty name, value and description keep their labels, but an empty draft disappears together
    // with its label.
    const std::string expected = "n\\|\\n|button|name=" + c.expected_name +
                                 "|value=" + c.expected_name +
                                 "|description=" + c.expected_name +
                                 "|bounds=" + c.expected_bounds +
                                 "|states=|actions=|relations=" +
                                 (c.name.empty() ? "" : "|draft=" + c.expected_name) + "\n";
    EXPECT_EQ(line, expected) << c.expected_bounds;
    // The one line feed is the closing one; another would split the node over two lines.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
  }
}

TEST(SemanticTreeText, ANonFiniteCoordinateOfADrawnNodeThrows) {
  Node n = node("n");
  // NaN is not equal to zero, so the three zeros beside it do not make the node undrawn. Its
  // coordinates have to be written, and a value that is not finite is refused with an exception
  // instead.
  n.bounds = {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0};
  TreeSnapshot snapshot;
  snapshot.root = n;
  EXPECT_THROW((void)normalize(snapshot), std::invalid_argument);
  snapshot.root.bounds = {0, 0, std::numeric_limits<double>::infinity(), 0};
  EXPECT_THROW((void)normalize(snapshot), std::invalid_argument);
}

TEST(SemanticTreeText, ListsAreSortedAndCodesWritten) {
  // States and actions lose their repeats, while relations keep them: member_of:a is written
  // twice. Relations go by kind and then by target. The order of kinds is not alphabetical, since
  // labelled_by comes before controls, and focus likewise comes before dismiss.
  Node n = node("n", Role::row);
  n.states = {State::focused, State::enabled, State::focused, State::replay_step};
  n.actions = {ActionKind::dismiss, ActionKind::focus, ActionKind::dismiss};
  n.relations = {{RelationKind::member_of, "b"},
                 {RelationKind::labelled_by, "zz"},
                 {RelationKind::member_of, "a"},
                 {RelationKind::member_of, "ab"},
                 {RelationKind::member_of, "a"},
                 {RelationKind::controls, "x|y"}};
  n.reason_drawn = true;
  // Unlike the lists above, the codes are written in the order given, each in a field of its own.
  n.codes = {"invalid_tier_angle", "duplicate_semantic_id"};
  EXPECT_EQ(root_line(n),
            "n|row|name=|value=|description=|bounds=undrawn|states=enabled,focused,replay_step"
            "|actions=focus,dismiss|relations=labelled_by:zz,controls:x\\|y,member_of:a,"
            "member_of:a,member_of:ab,member_of:b|reason_drawn"
            "|code=invalid_tier_angle|code=duplicate_semantic_id\n");
  // With the list empty, the single code is what gets written. The searched piece also fixes that
  // warning stands before reason_drawn.
  n.codes.clear();
  n.code = base::Code("empty_semantic_id");
  n.warning = true;
  const std::string line = root_line(n);
  EXPECT_NE(line.find("|warning|reason_drawn|code=empty_semantic_id\n"), std::string::npos);
}

TEST(SemanticTreeWords, EveryNameAndUnknownValues) {
  EXPECT_EQ(name(Role::application), "application");
  EXPECT_EQ(name(Role::progress_bar), "progress_bar");
  EXPECT_EQ(name(Role::technical), "technical");
  // The numbers cast here and below (23, 16, 6 and 8) must lie outside the named values. A new
  // enumerator that takes one of them makes its line fail, and the number then has to move up.
  EXPECT_EQ(name(static_cast<Role>(23)), "unknown");
  EXPECT_EQ(name(State::read_only), "read_only");
  EXPECT_EQ(name(State::replay_step), "replay_step");
  EXPECT_EQ(name(static_cast<State>(16)), "unknown");
  EXPECT_EQ(name(RelationKind::active_descendant), "active_descendant");
  EXPECT_EQ(name(static_cast<RelationKind>(6)), "unknown");
  EXPECT_EQ(name(ActionKind::set_value), "set_value");
  EXPECT_EQ(name(ActionKind::dismiss), "dismiss");
  EXPECT_EQ(name(static_cast<ActionKind>(8)), "unknown");
}

TEST(ShellError, FillsTheShellsFinding) {
  const base::Diagnostic d = detail::shell_error("invalid_numeric_input", "inspector.tier.angle");
  EXPECT_EQ(d.code, "invalid_numeric_input");
  EXPECT_EQ(d.severity, base::Severity::error);
  EXPECT_EQ(d.message_key, "shell.invalid_numeric_input");
  EXPECT_EQ(d.subject, "inspector.tier.angle");
  EXPECT_EQ(d.component_version, "orvel-shell-semantics-v1");
  EXPECT_TRUE(d.parameters.empty());
  EXPECT_TRUE(d.related_semantic_ids.empty());
}

}  // namespace
}  // namespace orvel::shell

namespace orvel::shell {
namespace {

// Whole pixels and binary fractions of one are written without the general
// formatter; every coordinate must still read exactly as 17 significant
// digits print it.
TEST(SemanticTreeText, CoordinatesAreWrittenAsSeventeenSignificantDigits) {
  // Sets numbers that are exact in binary, such as 20.5, beside ones that are not, such as 0.1,
  // and adds extremes of size. 1e16 has 17 digits and 1e17 has 18, so the pair lies on both sides
  // of the point up to which 17 digits can spell out a whole number.
  std::vector<double> values{1.0 / 1024, -1.0 / 1024, 0.75,    20.5,        -3.25,
                             999999.5,   1e6,         1e6 + 0.5, 123456789.0, 1e15,
                             1e16,       1e17,        0.1,     2.0 / 3.0,    1e-5,
                             -1e300,     5e-324,      4096.125, 0.0009765625, 12.3456789};
  // A fixed start value gives the same numbers on each run, so a failure can be repeated. The
  // unsigned product below wraps around by definition.
  std::uint64_t state = 62;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto bits = static_cast<std::int64_t>(state >> 20);
    // The shift leaves 44 bits, so bits is not negative and the remainder runs from 0 to 3999999.
    // Less 2000000 and divided by 1024, that gives -1953.125 up to just under 1953.125, in steps
    // that binary holds exactly.
    values.push_back(static_cast<double>(bits % 4000000 - 2000000) / 1024.0);
    // Sevenths have no finite binary form unless the remainder is a multiple of 7, so these mostly
    // need the full 17 digits.
    values.push_back(static_cast<double>(bits % 100000) / 7.0);
  }
  for (const double v : values) {
    Node n;
    n.id = "n";
    // The three ones keep the node drawn even when v is zero; otherwise the text would say
    // undrawn.
    n.bounds = {v, 1.0, 1.0, 1.0};
    TreeSnapshot snapshot;
    snapshot.root = n;
    const std::string text = normalize(snapshot);
    // The label in front and the ones behind enclose the number, so extra or absent digits cannot
    // slip through the search.
    const std::string expected = "|bounds=" + base::stable_double(v) + ",1,1,1|";
    EXPECT_NE(text.find(expected), std::string::npos) << base::stable_double(v) << "\n" << text;
  }
}

}  // namespace
}  // namespace orvel::shell

namespace orvel::shell {
namespace {

// A zero byte inside a text is copied like any other and never ends the
// escaping early.
TEST(SemanticTreeText, AZeroByteInsideATextIsCopiedAndEscapingGoesOn) {
  // The length has to be given, because a string made from the literal alone would end at its
  // first zero byte.
  const std::string name("a\0|b\0\n", 6);
  Node n;
  n.id = std::string("id\0|", 4);
  n.name = name;
  TreeSnapshot snapshot;
  snapshot.root = n;
  const std::string text = normalize(snapshot);
  // The leading line feed ties the match to the start of the node's line. The role reads
  // application because none was set. The id and the name grow only by the backslashes before a
  // bar or line feed: the name goes from 6 bytes to 8.
  EXPECT_NE(text.find(std::string("\nid\0\\||application|name=a\0\\|b\0\\n|", 33)),
            std::string::npos);
  EXPECT_EQ(detail::escape(std::string_view(name)), std::string("a\0\\|b\0\\n", 8));
  std::string out;
  detail::escape_into(out, name);
  EXPECT_EQ(out, std::string("a\0\\|b\0\\n", 8));
}

}  // namespace
}  // namespace orvel::shell
