#pragma once

// A machine's history only grows: the checks that a machine about to replace
// the stored one keeps every stored revision, alignment event and provenance
// record unchanged and in place; the comparison of two histories for an
// import as the same machine; and fresh identities for an import as new.

#include <vector>

#include "base/base.hpp"
#include "machine/detail/saved_machine.hpp"

namespace orvel::machine {

enum class ImportHistoryComparison : std::int32_t { same = 0, conflict = 1 };

struct IdentityRewriteResult {
  SavedMachine machine;
  // One per replaced identifier, in the order the identifiers were drawn.
  std::vector<SourceIdBinding> bindings;
};

// Each: same machine, nothing removed, stored entries unchanged in place.
base::Expected<void> validate_revision_history(const SavedMachine& stored,
                                               const SavedMachine& candidate);
base::Expected<void> validate_alignment_history(const SavedMachine& stored,
                                                const SavedMachine& candidate);
base::Expected<void> validate_provenance_history(const SavedMachine& stored,
                                                 const SavedMachine& candidate);

// `same` when identity, current revision, revisions and alignment events are
// equal; display, generation, time stamps and provenance do not count.
ImportHistoryComparison compare_import_history(const SavedMachine& a, const SavedMachine& b);

// A copy of `machine` with every machine, revision, event and provenance
// identifier drawn afresh, links between them kept.
base::Expected<IdentityRewriteResult> rewrite_identities_for_import_as_new(
    const SavedMachine& machine, base::IdGenerator& generator);

}  // namespace orvel::machine
