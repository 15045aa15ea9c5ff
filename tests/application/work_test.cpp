// The Work's state: which design is current, the starter test, detaching,
// the machine pin's link state, the host ports and the diagnostic builder.
#include <gtest/gtest.h>

#include "application/detail/diagnostics.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// Facets come from expanding the design, so the result is the first facet in expansion order that
// names the tier. A tier without a facet throws, which fails the calling test instead of handing
// it an invented id.
domain::FacetSemanticId first_facet_of(const domain::Design& design, const base::TierId& tier) {
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (facet.semantic_id.tier_id == tier) return facet.semantic_id;
  }
  throw std::logic_error("tier lays no facet");
}

TEST(Work, WithoutDesignsHasNoCurrentDesignAndCountsNoFallback) {
  Application work = work_of({});
  // This call comes before the counter is read, so the zero below also shows that asking for a
  // design when there is none does not count as a fallback.
  EXPECT_EQ(work.current_design(), nullptr);
  EXPECT_EQ(work.first_design_fallbacks(), 0u);
  EXPECT_FALSE(work.machine_link_state().has_value());
  // No command has run yet, so 7 is the revision this fixture's Work starts with and not a number
  // of edits.
  EXPECT_EQ(work.revision(), 7u);
  EXPECT_EQ(work.history_token(), 0u);
  EXPECT_EQ(work.selection(), SelectionModel{});
  EXPECT_EQ(work.registry().descriptors().size(), 79u);
  EXPECT_NE(work.design_source(), nullptr);
  EXPECT_NE(work.id_generator(), nullptr);
  EXPECT_EQ(work.machine_store(), nullptr);
}

TEST(Work, RemembersItsFirstDesignWithoutCountingAFallback) {
  Application work = work_of({round_named("a"), round_named("b")});
  ASSERT_NE(work.current_design(), nullptr);
  EXPECT_EQ(work.current_design()->id, design_id_of("a"));
  // Falling back would also give design a, so the id checked above cannot tell the two paths
  // apart. The zero can: after the calls above, design a was found as the remembered design.
  EXPECT_EQ(work.first_design_fallbacks(), 0u);
}

