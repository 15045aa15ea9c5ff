// The row codes, index columns and tier names of a cutting plan.
#include "plan/row_codes.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "domain/domain.hpp"
#include "plan/detail/wording.hpp"

namespace orvel::plan {

namespace {

using wording::concat;

// The four row letters, each with its own count through the plan.
enum class Row : std::size_t { crown = 0, girdle = 1, blank = 2, pavilion = 3 };

// The table shares the crown's letter and count, so a table cut after three crown steps is C4. A
// side not named here counts as pavilion.
Row row_of(domain::FacetSide side) noexcept {
  switch (side) {
    case domain::FacetSide::crown:
    case domain::FacetSide::table:
      return Row::crown;
    case domain::FacetSide::girdle:
      return Row::girdle;
    case domain::FacetSide::temporary:
      return Row::blank;
    default:
      return Row::pavilion;
  }
}

// Indexed by the value of Row, so the letters must stay in the order of its enumerators.
constexpr std::array<char, 4> row_letters{'C', 'G', 'B', 'P'};

bool blank_or_tab(char c) noexcept { return c == ' ' || c == '\t'; }

}  // namespace

// Walks the steps in plan order with one count per letter: sides crown, pavilion, crown give C1,
// P1, C2. A code therefore depends on the earlier steps of its row, and inserting or moving a step
// renumbers those after it.
std::string row_code(const CutPlan& plan, const base::TierId& tier) {
  // Counted before the walk, because the first girdle step must know whether another one follows.
  const auto girdle_steps =
      std::count_if(plan.steps.begin(), plan.steps.end(),
                    [](const CutStep& s) { return s.side == domain::FacetSide::girdle; });
  std::array<std::uint64_t, 4> counters{};
  for (const CutStep& step : plan.steps) {
    const Row row = row_of(step.side);
    // Counted before the tier is compared, so numbers start at 1 and steps of other tiers move the
    // count on.
    const std::uint64_t number = ++counters[static_cast<std::size_t>(row)];
    if (step.tier_id != tier) continue;
    std::string code(1, row_letters[static_cast<std::size_t>(row)]);
    // A lone girdle needs no number.
    if (row != Row::girdle || girdle_steps != 1) code.append(wording::decimal(number));
    return code;
  }
  return {};
}

// Goes by the step's tier_id, so two steps of one tier both get the code of the earlier one.
std::string row_code(const CutPlan& plan, const CutStep& step) {
  return row_code(plan, step.tier_id);
}

bool labels_shared(const domain::Design& design) {
  std::set<std::string> seen;
  for (const domain::Tier& tier : design.tiers) {
    if (tier.kind == domain::TierKind::preform) continue;
    if (!seen.insert(domain::tier_label(tier)).second) return true;
  }
  return false;
}

// Two passes: the first counts the carriers of each label, so that the first tier with a shared
// label gets a code as well as the later ones.
std::map<base::TierId, std::string> shared_label_codes(const CutPlan& plan, const domain::Design& design) {
  std::map<std::string, std::uint64_t> carriers;
  for (const domain::Tier& tier : design.tiers) {
    if (tier.kind != domain::TierKind::preform) ++carriers[domain::tier_label(tier)];
  }
  std::map<base::TierId, std::string> codes;
  for (const domain::Tier& tier : design.tiers) {
    // The preform test comes first, so the lookup meets only labels counted above and adds no
    // entry to the map.
    if (tier.kind == domain::TierKind::preform || carriers[domain::tier_label(tier)] < 2) continue;
    if (std::string code = row_code(plan, tier.id); !code.empty()) codes.emplace(tier.id, std::move(code));
  }
  return codes;
}

// The flags have an order: `created` outranks the rest, and a plain copy counts only with a source
// to name. A plain copy without a source falls through to the adapted or changed wording.
std::string provenance_opening(bool created, bool adapted, std::string_view source,
                               bool plain_copy) {
  if (created) return std::string(wording::created_opening);
  if (plain_copy && !source.empty()) return concat(wording::copied_from, source);
  const std::string_view word = adapted ? wording::adapted : wording::changed;
  if (source.empty()) return concat(word, wording::in_korvand);
  return concat(word, wording::in_korvand_from, source, wording::value_opening);
}

std::string instruction_mark(std::string_view stage, std::optional<MarkMeets> meets) {
  std::string mark = concat(wording::designer_wrote_before, stage, wording::this_tier);
  if (meets && meets->now == 0) {
    mark.append(wording::meets_at_no_point);
  } else if (meets && meets->before > meets->now) {
    // The branch holds only when before > now, so the unsigned subtraction cannot wrap: 5 before
    // and 3 now gives 2.
    const std::uint64_t fewer = meets->before - meets->now;
    mark.append(concat(wording::sits_at_meets, wording::decimal(fewer),
                       fewer == 1 ? wording::fewer_time : wording::fewer_times));
  } else {
    mark.append(wording::sits_at_fewer_meets);
  }
  return mark;
}

std::string mark_beside(std::string_view note) {
  return concat(wording::beside_opening, note, wording::close_parenthesis);
}

std::vector<std::string> split_line(std::string_view text, unsigned width) {
  // A width of 0 becomes 1; with 0 no pass would take a byte off the rest.
  const std::size_t w = std::max(width, 1u);
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (rest.size() <= w) {
      lines.emplace_back(rest);
      break;
    }
    // The last blank at 1..w: a blank right after the first w bytes still
    // lets the first w bytes stand as a full line.
    std::size_t blank = 0;
    // The rest is longer than w here, so rest[w] exists. Position 0 is left out, since a break
    // there would give an empty line. With "ab cd" and width 2 the blank at 2 is found, giving
    // "ab" and "cd".
    for (std::size_t p = w; p >= 1; --p) {
      if (rest[p] == ' ') {
        blank = p;
        break;
      }
    }
    if (blank != 0) {
      lines.emplace_back(rest.substr(0, blank));
      // The blank at the break is dropped, and only that one; a second blank opens the next line.
      rest.remove_prefix(blank + 1);
      continue;
    }
    // A word longer than the line: cut it, but never inside a character.
    std::size_t cut = w;
    while (cut > 1 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
    // The cut is at least 1, so the rest shrinks on each pass and the loop ends.
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
  return lines;
}

std::string written_name(std::string_view name) {
  std::string written;
  written.reserve(name.size());
  for (const char c : name) {
    if (!blank_or_tab(c)) written.push_back(c);
  }
  return written;
}

std::string written_name(const CutStep& step, unsigned facet) {
  const bool file_named = std::any_of(step.facets.begin(), step.facets.end(),
                                      [](const StepFacet& f) { return !f.file_name.empty(); });
  // One name from the file is enough to switch the whole step to file names; its unnamed facets
  // then stay empty and do not fall back to the label.
  if (file_named) return facet < step.facets.size() ? step.facets[facet].file_name : std::string();
  // Without file names only the first facet of a step is named.
  if (facet > 0) return {};
  // A lone facet on a notch carries its index in its name, as GemCad does.
  if (step.facets.size() == 1 && step.facets.front().position.fraction == 0.0) {
    return concat(step.label, domain::index_text(step.facets.front().position,
                                                 domain::IndexForm::precise, '.'));
  }
  return step.label;
}

std::string tier_name_from_file(const std::vector<std::string>& names,
                                const std::vector<std::uint32_t>& indexes, unsigned position) {
  const auto first = std::find_if(names.begin(), names.end(),
                                  [](const std::string& name) { return !name.empty(); });
  if (first == names.end()) {
    return concat(wording::unnamed_tier, wording::decimal(std::uint64_t{position} + 1));
  }
  const std::string& name = *first;
  // `names` and `indexes` run in parallel, so i also picks the index of the facet that carries
  // this name.
  const std::size_t i = static_cast<std::size_t>(first - names.begin());

  // Several facets all named alike: the name is the tier's.
  if (indexes.size() >= 2 && std::all_of(names.begin(), names.end(), [&](const std::string& other) {
        return other.empty() || other == name;
      })) {
    // Not reached with a single index: a lone name always agrees with itself and may still end in
    // its facet's index.
    return name;
  }

  // Otherwise the name is the tier's name followed by the facet's index:
  // take the shortest trailing run of digits that reads as that index.
  std::size_t k0 = 0;
  // k0 ends just past the last character that is not a digit, so "P1a27" gives 3, the start of
  // "27".
  for (std::size_t b = 0; b < name.size(); ++b) {
    if (name[b] < '0' || name[b] > '9') k0 = b + 1;
  }
  // At least one character stays for the tier, so a name made only of digits is never cut down to
  // nothing.
  k0 = std::max<std::size_t>(k0, 1);
  if (i < indexes.size()) {
    // Goes from the longest run of digits to the shortest. "P127" at index 27 fails as 127, then
    // matches as 27 and leaves "P1"; "P027" matches at once and leaves "P".
    for (std::size_t k = k0; k < name.size(); ++k) {
      std::uint64_t value = 0;
      // The bound on `value` ends a long run of digits before the 64-bit number can overflow.
      for (std::size_t b = k; b < name.size() && value <= 1000000; ++b) {
        value = value * 10 + static_cast<std::uint64_t>(name[b] - '0');
      }
      if (value == indexes[i]) return name.substr(0, k);
    }
  }
  return name;
}

std::string facet_file_name(const domain::Design& design, const base::TierId& tier,
                            std::uint32_t index) {
  // The expansion's findings are the gate's business, not a name's.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  // The reference is good only while shared_expansion holds the expansion, so keep that pointer
  // until the loop is done.
  const domain::Expansion& expansion = *shared_expansion;
  for (const domain::FacetInstance& facet : expansion.facets) {
    // A facet without an index never matches. The first match decides, even when its name is
    // empty.
    if (facet.semantic_id.tier_id == tier && facet.index && *facet.index == index) {
      return facet.file_name;
    }
  }
  return {};
}

}  // namespace orvel::plan
