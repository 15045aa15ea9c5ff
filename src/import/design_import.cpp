// Design import: adapter choice by content, then by extension.

#include "import/design_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/base.hpp"
#include "compatibility/asc/asc.hpp"
#include "compatibility/gcs/gcs.hpp"

namespace orvel::importing {

namespace {

constexpr std::size_t window_size = 4096;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view component_version = "orvel-design-import-v1";

bool white(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first 4096 bytes, less one leading byte order mark.
std::string_view window(const DesignImportRequest& request) noexcept {
  std::string_view text(reinterpret_cast<const char*>(request.bytes.data()),
                        std::min(request.bytes.size(), window_size));
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  return text;
}

std::string_view skip_white(std::string_view text) noexcept {
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  return text;
}

bool name_ends_with(std::string_view name, std::string_view extension) noexcept {
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != extension[i]) return false;
  }
  return true;
}

template <class Outcome>
DesignImportOutcome outcome_of(Outcome adapted) {
  DesignImportOutcome outcome;
  outcome.status = std::min(adapted.status, 2);
  outcome.design = std::move(adapted.design);
  outcome.diagnostics = std::move(adapted.diagnostics);
  return outcome;
}

// The Unicode replacement character, put in place of each byte that starts
// no well-formed sequence.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Replaces in place what is not strict UTF-8 (overlong forms, surrogates
// and code points past U+10FFFF included); true when anything changed.
bool make_utf8(std::string& text) {
  if (base::is_strict_utf8(text)) return false;
  std::string written;
  written.reserve(text.size() + 16);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = base::utf8_sequence_at(text, at).length;
    if (length == 0) {
      written += replacement;
      ++at;
    } else {
      written.append(text, at, length);
      at += length;
    }
  }
  text = std::move(written);
  return true;
}

// Makes every text of an imported design strict UTF-8, so that whatever an
// adapter accepts the project file can store: the readers check texts for
// their structure only, and a character reference may name a code point
// past Unicode. Each kind of text replaced is named once, by `subject`.
class TextRepair {
 public:
  void text(std::string& value, std::string_view subject) {
    if (make_utf8(value)) note(subject);
  }
  void texts(std::vector<std::string>& values, std::string_view subject) {
    for (std::string& value : values) text(value, subject);
  }
  void diagnostic(base::Diagnostic& found, std::string_view subject) {
    text(found.message_key, subject);
    text(found.subject, subject);
    text(found.component_version, subject);
    texts(found.related_semantic_ids, subject);
    for (base::DiagnosticParameter& parameter : found.parameters) {
      text(parameter.name, subject);
      text(parameter.value, subject);
    }
  }

  void design(domain::Design& design) {
    text(design.stable_key, "design.stable_key");
    text(design.name, "design.name");
    texts(design.headings, "design.headings");
    texts(design.continuation_instructions, "design.continuation_instructions");
    texts(design.footnotes, "design.footnotes");
    for (domain::Tier& tier : design.tiers) {
      text(tier.stable_key, "tier.stable_key");
      text(tier.name, "tier.name");
      text(tier.original_name, "tier.original_name");
      text(tier.original_instruction, "tier.original_instruction");
      texts(tier.continuation_instructions, "tier.continuation_instructions");
      text(tier.authored_instruction, "tier.authored_instruction");
      text(tier.generator.stable_key, "generator.stable_key");
      texts(tier.generator.original_names, "generator.original_names");
    }
    for (domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
      text(entry.instruction, "cutting_sequence.instruction");
    }
    domain::SourceProvenance& provenance = design.provenance;
    text(provenance.original_filename, "provenance.original_filename");
    text(provenance.format, "provenance.format");
    text(provenance.declared_rights, "provenance.declared_rights");
    for (base::Diagnostic& loss : provenance.losses) diagnostic(loss, "provenance.losses");
  }

  const std::vector<std::string>& subjects() const { return subjects_; }

 private:
  void note(std::string_view subject) {
    if (std::find(subjects_.begin(), subjects_.end(), subject) == subjects_.end()) {
      subjects_.emplace_back(subject);
    }
  }

  std::vector<std::string> subjects_;
};

// The largest precision the designs document keeps (it keeps those below
// 0.01); a coarser one would load back as the finest.
const double coarsest_stored_precision = std::nextafter(0.01, 0.0);