// Each row selects one object; the selected design and the current design
// that follows from it.
TEST(Work, SelectedDesignFollowsThePrimaryObject) {
  const domain::Design a = round_named("a");
  const domain::Design b = round_named("b");
  domain::FacetSemanticId crossed = first_facet_of(b, tier_of("b-crown"));
  crossed.design_id = a.id;  // names design A, but its tier lives in B

  struct Row {
    const char* what;
    SelectionObject object;
    std::optional<base::DesignId> selected;
  };
  const std::vector<Row> rows{
      {"design b", SelectionObject(b.id), b.id},
      {"tier of b", SelectionObject(tier_of("b-girdle")), b.id},
      {"facet naming a, tier of b", SelectionObject(crossed), b.id},
      {"unknown design", SelectionObject(design_id_of("gone")), std::nullopt},
      {"unknown tier", SelectionObject(tier_of("gone")), std::nullopt},
      {"nothing", SelectionObject(), std::nullopt},
      {"placement", SelectionObject(base::PlacementId{1, 2}), std::nullopt},
      {"rough", SelectionObject(base::RoughId{3, 4}), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new Work for each row keeps design a as the remembered one. With a shared Work, a row that
    // selects b would leave b remembered, and the later rows that expect a through value_or would
    // fail.
    Application work = work_of({a, b});
    work.set_selection(row.object, SelectionSource::tree, false);
    const Impl& state = impl(work);
    const domain::Design* selected = state.selected_design_of();
    // A null pointer is turned into nullopt, so a row without a selected design is compared in the
    // same way as a row with one.
    EXPECT_EQ(selected != nullptr ? std::optional(selected->id) : std::nullopt, row.selected);
    // Without a selected design the remembered first design stays current.
    EXPECT_EQ(work.current_design()->id, row.selected.value_or(a.id));
    // The public call could also reach design a by falling back. Reading the stored id, together
    // with the zero count below, shows that the id itself is right.
    EXPECT_EQ(state.current_design, row.selected.value_or(a.id));
    EXPECT_EQ(work.first_design_fallbacks(), 0u);
  }
}

TEST(Work, FallsBackToTheFirstDesignOnceTheRememberedOneIsGone) {
  Application work = work_of({round_named("a"), round_named("b")});
  work.set_selection(SelectionObject(design_id_of("b")), SelectionSource::tree, false);
  // The last of the two designs is b, which is both selected and remembered at this point, so one
  // removal takes away the target of both.
  commit(work, [](project::Project& project) { project.designs.pop_back(); });
  // Pruning emptied the selection and settling forgot the removed design.
  EXPECT_TRUE(work.selection().entries.empty());
  EXPECT_FALSE(impl(work).current_design.has_value());
  EXPECT_EQ(work.current_design()->id, design_id_of("a"));
  // The counter rises with each call that has to fall back, so the two calls of current_design
  // here give 1 and then 2. The fallback is not remembered, and an extra call added between these
  // lines would shift the numbers.
  EXPECT_EQ(work.first_design_fallbacks(), 1u);
  EXPECT_EQ(work.current_design()->id, design_id_of("a"));
  EXPECT_EQ(work.first_design_fallbacks(), 2u);
}

TEST(Work, CurrentDesignInAnotherProjectIsTheOneWithTheSameIdentifier) {
  Application work = work_of({round_named("a"), round_named("b")});
  // The selection names a tier and not a design, so the lookup below depends on the tier having
  // been resolved to design b.
  work.set_selection(SelectionObject(tier_of("b-table")), SelectionSource::table, false);
  project::Project copy = work.project();
  std::lock_guard lock(impl(work).document_mutex);
  domain::Design* found = impl(work).current_design_in(copy);
  ASSERT_NE(found, nullptr);
  // Comparing addresses shows that the pointer leads into the copy, at index 1, and not into the
  // Work's own project. A change made through it would therefore reach the copy alone.
  EXPECT_EQ(found, &copy.designs[1]);
  copy.designs.pop_back();
  // The earlier pointer is dead after pop_back, so the lookup runs again. Design a is still there,
  // yet the answer is null: unlike work.current_design(), this lookup does not fall back to the
  // first design.
  EXPECT_EQ(impl(work).current_design_in(copy), nullptr);
}

TEST(Work, EnteringADesignSelectsItAndEndsTheReplayOfAnother) {
  Application work = work_of({round_named("a"), round_named("b")});
  Impl& state = impl(work);
  std::lock_guard lock(state.document_mutex);
  // The replay is set up by hand as belonging to design a, two entries in. The print setting is
  // switched on as well, to show that ending a replay leaves it alone.
  state.replay_cursor = 2;
  state.replay_design = design_id_of("a");
  state.replayed_entries = {"one", "two"};
  state.reverse_print = true;
  // With nullopt the selection is built by enter_design itself: one entry, the design, marked with
  // the source design_entry.
  state.enter_design(design_id_of("b"), std::nullopt);
  EXPECT_EQ(state.replay_cursor, 0u);
  EXPECT_TRUE(state.replayed_entries.empty());
  // A default id stands for no design being replayed, so the cursor, the entries and the owner are
  // reset together.
  EXPECT_EQ(state.replay_design, base::DesignId{});
  EXPECT_TRUE(state.reverse_print);
  EXPECT_EQ(state.selection.primary, SelectionObject(design_id_of("b")));
  EXPECT_EQ(state.selection.entries.size(), 1u);
  EXPECT_EQ(state.selection.source, SelectionSource::design_entry);
  EXPECT_EQ(state.current_design, design_id_of("b"));

  // Entering with a given selection takes it as it is; the replay of the
  // entered design itself stays.
  state.replay_cursor = 1;
  state.replay_design = design_id_of("a");
  SelectionModel given;
  given.set(SelectionObject(tier_of("a-crown")), SelectionSource::viewport, false);
  state.enter_design(design_id_of("a"), given);
  EXPECT_EQ(state.replay_cursor, 1u);
  // The whole model is compared, so the source must still be viewport and the primary object still
  // the tier. Neither is replaced by the design or by design_entry.
  EXPECT_EQ(state.selection, given);
}

TEST(Work, DetachingDropsTheReplayOfTheLeavingDesignsOnly) {
  Application work = work_of({round_named("a"), round_named("b")});
  Impl& state = impl(work);
  std::lock_guard lock(state.document_mutex);
  state.replay_cursor = 3;
  state.replay_design = design_id_of("b");
  // The replay belongs to b, so detaching a must leave the cursor at 3.
  state.detach_design(design_id_of("a"));
  EXPECT_EQ(state.replay_cursor, 3u);
  project::Project after = state.project;
  after.designs.erase(after.designs.begin() + 1);
  // Only the first of the two projects still holds b, so b counts as leaving and its replay ends.
  // Design a is in both and is not affected.
  state.detach_designs_leaving(state.project, after);
  EXPECT_EQ(state.replay_cursor, 0u);
  EXPECT_EQ(state.replay_design, base::DesignId{});
}

// The starter is recognised by its project id, its single design and that design's stable key.
// This helper sets all three, and blocks of the test below then spoil one at a time.
project::Project starter_project() {
  domain::Design design = round_named("starter");
  design.stable_key = "desktop-starter";
  project::Project project = project_of({design});
  project.id = base::ProjectId::from_stable_name("project", "desktop-starter");
  return project;
}

TEST(Work, UntouchedStarterNeedsEveryCondition) {
  {
    Application work(starter_project(), {}, nullptr, {}, nullptr, nullptr);
    EXPECT_TRUE(impl(work).untouched_starter(work.project()));
    // The project stays the same and only this flag changes, so the second answer depends on the
    // flag alone.
    impl(work).opened_or_saved = true;
    EXPECT_FALSE(impl(work).untouched_starter(work.project()));
  }
  {
    project::Project project = starter_project();
    project.designs.push_back(round_named("other"));
    Application work(project, {}, nullptr, {}, nullptr, nullptr);
    EXPECT_FALSE(impl(work).untouched_starter(work.project()));
  }
  {
    project::Project project = starter_project();
    project.id = base::ProjectId::from_stable_name("project", "somewhere-else");
    Application work(project, {}, nullptr, {}, nullptr, nullptr);
    EXPECT_FALSE(impl(work).untouched_starter(work.project()));
  }
  {
    project::Project project = starter_project();
    // The trailing space is the whole difference, so the key must match exactly, without trimming.
    project.designs.front().stable_key = "desktop-starter ";
    Application work(project, {}, nullptr, {}, nullptr, nullptr);
    EXPECT_FALSE(impl(work).untouched_starter(work.project()));
  }
  {
    Application work(starter_project(), {}, nullptr, {}, nullptr, nullptr);
    commit(work, set_angle(tier_of("starter-crown"), 0.6));
    EXPECT_FALSE(impl(work).untouched_starter(work.project()));
    // Undoing empties the undo history again, but the Work still counts as touched while the edit
    // could be redone.
    ASSERT_TRUE(work.undo());
    EXPECT_FALSE(impl(work).untouched_starter(work.project())) << "a redo entry remains";
  }
}

TEST(Work, MachineLinkStateOfAPinWithoutAStore) {
  project::Project project = project_of({});
  project.machine_profiles.active = machine::FrozenPin{};
  {
    Application work(project, {}, nullptr, {}, nullptr, nullptr);
    EXPECT_EQ(work.machine_link_state(), machine::LinkState::detached);
  }
  // The Work above was built from the earlier value of this project. The next block builds its
  // own, now with a machine id but still no store to look it up in, which turns detached into
  // absent.
  project.machine_profiles.active->machine_id = base::MachineId{5, 6};
  {
    Application work(project, {}, nullptr, {}, nullptr, nullptr);
    EXPECT_EQ(work.machine_link_state(), machine::LinkState::absent);
  }
}

TEST(Work, MachineLinkStateOfAPinTheStoreCannotResolveIsUnreadable) {
  test_support::TemporaryFolder folder("application-store");
  project::Project project = project_of({});
  project.machine_profiles.active = machine::FrozenPin{};
  project.machine_profiles.active->machine_id = base::MachineId{5, 6};
  const auto store = std::make_shared<machine::MachineStore>(folder.path());
  // The new store has no machine saved into it. The same pin without a store reads as absent, so
  // this checks first that it is the store's refusal that leads to unreadable.
  ASSERT_FALSE(store->resolve(*project.machine_profiles.active).has_value())
      << "the fixture must be a pin the store refuses";
  Application work(project, {}, nullptr, {}, store, nullptr);
  EXPECT_EQ(work.machine_link_state(), machine::LinkState::unreadable);
}

// Opens nothing and reports success, and names no reason for being unavailable. That is enough for
// the port to count as set without starting a program on the host.
class NoOpener final : public report::OpenExternalPort {
 public:
  base::Expected<void> open(const std::filesystem::path&) const override { return {}; }
  std::optional<base::Diagnostic> unavailable(const report::OpenTarget&) const override {
    return std::nullopt;
  }
};

TEST(Work, UnsetPortsListsWhatTheHostStillHasToSet) {
  Application work = work_of({round_named("a")});
  // Comparing vectors fixes the order of the names as well as their presence.
  EXPECT_EQ(work.unset_ports(), (std::vector<std::string>{"open_external", "point_words"}));
  work.set_open_external(std::make_shared<NoOpener>());
  EXPECT_EQ(work.unset_ports(), (std::vector<std::string>{"point_words"}));
  work.set_point_words([](const domain::Design&, const domain::ConstructionPoint&,
                          const base::TierId&) { return std::string("the meet"); });
  EXPECT_TRUE(work.unset_ports().empty());
  // An empty function takes the port away again, so the list follows what is set now and not what
  // was once set.
  work.set_point_words({});
  EXPECT_EQ(work.unset_ports(), (std::vector<std::string>{"point_words"}));

  // This is asked of the class and not of a Work, so the declarations do not depend on which ports
  // a host has set.
  const auto& ports = Application::declared_ports();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, "open_external");
  EXPECT_EQ(ports[0].commands, (std::vector<std::string_view>{"report.print"}));
  EXPECT_EQ(ports[0].failure, base::Code("os_handoff_unavailable"));
  EXPECT_EQ(ports[1].name, "point_words");
  EXPECT_EQ(ports[1].commands.size(), 3u);
  EXPECT_FALSE(ports[1].failure.has_value());
}

