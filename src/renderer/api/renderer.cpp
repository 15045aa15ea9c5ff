// Text names, semantic colours and the frame hash.
#include "renderer/api/renderer.hpp"

#include <array>

namespace orvel::renderer {

namespace {

// Turns renderer values into stable text and colour. The enum names come from tables indexed by
// the enum's number, so an entry's position must match the value in the header. Facet colours and
// frame hashes are both FNV-1a results, 32-bit for a facet id and 64-bit for frame bytes, so they
// depend on nothing but their input. A frame works out its hash through the same free function
// that callers use on raw bytes.
constexpr std::array<std::string_view, 6> backend_names{"unknown", "d3d12",         "metal",
                                                        "vulkan",  "reference-cpu", "gl"};
constexpr std::array<std::string_view, 8> lighting_names{
    "studio",      "iso-preview",           "cos-preview",            "sc2-preview",
    "rnd-preview", "angular-return-preview", "contrast-scope-preview", "jeweler-spot"};
constexpr std::array<std::string_view, 7> state_names{
    "uninitialized", "ready", "degraded", "lost", "recovering", "failed", "stopped"};
constexpr std::array<std::string_view, 15> code_names{"invalid_input",
                                                      "initialization_failed",
                                                      "backend_unavailable",
                                                      "adapter_not_found",
                                                      "adapter_selected",
                                                      "device_request_failed",
                                                      "device_lost",
                                                      "out_of_memory",
                                                      "surface_lost",
                                                      "frame_failed",
                                                      "readback_failed",
                                                      "recovery_started",
                                                      "recovery_succeeded",
                                                      "recovery_failed",
                                                      "unsupported_conformance_operation"};

// The bound is checked before the table is read, so a number cast from outside the enum gives the
// fallback and no read past the end.
template <std::size_t N>
std::string_view named(const std::array<std::string_view, N>& names, std::uint32_t value,
                       std::string_view fallback) noexcept {
  return value < N ? names[value] : fallback;
}

}  // namespace

std::string_view name(BackendKind kind) noexcept {
  return named(backend_names, static_cast<std::uint32_t>(kind), "unknown");
}

std::string_view name(LightingModel model) noexcept {
  return named(lighting_names, static_cast<std::uint32_t>(model), "studio");
}

std::string_view name(DeviceState state) noexcept {
  return named(state_names, static_cast<std::uint32_t>(state), "failed");
}

std::string_view name(DiagnosticCode code) noexcept {
  return named(code_names, static_cast<std::uint32_t>(code), "frame_failed");
}

Color semantic_color(std::string_view facet, bool selected, bool hovered) noexcept {
  std::uint32_t hash = 2166136261u;
  for (const char c : facet) {
    // Without the cast, a byte above 0x7f would be sign-extended where char is signed, and the
    // same id would get another colour there.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  if (selected) {
    // Bits 4 to 11 of the hash set the shade: x = 0 gives (1.0, 0.78, 0.1) and x = 1 gives (0.78,
    // 0.6, 0.22).
    const float x = static_cast<float>((hash >> 4) & 0xffu) / 255.0f;
    return {1.0f - 0.22f * x, 0.6f + 0.18f * (1.0f - x), 0.1f + 0.12f * x, 1.0f};
  }
  if (hovered) return {0.18f, 0.88f, 1.0f, 1.0f};
  // Maps a hash byte to 0.25 to 0.80. An empty facet leaves the seed 0x811c9dc5, whose low byte
  // 0xc5 (197) gives a red of about 0.675.
  const auto channel = [hash](unsigned shift) {
    return static_cast<float>((hash >> shift) & 0xffu) * 0.55f / 255.0f + 0.25f;
  };
  return {channel(0), channel(8), channel(16), 1.0f};
}

const std::string& ConformanceFrame::hash() const {
  // An empty string can mark "not worked out" because hash_frame never returns one, even for no
  // bytes.
  if (hash_.empty()) hash_ = hash_frame(rgba);
  return hash_;
}

std::string hash_frame(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "fnv1a64:0000000000000000";
  for (std::size_t i = 0; i < 16; ++i) {
    // Fills the zeros from the right, lowest four bits first. No bytes leave 0xcbf29ce484222325:
    // its 5 goes to index 23 and its leading c to index 8, just after the colon.
    text[text.size() - 1 - i] = digits[(hash >> (4 * i)) & 0xfu];
  }
  return text;
}

}  // namespace orvel::renderer
