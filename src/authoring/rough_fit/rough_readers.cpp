// The OBJ and STL readers of rough meshes and the choice between them.
#include "authoring/rough_fit/rough_fit.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "authoring/rough_fit/detail/readers.hpp"

namespace orvel::authoring {

namespace {

using geometry::Vec3;

std::string too_many_triangles(std::size_t limit) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, limit).ptr;
  return "Rough mesh has more than " + std::string(digits, end) +
         " triangles, more than a scan needs.";
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits white-space separated tokens off the front of a text.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  bool next(std::string_view& token) {
    while (position_ < text_.size() && is_space(text_[position_])) ++position_;
    if (position_ >= text_.size()) return false;
    const std::size_t start = position_;
    while (position_ < text_.size() && !is_space(text_[position_])) ++position_;
    token = text_.substr(start, position_ - start);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// A whole token as a finite decimal number (sign, digits, point, exponent).
bool read_number(std::string_view token, double& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty() || token.front() == '+') return false;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value, std::chars_format::general);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The leading integer of a token, trailing characters ignored.
bool read_leading_integer(std::string_view token, std::int64_t& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty() || token.front() == '+') return false;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc();
}

// Largest coordinate magnitude a rough may have, in millimetres. Far beyond
// any stone, and far enough inside the range of a double that centring, the
// differences of two vertices, their products in the volume and the vertex
// merge key (a coordinate in units of 0.00001 mm, a 64-bit integer) all stay
// finite and exact enough to tell vertices apart.
constexpr double coordinate_limit = 1e9;

std::string too_far_out() {
  return "Rough mesh has a coordinate beyond 1000 km (1e9 mm) from the origin, too large to "
         "measure.";
}

// Every coordinate within the limit; a NaN fails too.
bool measurable(const Vec3& v) {
  return std::fabs(v.x) <= coordinate_limit && std::fabs(v.y) <= coordinate_limit &&
         std::fabs(v.z) <= coordinate_limit;
}

// Centred before the winding is judged: the signed volume of a mesh that is
// not closed changes when it moves, and the mesh handed out must have a
// signed volume that is not negative where it ends up. For a closed mesh
// the order makes no difference.
RoughRead finished(RoughMesh mesh, std::string name) {
  center_mesh(mesh);
  orient_outwards(mesh);
  mesh.name = std::move(name);
  return mesh;
}

// The key under which STL vertices merge: each coordinate in units of
// 0.00001 mm, rounded half away from zero. Kept as doubles so coordinates
// beyond the range of a 64-bit integer still make a key; + 0.0 folds -0.
struct MergeKey {
  double x, y, z;
  friend bool operator==(const MergeKey&, const MergeKey&) = default;
};

std::uint64_t hash_of(const MergeKey& key) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const double c : {key.x, key.y, key.z}) {
    h ^= std::bit_cast<std::uint64_t>(c);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

// The first index of every key seen, in an open-addressed table that keeps
// each key beside its index: a scan of millions of triangles looks a vertex
// up three times per triangle, so a lookup must not allocate and should
// touch memory once.
class VertexMerge {
 public:
  explicit VertexMerge(RoughMesh& mesh) : mesh_(mesh) { grow(64); }

  void reserve(std::size_t vertices) {
    std::size_t wanted = 64;
    while (wanted < 2 * vertices) wanted *= 2;
    if (wanted > slots_.size()) grow(wanted);
  }

  std::uint64_t add(Vec3 v) {
    const MergeKey key{std::round(v.x * 100000.0) + 0.0, std::round(v.y * 100000.0) + 0.0,
                       std::round(v.z * 100000.0) + 0.0};
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_of(key) & mask;
    while (slots_[slot].index != 0) {
      if (slots_[slot].key == key) return slots_[slot].index - 1;
      slot = (slot + 1) & mask;
    }
    const std::uint64_t index = mesh_.vertices.size();
    mesh_.vertices.push_back(v);
    slots_[slot] = {key, index + 1};
    if (2 * ++used_ > slots_.size()) grow(2 * slots_.size());
    return index;
  }

 private:
  struct Slot {
    MergeKey key{};
    std::uint64_t index = 0;  // vertex index + 1; 0 is free
  };

  void grow(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& entry : old) {
      if (entry.index == 0) continue;
      std::size_t slot = hash_of(entry.key) & (size - 1);
      while (slots_[slot].index != 0) slot = (slot + 1) & (size - 1);
      slots_[slot] = entry;
    }
  }

  RoughMesh& mesh_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

float little_endian_float(const std::uint8_t* p) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | p[i];
  return std::bit_cast<float>(bits);
}

RoughRead read_binary_stl(std::span<const std::uint8_t> bytes, std::uint32_t count, std::string name,
                          std::size_t limit) {
  if (count > limit) return std::unexpected(too_many_triangles(limit));
  RoughMesh mesh;
  mesh.triangles.reserve(count);
  mesh.vertices.reserve(count / 2 + 3);
  VertexMerge merge(mesh);
  merge.reserve(count / 2 + 3);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = bytes.data() + 84 + std::size_t{50} * i;
    std::array<std::uint64_t, 3> triangle{};
    for (int corner = 0; corner < 3; ++corner) {
      const std::uint8_t* p = record + 12 + 12 * corner;
      const Vec3 v{little_endian_float(p), little_endian_float(p + 4), little_endian_float(p + 8)};
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        return std::unexpected(std::string("Binary STL contains non-finite coordinates."));
      }
      if (!measurable(v)) return std::unexpected(too_far_out());
      triangle[corner] = merge.add(v);
    }
    mesh.triangles.push_back(triangle);
  }
  if (mesh.vertices.empty() || mesh.triangles.empty()) {
    return std::unexpected(std::string("STL file contains no valid triangles."));
  }
  return finished(std::move(mesh), std::move(name));
}

