#pragma once

// Small lookups into a design that many edits share.

#include <string>
#include <string_view>

#include "domain/domain.hpp"

namespace orvel::application::detail {

// The design's tier of that id, or null.
inline domain::Tier* tier_in(domain::Design& design, const base::TierId& id) {
  for (domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

inline const domain::Tier* tier_in(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// A stable key's stem made from a typed name: ASCII letters and digits in
// lower case, every other run of characters one '-', none at either end;
// `fallback` when nothing is left.
inline std::string key_slug(std::string_view name, std::string_view fallback) {
  const auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  std::string slug;
  for (const char c : name) {
    if (alnum(c)) {
      slug.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? std::string(fallback) : slug;
}

}  // namespace orvel::application::detail
