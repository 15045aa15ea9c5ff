#pragma once

// Works for the tests of the commands at the machine: a design whose every
// tier is one step of its cutting sequence, and machines saved into a store
// through the preparation session, as a faceter saves them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"

namespace orvel::application::testing {

// The codes of a failure, in order; empty for a success.
inline std::vector<std::string> codes_of(const base::Expected<void>& result) {
  std::vector<std::string> codes;
  if (!result) {
    for (const base::Diagnostic& diagnostic : result.error())
      codes.push_back(diagnostic.code.string());
  }
  return codes;
}

inline std::vector<std::string> codes(std::initializer_list<std::string> list) { return list; }

// A stored machine and the revision that is current in the store.
struct SavedMachineIds {
  base::MachineId machine{};
  base::MachineConfigurationRevisionId revision{};
};

inline base::MachineConfigurationRevisionId current_revision(const machine::MachineStore& store,
                                                             base::MachineId id) {
  const auto loaded = store.load_active(id);
  EXPECT_TRUE(loaded);
  return loaded ? loaded->archive.machine.current_configuration_revision_id
                : base::MachineConfigurationRevisionId{};
}

// A new machine of this gear, saved through the preparation session.
inline SavedMachineIds save_new_machine(Application& work, const std::string& name,
                                        std::uint32_t gear) {
  work.open_machine_prep_new({name, ""});
  EXPECT_TRUE(work.set_machine_gear({gear}));
  const auto saved = work.save_machine_snapshot({std::nullopt, "2026-12-14T04:00:00Z"});
  EXPECT_EQ(codes_of(saved), std::vector<std::string>{});
  SavedMachineIds ids;
  if (work.machine_prep_session() && work.machine_prep_session()->machine_id()) {
    ids.machine = *work.machine_prep_session()->machine_id();
    ids.revision = current_revision(*work.machine_store(), ids.machine);
  }
  return ids;
}

inline Application work_with_store(std::vector<domain::Design> designs,
                                   std::shared_ptr<machine::MachineStore> store) {
  return Application(project_of(std::move(designs)), instrumentation::Context{}, nullptr, {},
                     std::move(store), nullptr);
}

}  // namespace orvel::application::testing
