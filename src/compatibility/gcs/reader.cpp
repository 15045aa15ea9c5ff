// The Gem Cut Studio reader: hardened XML to the file's own record.

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "base/base.hpp"
#include "compatibility/gcs/detail/places.hpp"
#include "compatibility/gcs/gcs.hpp"

namespace orvel::compatibility::gcs {

namespace {

using base::Code;
using base::Diagnostic;
using base::Severity;
using Found = std::vector<Diagnostic>;

constexpr std::string_view xinclude_namespace = "http://www.w3.org/2001/XInclude";

Diagnostic diagnostic(Code code, Severity severity, std::string_view subject) {
  return base::raised("gcs", component_version, code, subject, severity);
}

// Warnings do not count: a record that holds only warnings still passes the checks built on this.
bool has_error(const Found& found) {
  return std::any_of(found.begin(), found.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::error; });
}

// Strict UTF-8 over the whole text, with no NUL anywhere: XML allows none,
// and the tree parser would stop at one silently and leave the rest unread.
bool well_formed_utf8(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  return base::is_strict_utf8(text);
}

// The declared encoding, when the text declares one, must be UTF-8.
bool declared_utf8(std::string_view text) {
  // Runs on text whose byte order mark is already gone. With the mark still in front, this test
  // would miss the declaration and a foreign encoding would go unnoticed.
  if (!text.starts_with("<?xml")) return true;
  const std::size_t close = text.find("?>");
  if (close == std::string_view::npos) return true;
  const std::string_view declaration = text.substr(0, close);
  const std::size_t word = declaration.find("encoding");
  if (word == std::string_view::npos) return true;
  // The 8 is the length of "encoding", so the search starts just behind the word. The value must
  // close with the same kind of quote that opened it, and only the two spellings below pass:
  // encoding='utf-8' does, "Utf-8" does not.
  const std::size_t open = declaration.find_first_of("'\"", word + 8);
  if (open == std::string_view::npos) return false;
  const std::size_t end = declaration.find(declaration[open], open + 1);
  if (end == std::string_view::npos) return false;
  const std::string_view value = declaration.substr(open + 1, end - open - 1);
  return value == "UTF-8" || value == "utf-8";
}

// Running totals of one walk over the whole tree. They count by element name at any depth, so a
// vertex counts even where the reader would not look for one.
struct Counts {
  std::uint64_t elements = 0;
  std::uint64_t tiers = 0;
  std::uint64_t facets = 0;
  std::uint64_t vertices = 0;
};

// Counts code points, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). "270°" takes 5
// bytes but counts as 4. The text has passed the strict UTF-8 check by then, so each other byte
// starts a character.
std::uint64_t characters(std::string_view value) {
  std::uint64_t count = 0;
  for (const char c : value) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Walks the tree depth first and stops at the first limit passed, so `found` gains at most one
// finding here. The caller passes the document node at depth 0, which is no element and is not
// counted; the root element is then level 1. The limits are inclusive: with max_depth 32, an
// element at level 32 passes and one at level 33 is refused.
void inspect_resources(const pugi::xml_node& node, std::uint64_t depth, const ParseLimits& limits,
                       Counts& counts, Found& found) {
  if (has_error(found)) return;
  if (node.type() == pugi::node_element) {
    if (++counts.elements > limits.max_elements) {
      found.push_back(diagnostic("xml_element_limit_exceeded", Severity::error, {}));
      return;
    }
    // Tested before the children are visited, which also bounds the recursion: nothing below an
    // element that is too deep is ever entered.
    if (depth > limits.max_depth) {
      found.push_back(diagnostic("xml_depth_limit_exceeded", Severity::error, {}));
      return;
    }
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      if (characters(attribute.value()) > limits.max_attribute_characters) {
        found.push_back(
            diagnostic("xml_attribute_limit_exceeded", Severity::error, attribute.name()));
        return;
      }
    }
    const std::string_view name = node.name();
    if (name == "vertex" && ++counts.vertices > limits.max_vertices) {
      found.push_back(diagnostic("gcs_vertex_limit_exceeded", Severity::error, {}));
      return;
    }
    if (name == "facet" && ++counts.facets > limits.max_facets) {
      found.push_back(diagnostic("gcs_facet_limit_exceeded", Severity::error, {}));
      return;
    }
    if (name == "tier" && ++counts.tiers > limits.max_tiers) {
      found.push_back(diagnostic("gcs_tier_limit_exceeded", Severity::error, {}));
      return;
    }
  }
  for (const pugi::xml_node& child : node.children()) {
    inspect_resources(child, depth + 1, limits, counts, found);
    if (has_error(found)) return;
  }
}

// Recurses without a depth check of its own, so it must run after inspect_resources has bounded
// the tree.
bool contains_xinclude(const pugi::xml_node& node) {
  if (node.type() == pugi::node_element) {
    const std::string_view name = node.name();
    if (name == "xi:include") return true;
    if (name == "include" &&
        std::string_view(node.attribute("xmlns").value()) == xinclude_namespace) {
      return true;
    }
  }
  for (const pugi::xml_node& child : node.children()) {
    if (contains_xinclude(child)) return true;
  }
  return false;
}

// The classic-locale number syntax, read whole, finite.
bool read_double(std::string_view text, double& value) {
  // std::from_chars takes no leading plus, so one is removed: "+5" reads as 5. A plus before
  // another sign stays, and "+-5" is then refused instead of being read as -5.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // std::from_chars would also accept words such as "inf" and "nan"; the character filter stops
  // them, and blanks too.
  for (const char c : text) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // An end short of the text means trailing characters, as in "1.2.3", and a value beyond the
  // range of a double, such as "1e999", comes back as an error. `value` is written only on
  // success, so a caller's default survives a failure.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(parsed)) {
    return false;
  }
  value = parsed;
  return true;
}

