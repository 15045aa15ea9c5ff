#pragma once

// The requests of the workflow commands around a design: importing a design
// file, marking a design's cutting sequence frosted, and taking the Work
// back from the autosave beside a project file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvel::application {

// A design file's content, to be added to the Work as a design.
struct ImportDesignBytes {
  std::vector<std::uint8_t> bytes;
  std::string file_name;  // chooses the format when the content does not
  std::string design_key;  // required; the design's identity follows from it
  std::string title;       // empty: the key serves
  std::string declared_rights;
};

// A design file to read and import.
struct ImportDesignFile {
  std::filesystem::path path;
  std::string design_key;
  std::string title;
  std::string declared_rights;
};

// The design's own frost intent for its whole cutting sequence.
struct SetDesignFrost {
  bool frosted = false;
};

// The project file whose autosave replaces the Work.
struct AcceptRecovery {
  std::filesystem::path path;
};

}  // namespace orvel::application
