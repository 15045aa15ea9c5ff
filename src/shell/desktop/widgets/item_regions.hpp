#pragma once

// Marks over a scope of drawing that the item hooks copy into every item
// drawn inside it: a legacy region says its items stand without a semantic
// node of their own and names the ledger item they belong to, so the screen
// audit leaves them out of its search for items drawn without a node; an
// enforced region says its items must each have a node. The innermost
// region decides. UI thread only.

#include <string>
#include <string_view>

namespace orvel::shell::desktop::detail {

// A node id named at compile time as the item of a legacy region: lower
// case letters, digits, ".", "-" and "_", neither starting nor ending with
// a dot. Anything else does not build.
class LedgerId {
 public:
  consteval LedgerId(const char* id) : text_(id) {  // NOLINT: literal ids read naturally
    if (text_.empty() || text_.front() == '.' || text_.back() == '.') throw "not a node id";
    for (const char c : text_) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
      if (!ok) throw "not a node id";
    }
  }
  constexpr std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

// Items drawn while it lives are legacy items of `item`; `reason` says why
// they have no node of their own, for the reader of the code.
class LegacyRegion {
 public:
  LegacyRegion(std::string_view reason, LedgerId item);
  ~LegacyRegion();
  LegacyRegion(const LegacyRegion&) = delete;
  LegacyRegion& operator=(const LegacyRegion&) = delete;
};

// Items drawn while it lives are enforced ones, also inside a legacy region.
class EnforcedRegion {
 public:
  EnforcedRegion();
  ~EnforcedRegion();
  EnforcedRegion(const EnforcedRegion&) = delete;
  EnforcedRegion& operator=(const EnforcedRegion&) = delete;
};

// Whether the innermost open region is a legacy one.
bool in_legacy_region();
// The ledger item of the innermost open region; empty inside an enforced
// region or outside any.
std::string legacy_region_item();

}  // namespace orvel::shell::desktop::detail