// `subject` names the tier or facet the number belongs to, when it does.
std::optional<double> number(std::string_view text, const ParseLimits& limits, bool coordinate,
                             Found& found, std::string_view subject = {}) {
  // Tested first so that "1,5" gets a finding that names the comma; read_double would refuse it as
  // well, but under the general code.
  if (text.find(',') != std::string_view::npos) {
    found.push_back(diagnostic("locale_comma_numeric_token", Severity::error, subject));
    return std::nullopt;
  }
  double value = 0.0;
  if (!read_double(text, value)) {
    found.push_back(diagnostic("non_finite_numeric_token", Severity::error, subject));
    return std::nullopt;
  }
  // Depths, normal components and vertex coordinates are held to this bound; angles, the version
  // and the gear's other numbers are not. The bound itself passes.
  if (coordinate && std::fabs(value) > limits.max_coordinate) {
    found.push_back(diagnostic("gcs_coordinate_limit_exceeded", Severity::error, subject));
    return std::nullopt;
  }
  return value;
}

std::optional<bool> boolean_attribute(const pugi::xml_attribute& attribute, bool fallback,
                                      Found& found) {
  // An absent attribute takes the fallback without a finding. An empty result means the value was
  // present but unreadable and the error is already recorded, so callers need not report it again.
  if (!attribute) return fallback;
  const std::string_view value = attribute.value();
  if (value == "1" || value == "true") return true;
  if (value == "0" || value == "false") return false;
  found.push_back(diagnostic("gcs_invalid_boolean", Severity::error, attribute.name()));
  return std::nullopt;
}

// A frosting level: "0", "1", "true", "false" or a decimal from 0 to 1;
// frosted when above 0. Anything else is not frosted, with a warning: a
// frosting the design can only note is no reason to refuse a stone.
bool frosting_level(const pugi::xml_attribute& attribute, std::string_view subject, Found& found) {
  if (!attribute) return false;
  const std::string_view value = attribute.value();
  if (value == "1" || value == "true") return true;
  if (value == "0" || value == "false") return false;
  double level = 0.0;
  // Uses read_double and not number(), because number() records errors. "0.25" is frosted and
  // "0.0" is not, while "1.5", "0,5" and an empty value all end in the warning below.
  if (read_double(value, level) && level >= 0.0 && level <= 1.0) return level > 0.0;
  found.push_back(diagnostic("gcs_invalid_frosting", Severity::warning, subject));
  return false;
}

