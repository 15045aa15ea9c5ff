#pragma once

// The phrases of the wording table that are assembled from a diagnostic's
// parameters. Private to the wording registry.

#include <string>
#include <string_view>

#include "base/base.hpp"

namespace orvel::shell::terms::detail {

// Reads a diagnostic for a phrase and notes whether it read anything, so the
// review listing can tell a phrase that varies from a fixed one.
class Reader {
 public:
  explicit Reader(const base::Diagnostic& diagnostic) noexcept : diagnostic_(diagnostic) {}
  // The first parameter of that name; empty when there is none.
  std::string_view operator()(std::string_view name) noexcept;
  std::string_view subject() noexcept;
  bool consulted() const noexcept { return consulted_; }

 private:
  const base::Diagnostic& diagnostic_;
  bool consulted_ = false;
};

std::string_view parameter(const base::Diagnostic& diagnostic, std::string_view name) noexcept;

// The phrase of a ruled row; the name must be one the table marks ruled.
std::string ruled_words(std::string_view name, Reader& read);

}  // namespace orvel::shell::terms::detail
