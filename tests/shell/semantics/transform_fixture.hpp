#pragma once

// Works for the transform session tests: sessions opened on a real
// application, and a preview that counts the calls that reach the
// application.

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "application/application.hpp"
#include "live_facet_fixture.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell::testing {

// The session an opening gave; a refused opening fails the test loudly.
inline TransformSession opened(base::Expected<TransformSession> session) {
  if (!session) {
    throw std::runtime_error("the transform session did not open: " +
                             session.error().front().code.string());
  }
  return std::move(*session);
}

inline TransformSession begun(const application::Application& work, TransformKind kind,
                              std::uint64_t work_generation = 1) {
  return opened(TransformSession::begin(work, kind, work_generation));
}

// The application's preview, counted.
struct CountedPreview {
  const application::Application& work;
  std::uint64_t calls = 0;

  TransformPreview port() {
    return [this](application::PreviewRequest request) {
      ++calls;
      return work.preview(std::move(request));
    };
  }
};

// The starter's tiers by their keys: crown mains, girdle, pavilion mains.
inline base::TierId starter_tier(const char* key) {
  return base::TierId::from_stable_name("desktop-starter-tier", key);
}

}  // namespace orvel::shell::testing
