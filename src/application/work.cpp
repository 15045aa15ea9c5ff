// Making and ending a Work, its accessors and host ports, and the rules that
// decide which design is current.
#include <algorithm>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {

// ---- Making and ending ------------------------------------------------------

Application::Impl::Impl(project::Project project_in, instrumentation::Context instrumentation_in,
                        std::shared_ptr<const DesignSourcePort> design_source_in,
                        std::vector<base::Diagnostic> open_diagnostics_in,
                        std::shared_ptr<machine::MachineStore> machine_store_in,
                        std::shared_ptr<base::IdGenerator> id_generator_in)
    : project(std::move(project_in)),
      revision_counter(project.revision),
      instrumentation(std::move(instrumentation_in)),
      design_source(design_source_in ? std::move(design_source_in)
                                     : detail::make_filesystem_design_source()),
      open_diagnostics(std::move(open_diagnostics_in)),
      machine_store(std::move(machine_store_in)),
      id_generator(id_generator_in ? std::move(id_generator_in)
                                   : std::make_shared<base::IdGenerator>()) {
  // The first design starts out current. With no designs the id stays unset, and current_design_of
  // returns null for as long as the project is empty.
  if (!project.designs.empty()) current_design = project.designs.front().id;
  hold_link = std::make_shared<Application::JobHold::Link>();
  // The link stores the raw address of this Impl. Moving an Application only hands over the
  // unique_ptr and leaves the Impl where it is on the heap, so the address stays valid across such
  // moves.
  hold_link->work = this;
}

// A running rebuild is cancelled and joined before anything it could reach
// is destroyed.
Application::Impl::~Impl() { end_jobs(); }

Application::Application(project::Project project, instrumentation::Context instrumentation,
                         std::shared_ptr<const DesignSourcePort> design_source,
                         std::vector<base::Diagnostic> open_diagnostics,
                         std::shared_ptr<machine::MachineStore> machine_store,
                         std::shared_ptr<base::IdGenerator> id_generator)
    : impl_(std::make_unique<Impl>(std::move(project), std::move(instrumentation),
                                   std::move(design_source), std::move(open_diagnostics),
                                   std::move(machine_store), std::move(id_generator))) {}