TEST(Work, MoveAssignmentHandsTheWorkOver) {
  Application first = work_of({round_named("a")});
  Application second = work_of({round_named("b"), round_named("c")});
  // The target held one design, a. Two designs with b as the current one show that both the
  // project and the remembered design came across. The source is not used again after the move.
  first = std::move(second);
  EXPECT_EQ(first.project().designs.size(), 2u);
  EXPECT_EQ(first.current_design()->id, design_id_of("b"));
}

TEST(Work, ErrorIsAnApplicationRefusal) {
  const base::Diagnostic plain = detail::error("nothing_to_undo", "");
  EXPECT_EQ(plain.code, base::Code("nothing_to_undo"));
  EXPECT_EQ(plain.severity, base::Severity::error);
  // The key is the code behind the prefix "application.", so renaming a code also renames its
  // message key.
  EXPECT_EQ(plain.message_key, "application.nothing_to_undo");
  EXPECT_TRUE(plain.parameters.empty());
  EXPECT_TRUE(plain.related_semantic_ids.empty());
  EXPECT_EQ(plain.subject, "");
  EXPECT_EQ(plain.component_version, "orvel-application-v1");
  EXPECT_EQ(plain.source_line, 0u);
  EXPECT_EQ(detail::error("tier_not_found", "abc").subject, "abc");
}

}  // namespace
}  // namespace orvel::application
