#pragma once

// The constant table of the gem materials the system knows and the words of
// the sources their values rest on. Rows keep their order: callers that keep
// a material by its position rely on it.

#include <span>
#include <string_view>

namespace orvel::optics {

enum class OpticCharacter : int {
  singly_refractive = 0,
  uniaxial = 1,
  biaxial = 2,
};

// "singly refractive", "uniaxial" or "biaxial"; empty for a value outside.
std::string_view optic_character_words(OpticCharacter character) noexcept;

struct MaterialConstants {
  std::string_view key;           // lower case, unique
  std::string_view display_name;  // English name
  double refractive_index = 0.0;  // nD, used for all analysis
  double ri_low = 0.0;
  double ri_high = 0.0;
  double dispersion = 0.0;  // B-G: n(430.8 nm) - n(686.7 nm)
  OpticCharacter optic_character = OpticCharacter::singly_refractive;
  double birefringence = 0.0;
  std::string_view ri_source;
  std::string_view dispersion_source;
  // A value rests on a search extract or on sources that disagree.
  bool provisional = false;
  double sg_low = 0.0;
  double sg_high = 0.0;
  double sg_typical = 0.0;  // used for planning weight
  std::string_view sg_source;
};

// The 36 rows in table order.
std::span<const MaterialConstants> materials() noexcept;

// The row whose key equals `key` exactly (case-sensitive), or null.
const MaterialConstants* find_material(std::string_view key) noexcept;

// The words naming a source key; empty for a key not in the source table.
std::string_view source_name(std::string_view key) noexcept;

}  // namespace orvel::optics
