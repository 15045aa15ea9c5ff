#pragma once

// Machine archives taken apart and put back together for the archive tests:
// members as texts, a document edited, the catalog's sizes and hashes made to
// match again so the edit reaches the checks behind them.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "archive/archive.hpp"
#include "document/json.hpp"
#include "machine/machine.hpp"

namespace orvel::machine::fixture {

using Texts = std::map<std::string, std::string>;

inline archive::DiagnosticContext test_context() {
  return {"machine", "orvel-machine-schema-v1.0"};
}

inline Texts texts_of(const archive::Bytes& bytes) {
  Texts out;
  const auto members = archive::read(bytes, archive::Limits{}, test_context());
  EXPECT_TRUE(members.has_value());
  if (!members) return out;
  for (const auto& [name, content] : *members) out[name] = document::as_string(content);
  return out;
}

inline archive::Bytes zip_of(const Texts& texts) {
  archive::Members members;
  for (const auto& [name, text] : texts) members[name] = document::as_bytes(text);
  return archive::write(members, archive::Limits{}, test_context()).value();
}

// Rewrites every catalog descriptor of the manifest with the size and hash
// of the member it names, where there is one.
inline void refresh_catalog(Texts& texts) {
  auto manifest = document::Json::parse(texts.at("manifest.json"));
  for (auto& descriptor : manifest["documents"]) {
    const auto found = texts.find(descriptor.value("path", std::string()));
    if (found == texts.end()) continue;
    const auto fresh = document::member_descriptor(
        found->first, "1.0", document::as_bytes(found->second), "application/json");
    descriptor["size"] = fresh["size"];
    descriptor["content_hash"] = fresh["content_hash"];
  }
  texts["manifest.json"] = manifest.dump();
}

}  // namespace orvel::machine::fixture
