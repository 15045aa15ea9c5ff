#pragma once

// The instruction packages document ("documents/instruction_packages.json"):
// the Work's current and superseded packages as stored, their readers, and
// the write-back of members the reader did not know.

#include <set>
#include <string>
#include <string_view>

#include "base/base.hpp"
#include "document/json.hpp"
#include "instruction/instruction.hpp"

namespace orvel::project {

// The top-level members the reader knows.
const std::set<std::string>& instruction_packages_known_keys();

// One package object with all twelve members, the four projection members
// and the nine members of every row. Cannot fail.
document::Json instruction_package_json(const instruction::InstructionPackage& package);
// The document: "schema", "current" (or null) and "superseded".
document::Json instruction_packages_json(const instruction::InstructionPackages& packages);

// A member of the wrong JSON kind is "invalid_project_schema".
base::Expected<instruction::InstructionPackage> parse_instruction_package(
    const document::Json& value);
base::Expected<instruction::InstructionPackages> parse_instruction_packages(
    const document::Json& document);

// Lays the document just written over the text kept from the last load.
// Each package keeps the unknown members of the kept package with the same
// id, wherever it stood, and each of its rows those of the kept row of the
// same sequence entry; a package or row without a kept match takes none.
// A kept text that does not parse is "invalid_unknown_field".
base::Expected<document::Json> merge_instruction_packages_source(std::string_view kept_text,
                                                                 const document::Json& written);

}  // namespace orvel::project
