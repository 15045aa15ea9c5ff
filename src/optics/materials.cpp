// The gem material table and the source table, as constant data.
#include "optics/materials.hpp"

#include <array>

namespace orvel::optics {

namespace {

// Looks up fixed facts about gem materials and about the sources those facts came from. Two
// compile-time arrays hold everything: a material row names its sources by short keys, and the
// second array turns such a key into readable words. A caller usually finds a row by its key or
// walks the whole span, then passes the row's source keys to `source_name` and its optic character
// to `optic_character_words`. The lookups share no mutable state, so they may be called in any
// order and from several threads at once. An unknown key gives null or an empty view, not an
// error.
struct Source {
  // Matched whole and with case, so it must be spelled exactly as the material rows spell it.
  std::string_view key;
  // A view of a string literal, so what `source_name` hands out stays valid for the whole run.
  std::string_view words;
};

// Rows are filled by position, and neighbouring numbers share a type, so two swapped values would
// still compile. Some relations hold in every row and help to check a new one: the first number
// lies within the two after it (quartz: 1.548 in 1.544 to 1.553), the last number is the midpoint
// of the two before it (emerald: (2.67 + 2.78) / 2 = 2.725), and the number after the optic
// character is 0.0 exactly where the material is singly refractive. The array's size must grow
// with the rows: too small fails to compile, too large leaves blank rows at the end.
constexpr std::array<MaterialConstants, 36> material_table{{
    {"quartz", "Quartz (rock crystal)", 1.548, 1.544, 1.553, 0.013, OpticCharacter::uniaxial, 0.009,
     "IGS-RI", "GP-DISP", false, 2.65, 2.65, 2.65, "IGS-SG"},
    {"amethyst", "Amethyst (quartz)", 1.548, 1.544, 1.553, 0.013, OpticCharacter::uniaxial, 0.009,
     "IGS-RI", "GP-DISP", false, 2.65, 2.65, 2.65, "IGS-SG"},
    {"citrine", "Citrine (quartz)", 1.548, 1.544, 1.553, 0.013, OpticCharacter::uniaxial, 0.009,
     "IGS-RI", "GP-DISP", false, 2.65, 2.65, 2.65, "IGS-SG"},
    {"aquamarine", "Aquamarine (beryl)", 1.58, 1.564, 1.596, 0.014, OpticCharacter::uniaxial, 0.005,
     "IGS-RI", "GP-DISP", false, 2.68, 2.74, 2.71, "IGS-SG"},
    {"emerald", "Emerald (beryl)", 1.58, 1.565, 1.602, 0.014, OpticCharacter::uniaxial, 0.006,
     "IGS-RI", "GP-DISP", false, 2.67, 2.78, 2.725, "IGS-SG"},
    {"morganite", "Morganite (beryl)", 1.58, 1.562, 1.602, 0.014, OpticCharacter::uniaxial, 0.01,
     "IGS-RI", "GP-DISP", false, 2.71, 2.9, 2.805, "IGS-MORG"},
    {"sapphire", "Blue sapphire (corundum)", 1.77, 1.762, 1.778, 0.018, OpticCharacter::uniaxial,
     0.008, "IGS-RI", "GP-DISP", false, 3.95, 4.03, 3.99, "IGS-SG"},
    {"white-sapphire", "White sapphire (corundum)", 1.77, 1.762, 1.778, 0.018,
     OpticCharacter::uniaxial, 0.008, "IGS-RI", "GP-DISP", false, 3.95, 4.03, 3.99, "IGS-SG"},
    {"ruby", "Ruby (corundum)", 1.77, 1.762, 1.778, 0.018, OpticCharacter::uniaxial, 0.008,
     "IGS-RI", "GP-DISP", false, 3.97, 4.05, 4.01, "IGS-SG"},
    {"spinel", "Red spinel", 1.72, 1.712, 1.762, 0.02, OpticCharacter::singly_refractive, 0.0,
     "IGS-RI", "GP-DISP", false, 3.54, 3.63, 3.585, "IGS-SG"},
    {"topaz", "Blue topaz", 1.62, 1.609, 1.643, 0.014, OpticCharacter::biaxial, 0.016, "IGS-RI",
     "GP-DISP", false, 3.49, 3.57, 3.53, "IGS-SG"},
    {"tourmaline", "Green tourmaline", 1.62, 1.614, 1.666, 0.017, OpticCharacter::uniaxial, 0.032,
     "IGS-RI", "GP-DISP", false, 2.84, 3.1, 2.97, "IGS-TOUR"},
    {"pyrope", "Pyrope garnet", 1.74, 1.72, 1.756, 0.022, OpticCharacter::singly_refractive, 0.0,
     "IGS-RI", "GP-DISP", false, 3.62, 3.87, 3.745, "IGS-SG"},
    {"almandine", "Almandine garnet", 1.79, 1.77, 1.82, 0.027, OpticCharacter::singly_refractive,
     0.0, "IGS-RI", "GP-DISP", false, 3.93, 4.3, 4.115, "IGS-SG"},
    {"spessartine", "Spessartine garnet", 1.8, 1.79, 1.82, 0.027, OpticCharacter::singly_refractive,
     0.0, "IGS-RI", "GP-DISP", false, 4.12, 4.18, 4.15, "IGS-SG"},
    {"tsavorite", "Tsavorite (grossular garnet)", 1.74, 1.734, 1.759, 0.027,
     OpticCharacter::singly_refractive, 0.0, "IGS-RI", "GP-DISP", false, 3.56, 3.73, 3.645,
     "IGS-SG"},
    {"demantoid", "Demantoid (andradite garnet)", 1.888, 1.88, 1.94, 0.057,
     OpticCharacter::singly_refractive, 0.0, "IGS-RI", "GP-DISP", false, 3.7, 4.1, 3.9, "IGS-SG"},
    {"peridot", "Peridot", 1.67, 1.65, 1.703, 0.02, OpticCharacter::biaxial, 0.038, "IGS-RI",
     "GP-DISP", false, 3.3, 3.4, 3.35, "IGS-PERI"},
    {"zircon", "Blue zircon (high type)", 1.93, 1.925, 1.984, 0.039, OpticCharacter::uniaxial,
     0.059, "SNIP-ZIRCONTYPE", "GP-DISP", true, 4.6, 4.8, 4.7, "IGS-ZIRC"},
    {"diamond", "Diamond", 2.417, 2.417, 2.419, 0.044, OpticCharacter::singly_refractive, 0.0,
     "IGS-RI", "GP-DISP", false, 3.5, 3.53, 3.515, "IGS-SG"},
    {"cubic-zirconia", "Cubic zirconia", 2.17, 2.15, 2.18, 0.06, OpticCharacter::singly_refractive,
     0.0, "IGS-RI", "SNIP-CZ", true, 5.5, 6.0, 5.75, "IGS-SG"},
    {"moissanite", "Moissanite (synthetic)", 2.65, 2.648, 2.691, 0.104, OpticCharacter::uniaxial,
     0.043, "SNIP-MOISS", "GP-DISP", true, 3.1, 3.22, 3.16, "IGS-SG"},
    {"yag", "YAG", 1.833, 1.833, 1.835, 0.028, OpticCharacter::singly_refractive, 0.0, "IGS-YAG",
     "IGS-YAG", false, 4.55, 4.65, 4.6, "IGS-SG"},
    {"ggg", "GGG", 1.995, 1.97, 2.02, 0.045, OpticCharacter::singly_refractive, 0.0, "IGS-GGG",
     "IGS-GGG", false, 7.0, 7.09, 7.045, "IGS-SG"},
    {"fluorite", "Fluorite", 1.434, 1.434, 1.434, 0.007, OpticCharacter::singly_refractive, 0.0,
     "IGS-RI", "GP-DISP", false, 3.0, 3.25, 3.125, "IGS-SG"},
    {"iolite", "Iolite (cordierite)", 1.54, 1.522, 1.578, 0.017, OpticCharacter::biaxial, 0.018,
     "IGS-RI", "GP-DISP", false, 2.58, 2.66, 2.62, "IGS-SG"},
    {"tanzanite", "Tanzanite (zoisite)", 1.695, 1.691, 1.7, 0.03, OpticCharacter::biaxial, 0.013,
     "IGS-RI", "IGS-TANZ", true, 3.35, 3.35, 3.35, "IGS-SG"},
    {"chrysoberyl", "Chrysoberyl", 1.75, 1.746, 1.763, 0.015, OpticCharacter::biaxial, 0.011,
     "IGS-RI", "GP-DISP", false, 3.7, 3.78, 3.74, "IGS-SG"},
    {"sphene", "Sphene (titanite)", 1.9, 1.843, 2.11, 0.051, OpticCharacter::biaxial, 0.192,
     "IGS-RI", "GP-DISP", false, 3.52, 3.54, 3.53, "IGS-SG"},
    {"kunzite", "Kunzite (spodumene)", 1.665, 1.66, 1.681, 0.017, OpticCharacter::biaxial, 0.016,
     "IGS-RI", "GP-DISP", false, 3.15, 3.21, 3.18, "IGS-SG"},
    {"apatite", "Apatite", 1.635, 1.628, 1.649, 0.013, OpticCharacter::uniaxial, 0.008, "IGS-RI",
     "GP-DISP", false, 3.16, 3.23, 3.195, "IGS-SG"},
    {"scapolite", "Scapolite", 1.55, 1.54, 1.579, 0.017, OpticCharacter::uniaxial, 0.037, "IGS-RI",
     "GP-DISP", false, 2.57, 2.74, 2.655, "IGS-SG"},
    {"danburite", "Danburite", 1.633, 1.63, 1.636, 0.017, OpticCharacter::biaxial, 0.008, "IGS-RI",
     "GP-DISP", false, 2.97, 3.03, 3.0, "IGS-SG"},
    {"benitoite", "Benitoite", 1.76, 1.757, 1.804, 0.046, OpticCharacter::uniaxial, 0.047, "IGS-RI",
     "GP-DISP", false, 3.64, 3.68, 3.66, "IGS-SG"},
    {"strontium-titanate", "Strontium titanate", 2.409, 2.409, 2.41, 0.19,
     OpticCharacter::singly_refractive, 0.0, "SNIP-SRTIO3", "SNIP-SRTIO3", true, 5.11, 5.15, 5.13,
     "GEMDAT-SRTIO3"},
    {"synthetic-rutile", "Rutile (synthetic)", 2.76, 2.616, 2.903, 0.28, OpticCharacter::uniaxial,
     0.287, "IGS-RI", "GP-DISP", false, 4.2, 4.3, 4.25, "IGS-SG"},
}};

// Each source key in the material rows has its entry here. The compiler does not check that link:
// a row with a misspelt key still builds, and `source_name` then answers with an empty view. The
// stated size must match the entries here too.
constexpr std::array<Source, 18> source_table{{
    {"IGS-RI", "IGS, its table of RIs"},
    {"GP-DISP", "the Gemology Project, its dispersion table"},
    {"GP-APAT", "the Gemology Project, its apatite page"},
    {"IGS-YAG", "IGS, its YAG page"},
    {"IGS-GGG", "IGS, its GGG page"},
    {"IGS-TANZ", "IGS, its tanzanite page"},
    {"GIA-TANZ", "GIA, its tanzanite overview"},
    {"IGS-DISP", "IGS, its dispersion article"},
    {"SNIP-CZ", "search extracts on cubic zirconia"},
    {"SNIP-MOISS", "search extracts on moissanite"},
    {"SNIP-ZIRCONTYPE", "search extracts on zircon's types"},
    {"SNIP-SRTIO3", "search extracts of a web page on strontium titanate"},
    {"IGS-SG", "IGS, Specific Gravity Values of Selected Gems"},
    {"IGS-MORG", "IGS, its morganite page"},
    {"IGS-TOUR", "IGS, its tourmaline page"},
    {"IGS-PERI", "IGS, its peridot page"},
    {"IGS-ZIRC", "IGS, its zircon page"},
    {"GEMDAT-SRTIO3", "Gemdat, its strontium titanate page"},
}};

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when one is added.
std::string_view optic_character_words(OpticCharacter character) noexcept {
  switch (character) {
    case OpticCharacter::singly_refractive:
      return "singly refractive";
    case OpticCharacter::uniaxial:
      return "uniaxial";
    case OpticCharacter::biaxial:
      return "biaxial";
  }
  // Reached by a value that matches no case, such as one cast from an integer; without this
  // return, running off the end would be undefined behaviour.
  return {};
}

// The span refers to the static array itself, in the order written there, so it copies nothing and
// never dangles.
std::span<const MaterialConstants> materials() noexcept { return material_table; }

// A linear scan, cheap for 36 rows. Keys compare whole and with case: "white-sapphire" passes over
// the "sapphire" row and stops at its own, while "Ruby" finds nothing.
const MaterialConstants* find_material(std::string_view key) noexcept {
  for (const MaterialConstants& row : material_table) {
    // The address is that of the row in the static table, so the caller must not free it and may
    // keep it. Keys are unique; were one repeated, the earlier row would win.
    if (row.key == key) return &row;
  }
  // Callers must test for null before reading the row; an empty key ends here too.
  return nullptr;
}

// Takes the keys stored in a material row: "SNIP-ZIRCONTYPE", from the zircon row, gives "search
// extracts on zircon's types".
std::string_view source_name(std::string_view key) noexcept {
  for (const Source& source : source_table) {
    if (source.key == key) return source.words;
  }
  // An unknown key gives an empty view whose data pointer is null, so test it with `empty()`
  // before passing it to anything that expects a C string.
  return {};
}

}  // namespace orvel::optics