Application::Application(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

// The pointer is emptied before the Work it held is ended.
Application::~Application() { impl_.reset(); }

// The source is left with a null impl_. The accessors below dereference impl_ without a check, so
// a moved-from Application may only be destroyed or assigned to.
Application::Application(Application&& other) noexcept = default;

Application& Application::operator=(Application&& other) noexcept {
  // Without this test a self-move would end its own Work: the exchange would move impl_ into
  // previous, assign the now empty pointer back, and the reset would destroy the Impl.
  if (this != &other) {
    // The new Work is in place before the old one is ended, so while the old Impl joins its jobs,
    // impl_ already points to its successor. The other object is left empty.
    std::unique_ptr<Impl> previous = std::exchange(impl_, std::move(other.impl_));
    previous.reset();
  }
  return *this;
}

// ---- Reads ------------------------------------------------------------------

const project::Project& Application::project() const { return impl_->project; }
std::uint64_t Application::revision() const { return impl_->project.revision; }
std::uint64_t Application::history_token() const { return impl_->history_token; }
const SelectionModel& Application::selection() const { return impl_->selection; }
const std::vector<base::Diagnostic>& Application::diagnostics() const {
  return impl_->open_diagnostics;
}
const CommandRegistry& Application::registry() const { return impl_->registry; }
const WorkProjectionStates& Application::work_projection_states() const {
  return impl_->projection_states;
}
const std::optional<geometry::Solid>& Application::accepted_geometry() const {
  return impl_->accepted_solid;
}
std::shared_ptr<const DesignSourcePort> Application::design_source() const {
  return impl_->design_source;
}
std::shared_ptr<machine::MachineStore> Application::machine_store() const {
  return impl_->machine_store;
}
std::shared_ptr<base::IdGenerator> Application::id_generator() const {
  return impl_->id_generator;
}
// Counts how often current_design_of had to settle for the first design. The read takes no
// document lock, and relaxed order is enough because the number guards no other data.
std::uint64_t Application::first_design_fallbacks() const {
  return impl_->first_design_fallbacks.load(std::memory_order_relaxed);
}

// The Impl helpers take no lock themselves, so the lock is taken here. It is released on return,
// while the pointer still refers into project.designs: it must not be kept across a change to the
// list of designs.
const domain::Design* Application::current_design() const {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->current_design_of();
}

// The pin is copied under the document lock and resolved after its release, so a slow store does
// not hold up other users of the document. No active pin gives an empty result, which differs from
// every link state.
std::optional<machine::LinkState> Application::machine_link_state() const {
  std::optional<machine::FrozenPin> pin;
  {
    std::lock_guard lock(impl_->document_mutex);
    pin = impl_->project.machine_profiles.active;
  }
  if (!pin) return std::nullopt;
  // A pin without a machine id has nothing to look up, so it counts as detached whether or not
  // there is a store. Only a pin that names a machine can be absent for want of one.
  if (!pin->machine_id) return machine::LinkState::detached;
  if (impl_->machine_store == nullptr) return machine::LinkState::absent;
  base::Expected<machine::LinkState> state = impl_->machine_store->resolve(*pin);
  // The error itself is dropped here; callers learn only that the lookup failed.
  if (!state) return machine::LinkState::unreadable;
  return *state;
}

// ---- Selection ----------------------------------------------------------------

void Application::set_selection(SelectionObject object, SelectionSource source, bool extend) {
  std::lock_guard lock(impl_->document_mutex);
  impl_->selection.set(std::move(object), source, extend);
  // Must follow the change of selection, because settle_current reads the new primary object to
  // decide which design to remember.
  impl_->settle_current();
}

void Application::clear_selection(SelectionSource source) {
  std::lock_guard lock(impl_->document_mutex);
  impl_->selection.clear(source);
  impl_->settle_current();
}

void Application::restore_selection(const SelectionModel& kept) {
  std::lock_guard lock(impl_->document_mutex);
  // The kept selection may predate changes to the project, so it is passed through surviving with
  // the present designs before it replaces the current one.
  impl_->selection = surviving(impl_->project.designs, kept);
  impl_->settle_current();
}

// ---- Host ports -----------------------------------------------------------------

const std::vector<Application::DeclaredPort>& Application::declared_ports() {
  static const std::vector<DeclaredPort> ports{
      {"open_external", {"report.print"}, base::Code("os_handoff_unavailable")},
      {"point_words", {"report.exportSvg", "report.exportPdf", "report.print"}, std::nullopt},
  };
  return ports;
}

std::vector<std::string> Application::unset_ports() const {
  std::lock_guard lock(impl_->document_mutex);
  std::vector<std::string> unset;
  for (const DeclaredPort& port : declared_ports()) {
    // Only open_external is matched by name; any other entry is judged by point_words. A port
    // added to declared_ports therefore needs its own case here.
    const bool set = port.name == "open_external" ? impl_->open_external != nullptr
                                                  : static_cast<bool>(impl_->point_words);
    if (!set) unset.emplace_back(port.name);
  }
  return unset;
}

void Application::set_point_words(PointWords point_words) {
  // The document lock is taken before the cache lock, and both are held to the end. Code that
  // needs both must keep this order, or two threads could deadlock.
  std::lock_guard lock(impl_->document_mutex);
  impl_->point_words = std::move(point_words);
  // Plans carry the wording; the stone facts do not depend on it.
  std::lock_guard cache_lock(impl_->cache_mutex);
  impl_->plan_cache.clear();
}

void Application::set_autosave_path(std::filesystem::path path) {
  std::lock_guard lock(impl_->document_mutex);
  impl_->autosave_path = std::move(path);
}

void Application::set_open_external(std::shared_ptr<report::OpenExternalPort> port) {
  std::lock_guard lock(impl_->document_mutex);
  impl_->open_external = std::move(port);
}

void Application::set_print_directory(std::filesystem::path directory) {
  std::lock_guard lock(impl_->document_mutex);
  impl_->print_directory = std::move(directory);
}

// ---- Current design -------------------------------------------------------------

const domain::Design* Application::Impl::design_of(const base::DesignId& id) const {
  for (const domain::Design& design : project.designs) {
    if (design.id == id) return &design;
  }
  return nullptr;
}

namespace {

// Designs are searched in project order, so if a tier id occurs in two designs the earlier one
// wins.
const domain::Design* first_design_holding(const std::vector<domain::Design>& designs,
                                           const base::TierId& tier) {
  for (const domain::Design& design : designs) {
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == tier) return &design;
    }
  }
  return nullptr;
}

}  // namespace

