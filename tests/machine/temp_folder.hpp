#pragma once

// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/temporary_folder.hpp"

namespace orvel::machine::fixture {

class TempFolder : public test_support::TemporaryFolder {
 public:
  TempFolder() : TemporaryFolder("orvel-machine") {}

  // Every name directly in `folder` (this folder by default).
  std::set<std::string> names(const std::filesystem::path& folder = {}) const {
    std::set<std::string> out;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? path() : folder)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }
};

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace orvel::machine::fixture
