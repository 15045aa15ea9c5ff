// The facet arrangement of a design, apart from its angles and depths.
#include "domain/topology.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/layout.hpp"

namespace orvel::domain {

namespace {

void append_decimal(std::string& text, std::uint32_t value) { text.append(base::decimal(value)); }

// side ":" gear ":" then each sorted index followed by ",".
std::string topology_line(const Tier& tier) {
  std::string line(side_name(tier.side));
  line += ':';
  append_decimal(line, tier.gear.count);
  line += ':';
  std::vector<std::uint32_t> indexes = tier_indexes(tier);
  std::sort(indexes.begin(), indexes.end());
  for (const std::uint32_t index : indexes) {
    append_decimal(line, index);
    line += ',';
  }
  return line;
}

}  // namespace

std::string topology_hash(const Design& design) {
  std::vector<std::string> lines;
  lines.reserve(design.tiers.size());
  for (const Tier& tier : design.tiers) lines.push_back(topology_line(tier));
  std::sort(lines.begin(), lines.end());
  std::string text = "orvel-design-topology-v1\n";
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  // Stored lineage hashes are the bare digest, so drop the "sha256:" prefix.
  constexpr std::string_view prefix = "sha256:";
  return base::sha256(std::string_view(text)).substr(prefix.size());
}

}  // namespace orvel::domain
