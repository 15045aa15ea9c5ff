#pragma once

// The bench document ("documents/bench.json"): the Work's bench session as
// stored, its reader with the migration of the older form, and the
// write-back of members the reader did not know.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "bench/bench.hpp"
#include "document/json.hpp"

namespace orvel::project {

// The top-level members the reader knows; all others are kept and written
// back.
const std::set<std::string>& bench_known_keys();

// The ten members, "schema" always the current tag. Cannot fail.
document::Json bench_json(const bench::BenchDocument& document);

// Reads the current and the older form, migrating the older one. A member
// of the wrong JSON kind is "invalid_project_schema".
base::Expected<bench::BenchDocument> parse_bench(const document::Json& document);

// The warnings a successful read of `document` raises: the migration of the
// older form, and an unknown half on the dop of a started migrated session.
std::vector<base::Diagnostic> bench_migration_warnings(const document::Json& document,
                                                       const bench::BenchDocument& read);

// Lays the document just written over the text kept from the last load, so
// that members this version does not know survive. Transfers have no
// identity and keep them by position; check-offs keep those of the kept
// check-off of the same row, and the current pin those of the kept pin of
// the same package. A kept text that does not parse, or holds a member of
// the wrong kind, is "invalid_unknown_field".
base::Expected<document::Json> merge_bench_source(std::string_view kept_text,
                                                  const document::Json& written);

}  // namespace orvel::project
