// Text fitting: fits by role, line breaking and project-tree labels.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/tree/text_fit.hpp"

#include "base/base.hpp"

namespace orvel::shell {

namespace {

// Decides how a node's text fits its space, breaks wrapped text into lines, and builds the short
// label of a project tree item. `wrap_text` splits the text at line feeds and hands each paragraph
// to one `ParagraphBreaker`, which appends byte ranges into the original text and copies none of
// it. For each line the breaker tries the whole rest of the paragraph first, then looks for ever
// finer places to cut. The label builder is separate and reads its tags out of the node's value.
bool blank(char c) { return c == ' ' || c == '\t'; }
// True for the second and later bytes of a UTF-8 character: in the pair C3 A9, A9 masks to 80 and
// matches, while C3 masks to C0 and does not.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

TextFit role_fit(Role role) {
  switch (role) {
    case Role::menu_bar:
    case Role::menu:
    case Role::menu_item:
    case Role::tree_item:
    case Role::column_header:
    case Role::numeric_field:
    case Role::text_field:
    case Role::button:
    case Role::progress_bar:
      return TextFit::whole;
    case Role::row:
      return TextFit::ellipsis;
    default:
      return TextFit::wrap;
  }
}

// Breaks one paragraph [begin, end) into lines.
class ParagraphBreaker {
 public:
  ParagraphBreaker(std::string_view text, float width,
                   const std::function<float(std::string_view)>& measure)
      : text_(text), width_(width), measure_(measure) {}

  void run(std::size_t begin, std::size_t end, std::vector<TextLine>& lines) {
    std::size_t pos = begin;
    bool first_line = true;
    while (true) {
      while (pos < end && blank(text_[pos])) ++pos;
      // Reached past the first line only when blanks alone remain after a cut; these add no line
      // of their own.
      if (pos == end) {
        // A paragraph of blanks alone still gives its line, at their end.
        if (first_line) lines.emplace_back(end, end);
        return;
      }
      first_line = false;
      // Trailing blanks are dropped before measuring, so they can't push a fitting line over the
      // width.
      const std::size_t rest_end = trimmed(pos, end);
      if (fits(pos, rest_end)) {
        lines.emplace_back(pos, rest_end);
        return;
      }
      const std::size_t cut = break_at(pos, end);
      lines.emplace_back(pos, trimmed(pos, cut));
      if (cut == end) return;
      // Each cut lies past `pos`, which is what ends the loop. Blanks at the cut are skipped on
      // the next turn and belong to no line.
      pos = cut;
    }
  }

 private:
  bool fits(std::size_t begin, std::size_t end) const {
    return measure_(text_.substr(begin, end - begin)) <= width_;
  }

  std::size_t trimmed(std::size_t begin, std::size_t end) const {
    while (end > begin && blank(text_[end - 1])) --end;
    return end;
  }

  // The last of the candidate breaks that fits, trying them in order and
  // stopping at the first that does not; 0 when none fits.
  template <class Candidate>
  std::size_t last_fitting(std::size_t pos, std::size_t from, std::size_t to,
                           Candidate candidate) const {
    // 0 can stand for "none" because candidates start at `pos + 1` and so are at least 1.
    std::size_t best = 0;
    for (std::size_t b = from; b <= to; ++b) {
      if (!candidate(b)) continue;
      // Stopping here relies on widths that never shrink as the piece grows; otherwise a later
      // break that fits would be missed.
      if (!fits(pos, b)) break;
      best = b;
    }
    return best;
  }

  // Tries the coarsest kind of break first and goes finer only when no break of that kind fits.
  // With a width of 5 and one unit per character, "ab cd/ef" can break at 2, 6 or 8; 2 fits and 6
  // does not, so the first line is [0, 2) and the next is [3, 8).
  std::size_t break_at(std::size_t pos, std::size_t end) const {
    // Between words, after every "/" and "\", and at the paragraph's end.
    const std::size_t at_space = last_fitting(pos, pos + 1, end, [&](std::size_t b) {
      const char before = text_[b - 1];
      if (before == '/' || before == '\\') return true;
      if (blank(before)) return false;
      return b == end || blank(text_[b]);
    });
    if (at_space != 0) return at_space;

    std::size_t word_end = pos;
    while (word_end < end && !blank(text_[word_end])) ++word_end;
    // Inside the first word, after a joining mark (never after its last
    // character, which would break nothing).
    const std::size_t in_word = last_fitting(pos, pos + 1, word_end - 1, [&](std::size_t b) {
      const char before = text_[b - 1];
      return before == '-' || before == '.' || before == '/' || before == '\\' || before == '_';
    });
    if (in_word != 0) return in_word;

    // Between whole characters of the first word.
    const std::size_t between = last_fitting(pos, pos + 1, word_end, [&](std::size_t b) {
      // The size test comes first, so the byte at the end of the text is never read.
      return b == text_.size() || !continuation(text_[b]);
    });
    if (between != 0) return between;

    // One character, whatever its width, so every line makes progress.
    std::size_t one = pos + 1;
    while (one < end && continuation(text_[one])) ++one;
    return one;
  }

  std::string_view text_;
  float width_;
  // Held by reference, so the caller's function must outlive the breaker; `wrap_text` keeps both
  // within one call.
  const std::function<float(std::string_view)>& measure_;
};

}  // namespace

std::string_view name(TextFit fit) noexcept {
  switch (fit) {
    case TextFit::wrap:
      return "wrap";
    case TextFit::ellipsis:
      return "ellipsis";
    case TextFit::whole:
      return "whole";
    default:
      return "by_role";
  }
}

TextFit text_fit(const Node& node) noexcept {
  return node.text_fit != TextFit::by_role ? node.text_fit : role_fit(node.role);
}

std::vector<TextLine> wrap_text(std::string_view text, float width,
                                const std::function<float(std::string_view)>& measure) {
  std::vector<TextLine> lines;
  ParagraphBreaker breaker(text, width, measure);
  std::size_t begin = 0;
  while (true) {
    const std::size_t feed = text.find('\n', begin);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    breaker.run(begin, end, lines);
    if (feed == std::string_view::npos) break;
    // A line feed at the very end leaves an empty last paragraph, which still gives a line: "a\n"
    // yields [0, 1) and [2, 2).
    begin = feed + 1;
  }
  return lines;
}

std::string tree_item_label(const Node& node) {
  const std::string_view value = node.value;
  std::vector<std::string_view> tags;
  // The text before the first comma, or the whole value when there is none. The tags are views
  // into the node's strings, which must stay unchanged until the label is joined.
  const std::string_view head = value.substr(0, value.find(','));
  constexpr std::string_view tier_word = " tier";
  std::string_view kind;
  if (head.ends_with(tier_word)) {
    kind = head.substr(0, head.size() - tier_word.size());
    // Skips the kind when the name already starts with it. A value of "crown tier, held" labels
    // "Mains" as "Mains (crown; held)" but "Crown 2" as "Crown 2 (held)". Only the name is
    // lowered, so the kind must already be in lower case to match.
    if (!base::ascii_lower(node.name).starts_with(kind)) tags.push_back(kind);
  }
  if (value.find(", cut away") != std::string_view::npos) tags.push_back("cut away");
  if (value.find(", held") != std::string_view::npos) tags.push_back("held");
  // Matches only at the end of the value, unlike the two tags above, which are found anywhere in
  // it.
  if (value.ends_with(", gone from the stone")) tags.push_back("gone");
  if (tags.empty()) return node.name;
  std::string label = node.name + " (";
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) label += "; ";
    label += tags[i];
  }
  label += ")";
  return label;
}

}  // namespace orvel::shell