// Optional leading zeros, then digits only, at most 4294967295, not 0.
std::optional<std::uint32_t> gear_count(std::string_view text) {
  // A missing attribute arrives here as an empty string, so it is treated like an empty one.
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "0096" gives 96; "4294967296" no longer fits in 32 bits and is refused instead of wrapping
  // round. Zero is refused because ParseIr uses a gear of 0 to mean that none was read.
  if (error != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// Fills a ParseIr from an element tree that has passed the limits. Problems are added to `found`
// and reading goes on where it can, so one pass can report several; an unusable tier or facet is
// left out of the record. The limits, record and findings are held by reference and must outlive
// the reader. The names, keys and index flag build up over the file, so one reader serves one root
// element.
class TreeReader {
 public:
  TreeReader(const ParseLimits& limits, ParseIr& ir, Found& found)
      : limits_(limits),
        ir_(ir),
        found_(found) {}

  void read_root(const pugi::xml_node& root) {
    if (const pugi::xml_attribute version = root.attribute("version")) {
      ir_.version = number(version.value(), limits_, false, found_);
    }
    for (const pugi::xml_node& child : root.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = child.name();
      if (name == "info") {
        read_info(child);
      } else if (name == "tier") {
        read_tier(child);
      } else if (name == "render") {
        read_render(child);
      } else if (name == "index") {
        read_index(child);
      } else {
        found_.push_back(diagnostic("gcs_unknown_geometry_element", Severity::error, name));
      }
    }
    // Checked after the loop because the index element may stand anywhere, even behind the tiers.
    // read_index reports an unreadable gear itself, and the search for its finding keeps the same
    // fault from being listed twice.
    const bool gear_reported = base::find_diagnostic(found_, "gcs_missing_gear") != nullptr;
    if ((!index_seen_ || ir_.gear == 0) && !gear_reported) {
      found_.push_back(diagnostic("gcs_missing_gear", Severity::error, {}));
    }
    // Only said when nothing else went wrong. If the sole tier was dropped for lacking an angle,
    // that error already explains why no tier is left.
    if (!has_error(found_) && ir_.tiers.empty()) {
      found_.push_back(diagnostic("gcs_empty_design", Severity::error, {}));
    }
  }

 private:
  // The first two lines are title and author by position, and the others carry their attribute's
  // name as a label. A later info element replaces the lines of an earlier one.
  void read_info(const pugi::xml_node& info) {
    std::vector<std::string> pair{info.attribute("title").value(),
                                  info.attribute("author").value()};
    std::vector<std::string> lines;
    for (const char* name : {"date", "header1", "header2", "footer1", "footer2"}) {
      if (const pugi::xml_attribute attribute = info.attribute(name)) {
        lines.push_back(std::string(name) + ": " + attribute.value());
      }
    }
    // Empty places at the end are dropped only when no labelled line follows. An author without a
    // title still gives an empty first line, and a lone date gives two empty lines before "date:
    // ...", so the positions hold.
    if (lines.empty()) {
      while (!pair.empty() && pair.back().empty()) pair.pop_back();
    }
    pair.insert(pair.end(), lines.begin(), lines.end());
    ir_.info_lines = std::move(pair);
  }

  void read_render(const pugi::xml_node& render) {
    if (const pugi::xml_attribute index = render.attribute("refractive_index")) {
      // An unreadable number leaves `value` empty, with its error already recorded. It then takes
      // the else branch, which stores the empty value.
      const std::optional<double> value = number(index.value(), limits_, false, found_);
      if (value && !domain::usable_refractive_index(*value)) {
        // An index the workstation refuses to be typed (0.5, or exactly 1)
        // is not brought in through a file either: it is read as if the
        // attribute were missing, and the user is told.
        Diagnostic warning =
            diagnostic("refractive_index_out_of_range", Severity::warning, index.name());
        warning.parameters.push_back({"value", index.value()});
        found_.push_back(std::move(warning));
      } else {
        ir_.refractive_index = value;
      }
    }
    // Only the attribute's name is kept, not its value; the import turns each entry into a note
    // that the file held it.
    for (const char* name : {"dispersion", "clarity", "density"}) {
      if (render.attribute(name)) ir_.render_metadata.push_back(std::string("render.") + name);
    }
  }

  void read_index(const pugi::xml_node& index) {
    if (index_seen_) {
      found_.push_back(diagnostic("gcs_duplicate_index", Severity::error, {}));
      return;
    }
    // Set before the gear is read, so a second index element counts as a duplicate even when the
    // first had no usable gear. The values of the first one stand.
    index_seen_ = true;
    if (const std::optional<std::uint32_t> gear = gear_count(index.attribute("gear").value())) {
      ir_.gear = *gear;
    } else {
      found_.push_back(diagnostic("gcs_missing_gear", Severity::error, {}));
    }
    // The import uses none of these three, since it lists each facet on its own notch with a fold
    // of 1. They are kept as part of what the file says, and an unreadable one is still an error.
    if (const pugi::xml_attribute a = index.attribute("base")) {
      ir_.base = number(a.value(), limits_, false, found_);
    }
    if (const pugi::xml_attribute a = index.attribute("symmetry")) {
      ir_.symmetry = number(a.value(), limits_, false, found_);
    }
    if (const pugi::xml_attribute a = index.attribute("mirror")) {
      ir_.mirror = number(a.value(), limits_, false, found_);
    }
  }

  void read_tier(const pugi::xml_node& node) {
    ParsedTier tier;
    const pugi::xml_attribute angle = node.attribute("angle");
    if (!angle) {
      found_.push_back(diagnostic("gcs_missing_tier_angle", Severity::error, {}));
      return;
    }
    const std::optional<double> degrees = number(angle.value(), limits_, false, found_);
    if (!degrees) return;
    // Both ends are allowed: 0 points straight up, 90 is the girdle and 180 points straight down.
    if (*degrees < 0.0 || *degrees > 180.0) {
      found_.push_back(diagnostic("gcs_tier_angle_out_of_range", Severity::error, {}));
      return;
    }
    tier.angle_degrees = *degrees;
    tier.name = node.attribute("name").value();
    // The key the import will give this tier, should it be kept: findings
    // about it and its facets name it, so a user can find the facet.
    const std::string key = detail::tier_key(tier.name, ir_.tiers.size() + 1, keys_);
    const std::string path = detail::tier_path(key);
    if (const pugi::xml_attribute depth = node.attribute("depth")) {
      // An unreadable depth is recorded as an error and left empty, but the tier is read on so
      // that findings about its facets still appear.
      tier.depth = number(depth.value(), limits_, true, found_, path);
    }
    tier.instructions = node.attribute("instructions").value();
    // Both switches are read before either is tested, so a tier with two bad values reports both.
    const std::optional<bool> visible = boolean_attribute(node.attribute("visible"), true, found_);
    const std::optional<bool> guide = boolean_attribute(node.attribute("guide"), false, found_);
    if (!visible || !guide) {
      keys_.erase(key);  // the tier is not kept, so its key stays free
      return;
    }
    tier.visible = *visible;
    tier.guide = *guide;
    tier.frosting = frosting_level(node.attribute("frosting"), path, found_);
    tier.frosting_text = node.attribute("frosting").value();
    // Only a warning, because the keys keep tiers of the same name apart. Unnamed tiers are
    // exempt, and a tier dropped above never enters its name.
    if (!tier.name.empty() && !names_.insert(tier.name).second) {
      found_.push_back(diagnostic("gcs_duplicate_tier_name", Severity::warning, tier.name));
    }
    std::size_t facet_elements = 0;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == "facet") {
        // Counted before the facet is read, so a dropped facet still uses up its place and the
        // path gives the place among the tier's facet elements in the file. Unknown elements are
        // not counted.
        read_facet(child, tier, detail::facet_path(key, ++facet_elements));
      } else {
        found_.push_back(
            diagnostic("gcs_unknown_geometry_element", Severity::error, path + "." + child.name()));
      }
    }
    // A tier whose facets were all dropped for their own findings is not
    // also reported as empty.
    if (facet_elements == 0) {
      found_.push_back(diagnostic("gcs_empty_tier", Severity::error, tier.name));
    }
    // Each tier that keeps its key must be added here, even after errors in its facets, or the
    // position of the next key would fall out of step.
    ir_.tiers.push_back(std::move(tier));
  }

  // `path` names the facet by its tier's key and its place in the tier.
  void read_facet(const pugi::xml_node& node, ParsedTier& tier, const std::string& path) {
    ParsedFacet facet;
    const pugi::xml_attribute nx = node.attribute("nx");
    const pugi::xml_attribute ny = node.attribute("ny");
    const pugi::xml_attribute nz = node.attribute("nz");
    // A stored normal needs all three components or none; with only some of them the facet is
    // dropped. The length is not checked here: the import scales the normal to length 1 and
    // refuses one that is close to zero.
    if (nx || ny || nz) {
      if (!nx || !ny || !nz) {
        found_.push_back(diagnostic("gcs_incomplete_stored_normal", Severity::error, path));
        return;
      }
      // All three are read before the test, so each unreadable component gets its own finding.
      const std::optional<double> x = number(nx.value(), limits_, true, found_, path);
      const std::optional<double> y = number(ny.value(), limits_, true, found_, path);
      const std::optional<double> z = number(nz.value(), limits_, true, found_, path);
      if (!x || !y || !z) return;
      facet.stored_normal = geometry::Vec3{*x, *y, *z};
    }
    if (const pugi::xml_attribute index_angle = node.attribute("index_angle")) {
      // An unreadable angle is recorded as an error but does not drop the facet.
      facet.index_angle = number(index_angle.value(), limits_, false, found_, path);
    }
    facet.frosting = frosting_level(node.attribute("frosting"), path, found_);
    facet.frosting_text = node.attribute("frosting").value();
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) != "vertex") {
        found_.push_back(
            diagnostic("gcs_unknown_geometry_element", Severity::error, path + "." + child.name()));
        continue;
      }
      const pugi::xml_attribute x = child.attribute("x");
      const pugi::xml_attribute y = child.attribute("y");
      const pugi::xml_attribute z = child.attribute("z");
      // Ends the reading of this facet's children, so one facet gives at most one such finding.
      // The facet itself is kept with the corners read so far, next to the recorded error.
      if (!x || !y || !z) {
        found_.push_back(diagnostic("gcs_missing_vertex_coordinate", Severity::error, path));
        break;
      }
      const std::optional<double> vx = number(x.value(), limits_, true, found_, path);
      const std::optional<double> vy = number(y.value(), limits_, true, found_, path);
      const std::optional<double> vz = number(z.value(), limits_, true, found_, path);
      // Corners stay in file order, which matters: the import fits a plane by walking round them,
      // and their winding gives the fitted normal its first direction.
      if (vx && vy && vz) facet.vertices.push_back({*vx, *vy, *vz});
    }
    tier.facets.push_back(std::move(facet));
  }

  const ParseLimits& limits_;
  ParseIr& ir_;
  Found& found_;
  bool index_seen_ = false;
  // Names as written in the file, used only to warn about repeats.
  std::set<std::string> names_;
  std::set<std::string> keys_;  // keys of the tiers kept so far
};