// What the project file needs of an imported design, applied the same way to
// both adapters' designs: the source hash in the stored "sha256:" form that
// names the file's blob, a precision the designs document keeps, and texts
// that are strict UTF-8. Replaced texts are warnings of the outcome and
// losses of the import.
void make_storable(DesignImportOutcome& outcome) {
  TextRepair repair;
  for (base::Diagnostic& found : outcome.diagnostics) repair.diagnostic(found, "diagnostics");
  if (!outcome.design) return;
  domain::Design& design = *outcome.design;
  design.provenance.source_hash = base::prefixed_sha256(design.provenance.source_hash);
  design.precision = std::min(design.precision, coarsest_stored_precision);
  repair.design(design);
  for (const std::string& subject : repair.subjects()) {
    base::Diagnostic warning = base::raised("import", component_version, "design_text_not_utf8",
                                            subject, base::Severity::warning);
    design.provenance.losses.push_back(warning);
    outcome.diagnostics.push_back(std::move(warning));
  }
  if (!repair.subjects().empty()) {
    outcome.status = std::max(outcome.status, 1);
    base::canonicalize(outcome.diagnostics);
  }
}

constexpr std::array<Adapter, 2> registry{{
    {compatibility::asc::media_type, asc_content, ".asc", import_asc},
    {compatibility::gcs::media_type, gcs_content, ".gcs", import_gcs},
}};

}  // namespace

std::span<const Adapter> adapters() noexcept { return registry; }

bool asc_content(const DesignImportRequest& request) noexcept {
  // "GemCad 4." or "GemCad 5." and a digit: every header the reader accepts
  // begins so.
  const std::string_view text = skip_white(window(request));
  if (text.size() < 10 || !text.starts_with("GemCad ")) return false;
  const bool version =
      (text[7] == '4' || text[7] == '5') && text[8] == '.' && text[9] >= '0' && text[9] <= '9';
  return version;
}

bool gcs_content(const DesignImportRequest& request) noexcept {
  std::string_view text = skip_white(window(request));
  if (text.size() < 5) return false;
  if (text.starts_with("<?xml")) {
    const std::size_t close = text.find("?>");
    if (close == std::string_view::npos) return false;
    text = skip_white(text.substr(close + 2));
    if (text.empty()) return false;
  }
  constexpr std::string_view root = "<GemCutStudio";
  if (text.size() < root.size() || !text.starts_with(root)) return false;
  return text.size() == root.size() || text[root.size()] == '>' || white(text[root.size()]);
}

DesignImportOutcome import_asc(const DesignImportRequest& request) {
  compatibility::asc::ImportOptions options{request.design_key, request.design_name,
                                            request.file_name, request.declared_rights};
  const compatibility::asc::ParseLimits limits{4'194'304, 4096, 1024, 256, 4096};
  return outcome_of(compatibility::asc::import_design(request.bytes, std::move(options), limits));
}

DesignImportOutcome import_gcs(const DesignImportRequest& request) {
  compatibility::gcs::ImportOptions options{request.design_key, request.design_name,
                                            request.file_name, request.declared_rights};
  const compatibility::gcs::ParseLimits limits{8'388'608, 32,     131'072, 4096,
                                               2048,      65'536, 262'144, 1e9};
  return outcome_of(compatibility::gcs::import_design(request.bytes, std::move(options), limits));
}

DesignImportOutcome run_adapter(const Adapter& adapter, const DesignImportRequest& request) {
  DesignImportOutcome outcome = adapter.import(request);
  make_storable(outcome);
  outcome.media_type = std::string(adapter.media_type);
  if (outcome.design) outcome.design->provenance.source_media_type = outcome.media_type;
  return outcome;
}

DesignImportOutcome import_design(const DesignImportRequest& request) {
  for (const Adapter& adapter : registry) {
    if (adapter.content(request)) return run_adapter(adapter, request);
  }
  for (const Adapter& adapter : registry) {
    if (name_ends_with(request.file_name, adapter.extension)) return run_adapter(adapter, request);
  }
  DesignImportOutcome outcome;
  outcome.status = 2;
  outcome.diagnostics.push_back(base::raised("import", component_version,
                                             "unsupported_design_media_type", request.file_name));
  make_storable(outcome);
  base::canonicalize(outcome.diagnostics);
  return outcome;
}

namespace internal {

DesignImportOutcome import_asc_compatibility(const DesignImportRequest& request) {
  return run_adapter(registry[0], request);
}

}  // namespace internal

}  // namespace orvel::importing
