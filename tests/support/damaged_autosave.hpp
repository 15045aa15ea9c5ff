#pragma once

// An autosave beside a project file that is no archive at all: what a start
// finds after a disk fault or a copy cut short, and must name as damaged.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "project/project.hpp"

namespace orvel::test_support {

inline void write_damaged_autosave(const std::filesystem::path& project_file) {
  std::FILE* broken = std::fopen(project::autosave_path(project_file).c_str(), "wb");
  ASSERT_NE(broken, nullptr);
  std::fputs("not an archive", broken);
  std::fclose(broken);
}

}  // namespace orvel::test_support