// For checks that end the reading at once with a single finding.
ParseOutcome refused(Diagnostic only) {
  std::vector<Diagnostic> found;
  found.push_back(std::move(only));
  return compatibility::refused<ParseOutcome>(std::move(found));
}

}  // namespace

// The checks run from cheap to costly, and each relies on those before it: size first, then
// encoding, then byte searches, and only then the XML parser. The limits and the XInclude test are
// applied to the finished tree before the reader takes any value from it.
ParseOutcome parse(std::span<const std::uint8_t> bytes, const ParseLimits& limits) {
  if (bytes.size() > limits.max_bytes) {
    return refused(diagnostic("gcs_byte_limit_exceeded", Severity::error, {}));
  }
  // A view of the caller's bytes, not a copy. Removing the byte order mark only moves the view, so
  // `bytes` still holds the whole input for the record.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!well_formed_utf8(text) || !declared_utf8(text)) {
    return refused(diagnostic("gcs_unsupported_encoding", Severity::error, {}));
  }
  // Plain byte searches: the patterns are refused wherever they stand.
  if (text.find("<!ENTITY") != std::string_view::npos) {
    return refused(diagnostic("xml_external_entity_disabled", Severity::error, {}));
  }
  if (text.find("<!DOCTYPE") != std::string_view::npos) {
    return refused(diagnostic("xml_dtd_disabled", Severity::error, {}));
  }
  if (text.find("<?xml-stylesheet") != std::string_view::npos) {
    return refused(diagnostic("xml_stylesheet_disabled", Severity::error, {}));
  }

  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) return refused(diagnostic("gcs_invalid_xml", Severity::error, {}));

  Found found;
  Counts counts;
  inspect_resources(document, 0, limits, counts, found);
  // The walk stops at its first error, so the front finding is the only one.
  if (has_error(found)) return refused(std::move(found.front()));
  if (contains_xinclude(document)) {
    return refused(diagnostic("xml_xinclude_disabled", Severity::error, {}));
  }
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "GemCutStudio") {
    return refused(diagnostic("gcs_missing_or_incorrect_root", Severity::error, {}));
  }

  ParseIr ir;
  TreeReader reader(limits, ir, found);
  reader.read_root(root);

  // read_root returns nothing, so its errors are known only through `found`, which has to go along
  // with the record. The original bytes are passed, not `text`, because the record's source
  // includes the byte order mark.
  return parsed(std::move(ir), bytes, std::move(found));
}

}  // namespace orvel::compatibility::gcs