// Null means that the selection decides nothing: the primary object is of another kind, or it
// names a design or tier that is no longer in the project. Callers then fall back on the
// remembered design.
const domain::Design* Application::Impl::selected_design_of() const {
  if (project.designs.empty()) return nullptr;
  const SelectionObject& primary = selection.primary;
  if (const auto* design = std::get_if<base::DesignId>(&primary)) return design_of(*design);
  if (const auto* tier = std::get_if<base::TierId>(&primary)) {
    return first_design_holding(project.designs, *tier);
  }
  // A facet belongs to the design of its tier; the design named inside the
  // facet's identity is not consulted.
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&primary)) {
    return first_design_holding(project.designs, facet->tier_id);
  }
  return nullptr;
}

// Tries the selection, then the remembered design, then the first one. With designs A and B and B
// remembered, a selected tier of A gives A; with nothing selected the answer is B; once B is
// removed it is A, and the fallback is counted.
const domain::Design* Application::Impl::current_design_of() const {
  if (project.designs.empty()) return nullptr;
  if (const domain::Design* selected = selected_design_of()) return selected;
  if (current_design) {
    if (const domain::Design* remembered = design_of(*current_design)) return remembered;
  }
  // The fallback is not stored in current_design, so each further call that gets this far counts
  // again until a selection or enter_design settles the matter.
  first_design_fallbacks.fetch_add(1, std::memory_order_relaxed);
  return &project.designs.front();
}

// A selection that leads to a design makes it the remembered one. Otherwise the remembered id is
// kept while its design exists, which is why clearing the selection does not change the current
// design; an id whose design is gone is dropped.
void Application::Impl::settle_current() {
  if (const domain::Design* selected = selected_design_of()) {
    current_design = selected->id;
  } else if (current_design && design_of(*current_design) == nullptr) {
    current_design.reset();
  }
}

void Application::Impl::enter_design(const base::DesignId& id,
                                     std::optional<SelectionModel> given) {
  // The last export of another design joins this step with the export commands.
  if (replay_cursor != 0 && replay_design != id) clear_replay();
  // A given selection is taken as it stands. It should belong to the design being entered, because
  // current_design_of consults the selection before the id stored below.
  if (given) {
    selection = std::move(*given);
  } else {
    selection.set(SelectionObject(id), SelectionSource::design_entry, false);
  }
  current_design = id;
}

// Finds the counterpart of the current design in another project by id, since a pointer into this
// project's list would not refer to the other's. Null if either project lacks it.
domain::Design* Application::Impl::current_design_in(project::Project& other) const {
  const domain::Design* current = current_design_of();
  if (current == nullptr) return nullptr;
  for (domain::Design& design : other.designs) {
    if (design.id == current->id) return &design;
  }
  return nullptr;
}

bool Application::Impl::untouched_starter(const project::Project& candidate) const {
  static constexpr base::ProjectId starter =
      base::ProjectId::from_stable_name("project", "desktop-starter");
  // Every condition must hold. An edit that was undone still leaves an entry on the redo stack, so
  // such a project no longer counts as untouched.
  return !opened_or_saved && undo_stack.empty() && redo_stack.empty() && candidate.id == starter &&
         candidate.designs.size() == 1 && candidate.designs.front().stable_key == "desktop-starter";
}

void Application::Impl::detach_design(const base::DesignId& id) {
  // The last export's outcome of this design is dropped here once the
  // export commands keep one.
  if (replay_design == id) clear_replay();
}

void Application::Impl::detach_designs_leaving(const project::Project& before,
                                               const project::Project& after) {
  // Designs are compared by id alone, so one that was edited but kept is not detached. Going from
  // A, B, C to A, C, D detaches only B; the newcomer D needs nothing.
  for (const domain::Design& design : before.designs) {
    const bool kept = std::any_of(after.designs.begin(), after.designs.end(),
                                  [&](const domain::Design& d) { return d.id == design.id; });
    if (!kept) detach_design(design.id);
  }
}

namespace detail {

project::SaveOptions autosave_options() {
  project::SaveOptions options;
  options.limits = archive::Limits{};
  options.fault_hook = {};
  options.keep_last_good = true;
  return options;
}

// An unknown name gives a default-constructed id and no error, so a misspelt name shows up only in
// that value. metric_named behaves the same way.
instrumentation::ScopeId scope_named(std::string_view name) {
  for (const instrumentation::ScopeDescriptor& scope : instrumentation::scope_descriptors()) {
    if (scope.name == name) return scope.id;
  }
  return {};
}

instrumentation::MetricId metric_named(std::string_view name) {
  for (const instrumentation::MetricDescriptor& metric : instrumentation::metric_descriptors()) {
    if (metric.name == name) return metric.id;
  }
  return {};
}

}  // namespace detail
}  // namespace orvel::application
