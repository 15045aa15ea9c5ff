// Canonical hashes of a design, its cutting sequence and a package.

#include "instruction/instruction.hpp"

#include "base/base.hpp"

namespace orvel::instruction {

namespace jcs = machine::jcs;

// Turns small JSON values built from a design, a cutting sequence or a package into bare
// hexadecimal SHA-256 text. The three other functions each build a jcs value and hand it to
// sha_of_canonical, which canonicalizes, hashes and strips the label; a canonicalization error
// goes back to the caller unchanged. package_fingerprint reads the design and sequence hashes
// stored in the package, so they have to be filled in before it runs.
base::Expected<std::string> sha_of_canonical(const jcs::Value& value) {
  auto text = jcs::canonicalize(value);
  if (!text) return std::unexpected(text.error());
  // The foundation's hash text carries a "sha256:" label; a package keeps
  // the bare digits.
  std::string hash = base::sha256(std::string_view(*text));
  constexpr std::string_view label = "sha256:";
  if (hash.starts_with(label)) hash.erase(0, label.size());
  return hash;
}

base::Expected<std::string> design_identity_hash(const domain::Design& design) {
  return sha_of_canonical(jcs::Object{{"design_id", design.id.to_string()},
                                      {"source_hash", design.provenance.source_hash}});
}

base::Expected<std::string> sequence_identity_hash(const domain::CuttingSequence& sequence) {
  jcs::Array ids;
  ids.reserve(sequence.entries.size());
  for (const domain::CuttingSequenceEntry& entry : sequence.entries) {
    // Canonical JSON keeps the order of an array, so swapping two entries changes the hash.
    ids.emplace_back(entry.id.to_string());
  }
  return sha_of_canonical(ids);
}

base::Expected<std::string> package_fingerprint(const InstructionPackage& package) {
  // Refused before any hashing, so the current_quill member of the projection below is false in
  // every fingerprint that is produced.
  if (package.current_quill) {
    return base::failure<std::string>(
        base::raised("instruction", component_version, "current_quill_formula_unspecified"));
  }
  const jcs::Object projection{{"current_quill", package.current_quill},
                               {"gear_remap_class", std::string(token(package.gear_remap_class))},
                               {"reverse_print", package.reverse_print},
                               {"target_gear_count", package.target_gear_count}};
  return sha_of_canonical(
      jcs::Object{{"algorithm_version", package.algorithm_version},
                  {"design_hash", package.design_hash},
                  {"design_revision", package.design_id.to_string()},
                  {"hash_schema", package.hash_schema},
                  {"machine_configuration_hash", package.machine_configuration_hash},
                  {"projection", projection},
                  {"sequence_hash", package.sequence_hash}});
}

}  // namespace orvel::instruction
