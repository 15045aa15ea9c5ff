#pragma once

// Returning the members of the designs document that this version does not
// know to the document written on save, matched by design, tier and
// sequence entry id. Private to the module.

#include <string_view>

#include "document/json.hpp"

namespace orvel::project::detail {

// The written document with its designs merged with those of `kept_text`.
// Throws the JSON library's exceptions on a kept text that does not parse;
// the caller reports them.
document::Json merge_designs_source(std::string_view kept_text, const document::Json& written);

}  // namespace orvel::project::detail