RoughRead read_ascii_stl(std::string_view text, std::string name, std::size_t limit) {
  RoughMesh mesh;
  VertexMerge merge(mesh);
  Tokens tokens(text);
  std::string_view token;
  std::array<std::uint64_t, 3> pending{};
  int collected = 0;
  while (tokens.next(token)) {
    if (token != "vertex") continue;
    double c[3];
    for (double& value : c) {
      std::string_view number;
      if (!tokens.next(number) || !read_number(number, value)) {
        return std::unexpected(std::string("Malformed vertex in ASCII STL."));
      }
    }
    const Vec3 v{c[0], c[1], c[2]};
    if (!measurable(v)) return std::unexpected(too_far_out());
    pending[collected++] = merge.add(v);
    if (collected == 3) {
      if (mesh.triangles.size() >= limit) return std::unexpected(too_many_triangles(limit));
      mesh.triangles.push_back(pending);
      collected = 0;
    }
  }
  if (mesh.vertices.empty() || mesh.triangles.empty()) {
    return std::unexpected(std::string("STL file contains no valid triangles."));
  }
  return finished(std::move(mesh), std::move(name));
}

}  // namespace

namespace detail {

RoughRead read_rough_obj(std::string_view text, std::string name, std::size_t limit) {
  RoughMesh mesh;
  std::vector<std::uint64_t> face;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Tokens tokens(text.substr(start, end - start));
    start = end + 1;
    std::string_view token;
    if (!tokens.next(token) || token.size() != 1) continue;
    if (token == "v") {
      double c[3];
      bool read = true;
      for (double& value : c) {
        std::string_view number;
        if (!tokens.next(number) || !read_number(number, value)) {
          read = false;
          break;
        }
      }
      if (read) {
        const Vec3 v{c[0], c[1], c[2]};
        if (!measurable(v)) return std::unexpected(too_far_out());
        mesh.vertices.push_back(v);
      }
    } else if (token == "f") {
      face.clear();
      const auto count = static_cast<std::int64_t>(mesh.vertices.size());
      while (tokens.next(token)) {
        const std::string_view part = token.substr(0, token.find('/'));
        if (part.empty()) continue;
        std::int64_t n = 0;
        if (!read_leading_integer(part, n)) {
          return std::unexpected(std::string("Malformed vertex index in OBJ face."));
        }
        const std::int64_t index = n >= 1 ? n - 1 : n + count;
        if (index < 0 || index >= count) {
          return std::unexpected(std::string("OBJ face index out of range."));
        }
        face.push_back(static_cast<std::uint64_t>(index));
      }
      for (std::size_t i = 2; i < face.size(); ++i) {
        if (mesh.triangles.size() >= limit) return std::unexpected(too_many_triangles(limit));
        mesh.triangles.push_back({face[0], face[i - 1], face[i]});
      }
    }
  }
  if (mesh.vertices.empty() || mesh.triangles.empty()) {
    return std::unexpected(std::string("OBJ file contains no valid triangles."));
  }
  return finished(std::move(mesh), std::move(name));
}

RoughRead read_rough_stl(std::span<const std::uint8_t> bytes, std::string name, std::size_t limit) {
  if (bytes.size() <= 14) {
    return std::unexpected(std::string("STL input is too small to be valid."));
  }
  if (bytes.size() >= 84) {
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
      count = (count << 8) | bytes[80 + i];
    if (count != 0 && bytes.size() == 84 + std::uint64_t{50} * count) {
      return read_binary_stl(bytes, count, std::move(name), limit);
    }
  }
  return read_ascii_stl(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        std::move(name), limit);
}

}  // namespace detail

RoughRead load_rough_obj(std::string_view text, std::string name) {
  return detail::read_rough_obj(text, std::move(name), rough_triangle_limit);
}

RoughRead load_rough_stl(std::span<const std::uint8_t> bytes, std::string name) {
  return detail::read_rough_stl(bytes, std::move(name), rough_triangle_limit);
}

RoughRead load_rough_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("Could not open rough file: " + path.string());
  // Refuse an oversized file before reading it whole.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (size < 0 || !file) return std::unexpected("Could not open rough file: " + path.string());
  if (static_cast<std::uintmax_t>(size) > rough_file_limit) {
    return std::unexpected("Rough file is larger than 1 GiB, more than a scan needs: " +
                           path.string());
  }
  std::string content(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !file.read(content.data(), size)) {
    return std::unexpected("Could not open rough file: " + path.string());
  }
  if (content.empty()) return std::unexpected("Rough file is empty: " + path.string());
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string name = path.filename().string();
  if (extension == ".obj") return load_rough_obj(content, std::move(name));
  if (extension == ".stl") {
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    return load_rough_stl(bytes, std::move(name));
  }
  return std::unexpected("Unsupported rough file format (use .obj or .stl): " + extension);
}

}  // namespace orvel::authoring
