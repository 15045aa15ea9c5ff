#pragma once

// Scripted runs of the real program on the offscreen driver with the
// software presenter, and their captures against reviewed goldens.
//
// ORVEL_UPDATE_UI_GOLDENS=1 rewrites the goldens from a fresh run for review
// (read every changed line before committing it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/driver.hpp"

namespace orvel::shell::desktop::testing {

inline const std::filesystem::path run_scripts = ORVEL_UI_SCRIPTS;

inline Ended run_script(const Driver& driver, const std::filesystem::path& script,
                        const std::filesystem::path& capture, std::vector<std::string> more = {},
                        std::vector<std::string> environment = {}) {
  Launch launch;
  launch.arguments = {"--software-renderer", "--ui-script", script.string(), "--capture-dir",
                      capture.string()};
  launch.arguments.insert(launch.arguments.end(), more.begin(), more.end());
  launch.environment = {"SDL_VIDEO_DRIVER=offscreen"};
  launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
  return driver.run(launch);
}

inline std::vector<nlohmann::json> lines_with(const Ended& ended, std::string_view code) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& line : ended.lines) {
    if (line.is_object() && line.value("code", "") == code) found.push_back(line);
  }
  return found;
}

// The script of that name beside the others, run on the software presenter
// over the public PC 01.006: every step passes, the screen audit's among
// them.
inline void expect_script_passes_on_pc01006(const std::string& name) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / (name + ".json"), capture,
                                 {"--import-design", (run_scripts / "pc01006.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out << read_file(capture / "manifest.json");
}

// The build stamp changes with every commit; the manifest's golden holds a
// mark in its place.
inline std::string masked_manifest(const std::string& text) {
  nlohmann::json manifest = nlohmann::json::parse(text);
  manifest["tree"] = "(build stamp)";
  return manifest.dump(2) + "\n";
}

// A design made during a run gets fresh random keys, so its node ids differ
// from run to run: each id of a design or tier that the run's first capture
// does not hold is written as "(new N)", N counting from 1 in the order the
// ids first appear. One mask serves one run's captures, in step order.
class FreshIdMask {
 public:
  std::string operator()(const std::string& text) {
    static const std::regex id(R"((design|tier)\.[0-9a-f]{32})");
    const bool first = !seen_first_;
    seen_first_ = true;
    std::string masked;
    std::size_t from = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
      const std::string found = it->str();
      masked.append(text, from, static_cast<std::size_t>(it->position()) - from);
      from = static_cast<std::size_t>(it->position()) + found.size();
      if (first) known_[found] = found;
      auto [at, added] = known_.try_emplace(found);
      if (added) at->second = "(new " + std::to_string(++fresh_) + ")";
      masked += at->second;
    }
    masked.append(text, from);
    return masked;
  }

 private:
  bool seen_first_ = false;
  int fresh_ = 0;
  std::map<std::string, std::string> known_;
};

// Compares a run's semantics texts and manifest with the reviewed goldens
// of `name` (or rewrites them under ORVEL_UPDATE_UI_GOLDENS); gives the names
// compared. Nothing may be missing or extra: one image and one text a step.
// `mask`, when given, rewrites each semantics text first.
inline std::vector<std::string> compare_with_goldens(
    const std::filesystem::path& capture, const std::string& name,
    const std::function<std::string(const std::string&)>& mask = {}) {
  const std::filesystem::path golden_dir = run_scripts / "golden" / name;
  std::vector<std::string> compared;
  const bool update = std::getenv("ORVEL_UPDATE_UI_GOLDENS") != nullptr;
  if (update) {
    std::filesystem::remove_all(golden_dir);
    std::filesystem::create_directories(golden_dir);
  }
  for (const std::string& file : names_in(capture)) {
    if (file.ends_with(".png")) {
      // Images are looked at when a golden is accepted, not compared here.
      EXPECT_TRUE(read_file(capture / file).starts_with("\x89PNG\r\n\x1A\n")) << file;
      continue;
    }
    std::string text;
    if (file.ends_with(".semantics.txt")) text = mask ? mask(read_file(capture / file)) : read_file(capture / file);
    else if (file == "manifest.json") text = masked_manifest(read_file(capture / file));
    else continue;
    compared.push_back(file);
    if (update) write_file(golden_dir / file, text);
    else EXPECT_EQ(text, read_file(golden_dir / file)) << file;
  }
  EXPECT_EQ(compared, names_in(golden_dir));
  return compared;
}

}  // namespace orvel::shell::desktop::testing
