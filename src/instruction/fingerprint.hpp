#pragma once

// The hashes an instruction package rests on and the fingerprint that names
// it: SHA-256 of small canonical JSON values, the same on every platform.

#include <string>

#include "base/diagnostic.hpp"
#include "domain/model.hpp"
#include "instruction/instruction.hpp"
#include "machine/jcs.hpp"

namespace orvel::instruction {

// 64 lowercase hexadecimal digits of the SHA-256 of the value's canonical text.
base::Expected<std::string> sha_of_canonical(const machine::jcs::Value& value);

// The design's id and the source hash it carries.
base::Expected<std::string> design_identity_hash(const domain::Design& design);
// The ids of the entries in order; nothing else of an entry counts.
base::Expected<std::string> sequence_identity_hash(const domain::CuttingSequence& sequence);
// The package's hashes and projection; not its id, version, state or rows.
base::Expected<std::string> package_fingerprint(const InstructionPackage& package);

}  // namespace orvel::instruction
