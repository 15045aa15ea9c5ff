#pragma once

// A machine store in a fresh temporary folder, with helpers to place
// archives and files in it directly.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "archive_fixture.hpp"
#include "machine/machine.hpp"
#include "machine_fixture.hpp"
#include "temp_folder.hpp"

namespace orvel::machine::fixture {

// "ok", or the code of the first diagnostic a failed store call gives.
inline std::string code_of(const auto& result) {
  if (result) return "ok";
  EXPECT_FALSE(result.error().empty());
  return result.error()[0].code.string();
}

inline SavedMachine machine_with_id(base::MachineId id, std::size_t revisions = 1,
                                    std::size_t events = 0) {
  SavedMachine m = machine(revisions, events, 1);
  m.machine_id = id;
  return m;
}

inline std::string archive_bytes(const SavedMachine& m) {
  const auto bytes = encode(SavedMachineArchive{m, {}}, archive::Limits{}, DocumentLimits{});
  EXPECT_TRUE(bytes.has_value());
  return bytes ? document::as_string(*bytes) : std::string();
}

class StoreFolder {
 public:
  StoreFolder() : store(folder.path() / "store") {}

  // Writes `m`'s archive straight to `path`, creating its folder.
  void place(const std::filesystem::path& path, const SavedMachine& m) {
    std::filesystem::create_directories(path.parent_path());
    write_text(path, archive_bytes(m));
  }

  TempFolder folder;
  MachineStore store;
};

}  // namespace orvel::machine::fixture
